#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""The release's APT and RPM repositories, through which apt and dnf find
each new version.

usage: repository.py make --dist DIST --epoch EPOCH --keys FOLDER
                          [--address URL] [--previous FOLDER] BUILD...
       repository.py sign DIST --epoch EPOCH --keep FOLDER
                          (--gpg-key KEY | --signatures FILE)
       repository.py previous FOLDER

make: from the .deb and .rpm packages of each build's manifest
(BUILD/manifest.json), each of which must be in DIST with the SHA-256
recorded when it was packed and signed, and from those of the repositories
in the previous release's folder FOLDER (its apt/ and rpm/, as this step
wrote them), writes:
  DIST/apt/pool/main/n/numprompt/*.deb    every version's packages
  DIST/apt/dists/stable/main/binary-ARCH/Packages, .gz, .xz
                                          one index per architecture
  DIST/apt/dists/stable/Release           the indexes' digests
  DIST/apt/numprompt.sources              what a user puts in
                                          /etc/apt/sources.list.d/
  DIST/apt/numprompt.gpg                  the public key, for
                                          /etc/apt/keyrings/
  DIST/rpm/*.rpm, DIST/rpm/repodata/      every version's packages and
                                          createrepo_c's indexes
  DIST/rpm/numprompt.repo                 for /etc/yum.repos.d/
  DIST/rpm/RPM-GPG-KEY-numprompt          the public key, for
                                          /etc/pki/rpm-gpg/
The two user files name URL (the address the repositories are published
at, apt/ and rpm/ below it); the keys are FOLDER/openpgp.asc. A package of
the previous repositories with a name of this release's must be the same
bytes. Every time in the indexes is EPOCH, and their order is the
packages' names, so the same packages give the same bytes.

sign: the three signatures a client checks: apt's InRelease (the Release
file, clear-signed) and Release.gpg, and rpm/repodata/repomd.xml.asc, made
with gpg and the key KEY at the time EPOCH, or attached from a release's
signatures file (checked by signing.py check first); each is then checked
with gpgv against DIST/apt/numprompt.gpg, and kept as KEEP/NAME, NAME its
name in the signatures file (SIGNATURES).

previous: checks FOLDER as make's --previous, before anything is built:
one line says what it lacks.
"""

import argparse
import base64
import email.utils
import gzip
import hashlib
import json
import lzma
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

SUITE = "stable"
COMPONENT = "main"
POOL = "apt/pool/main/n/numprompt"
RELEASE = f"apt/dists/{SUITE}/Release"
REPOMD = "rpm/repodata/repomd.xml"
KEYRING = "apt/numprompt.gpg"
RPM_KEY = "RPM-GPG-KEY-numprompt"
# Each signature, by its name in a signatures file: the file under DIST it
# is, and what of gpg makes it from the file it signs.
SIGNATURES = {
    "repository/apt/InRelease": (f"apt/dists/{SUITE}/InRelease", RELEASE, "--clearsign"),
    "repository/apt/Release.gpg": (f"apt/dists/{SUITE}/Release.gpg", RELEASE, "--detach-sign"),
    "repository/rpm/repomd.xml.asc": (f"{REPOMD}.asc", REPOMD, "--detach-sign"),
}
ADDRESS = "https://example.org/numprompt"


def fail(message):
    sys.exit(f"repository.py: {message}")


def run(args, **more):
    done = subprocess.run(args, capture_output=True, check=False, **more)
    if done.returncode != 0:
        said = (done.stdout + done.stderr).decode(errors="replace").strip().splitlines()
        fail(f"{pathlib.Path(args[0]).name} failed: " + (said[-1] if said else
                                                         f"status {done.returncode}"))
    return done.stdout


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def dearmored(armored):
    """The binary OpenPGP key of an ASCII-armored one (what gpg --dearmor
    writes), without gpg and its home folder."""
    lines = armored.decode("ascii").splitlines()
    start = lines.index("") + 1 if "" in lines else 1
    body = []
    for line in lines[start:]:
        if line.startswith(("=", "-----END")):
            break
        body.append(line)
    return base64.b64decode("".join(body))


def this_release(dist, builds):
    """{name: bytes} of the .deb and .rpm packages the builds made, each as
    its manifest recorded it."""
    found = {}
    for build in builds:
        manifest = json.loads((pathlib.Path(build) / "manifest.json").read_text())
        for package in manifest["packages"]:
            name = package["name"]
            if not name.endswith((".deb", ".rpm")):
                continue
            data = (dist / name).read_bytes()
            if sha256(data) != package["sha256"]:
                fail(f"{name} is not as {build} made it (SHA-256 {sha256(data)}, "
                     f"recorded {package['sha256']})")
            found[name] = data
    return found


def previous_packages(folder):
    """{name: bytes} of the packages of a previous release's repositories."""
    folder = pathlib.Path(folder)
    for index in (RELEASE, REPOMD):
        if not (folder / index).is_file():
            fail(f"--previous: {folder} holds no {index}: not the folder of a release's "
                 "repositories")
    found = {}
    for path in sorted((folder / POOL).glob("*.deb")) + sorted((folder / "rpm").glob("*.rpm")):
        if path.is_symlink() or not path.is_file():
            fail(f"--previous: {path} is not a regular file")
        found[path.name] = path.read_bytes()
    return found


def deb_field(path, name):
    return run(["dpkg-deb", "-f", str(path), name]).decode().strip()


def packages_index(top, arch):
    """apt-ftparchive's index of the pool's packages of one architecture,
    its entries in the order of their file names (apt-ftparchive lists them
    as the folder gives them)."""
    text = run(["apt-ftparchive", "--arch", arch, "packages", POOL.removeprefix("apt/")],
               cwd=top / "apt").decode()
    entries = [e.strip("\n") + "\n" for e in text.split("\n\n") if e.strip()]
    filename = re.compile(r"^Filename: (.*)$", re.M)
    return "\n".join(sorted(entries, key=lambda e: filename.search(e).group(1))).encode()


def release_file(top, arches, epoch):
    """apt's Release: what the repository is, and the digest and size of
    each index."""
    suite = top / f"apt/dists/{SUITE}"
    indexes = sorted(p for p in suite.rglob("*") if p.is_file() and p.name != "Release")
    date = email.utils.formatdate(epoch, usegmt=True)
    lines = ["Origin: numprompt", "Label: numprompt", f"Suite: {SUITE}", f"Codename: {SUITE}",
             f"Date: {date}", f"Architectures: {' '.join(arches)}",
             f"Components: {COMPONENT}", "Description: numprompt's console programs", "SHA256:"]
    for path in indexes:
        data = path.read_bytes()
        lines.append(f" {sha256(data)} {len(data):>8} {path.relative_to(suite).as_posix()}")
    return ("\n".join(lines) + "\n").encode()


def make_apt(top, debs, epoch):
    pool = top / POOL
    pool.mkdir(parents=True)
    for name, data in sorted(debs.items()):
        (pool / name).write_bytes(data)
    arches = sorted({deb_field(pool / n, "Architecture") for n in debs})
    for arch in arches:
        folder = top / f"apt/dists/{SUITE}/{COMPONENT}/binary-{arch}"
        folder.mkdir(parents=True)
        index = packages_index(top, arch)
        (folder / "Packages").write_bytes(index)
        (folder / "Packages.gz").write_bytes(gzip.compress(index, 9, mtime=0))
        (folder / "Packages.xz").write_bytes(lzma.compress(index, preset=9))
    (top / RELEASE).write_bytes(release_file(top, arches, epoch))


def make_rpm(top, rpms, epoch):
    folder = top / "rpm"
    folder.mkdir()
    for name, data in sorted(rpms.items()):
        (folder / name).write_bytes(data)
        # createrepo_c records each package's file time.
        os.utime(folder / name, (epoch, epoch))
    with tempfile.TemporaryDirectory(prefix="numprompt-repository.") as tmp:
        listed = pathlib.Path(tmp) / "packages"
        listed.write_text("".join(f"{n}\n" for n in sorted(rpms)))
        run(["createrepo_c", "--quiet", "--no-database", "--workers", "1",
             "--revision", str(epoch), "--set-timestamp-to-revision",
             "--pkglist", str(listed), "--cachedir", str(pathlib.Path(tmp) / "cache"),
             str(folder)])
    for path in (folder / "repodata").iterdir():
        os.utime(path, (epoch, epoch))


def user_files(top, key, address):
    """What a user adds to a system to install from the repositories."""
    (top / KEYRING).write_bytes(dearmored(key))
    (top / "apt/numprompt.sources").write_text(f"""\
Types: deb
URIs: {address}/apt
Suites: {SUITE}
Components: {COMPONENT}
Signed-By: /etc/apt/keyrings/numprompt.gpg
""")
    (top / f"rpm/{RPM_KEY}").write_bytes(key)
    (top / "rpm/numprompt.repo").write_text(f"""\
[numprompt]
name=numprompt
baseurl={address}/rpm
enabled=1
gpgcheck=1
repo_gpgcheck=1
gpgkey=file:///etc/pki/rpm-gpg/{RPM_KEY}
""")


def make(opt):
    dist = pathlib.Path(opt.dist)
    packages = this_release(dist, opt.builds)
    if not any(n.endswith(".deb") for n in packages) or \
            not any(n.endswith(".rpm") for n in packages):
        fail("the builds made no .deb or no .rpm to make the repositories of")
    if opt.previous:
        for name, data in previous_packages(opt.previous).items():
            if name in packages and packages[name] != data:
                fail(f"--previous: its {name} is not this release's {name}: a version is "
                     "released once")
            packages.setdefault(name, data)
    for folder in ("apt", "rpm"):
        shutil.rmtree(dist / folder, ignore_errors=True)
    make_apt(dist, {n: d for n, d in packages.items() if n.endswith(".deb")}, opt.epoch)
    make_rpm(dist, {n: d for n, d in packages.items() if n.endswith(".rpm")}, opt.epoch)
    user_files(dist, (pathlib.Path(opt.keys) / "openpgp.asc").read_bytes(),
               opt.address.rstrip("/"))
    return 0


def gpgv(keyring, signature, data):
    """gpgv's word on signature over the file data; or, for a clear-signed
    file (data None), the text it signs; None when it does not verify."""
    with tempfile.TemporaryDirectory(prefix="numprompt-gpgv.") as home:
        args = ["gpgv", "--homedir", home, "--keyring", str(keyring)]
        if data is None:
            args += ["--output", "-", str(signature)]
        else:
            args += [str(signature), str(data)]
        done = subprocess.run(args, capture_output=True, check=False)
        return done.stdout if done.returncode == 0 else None


def sign(opt):
    dist = pathlib.Path(opt.dist)
    attached = None
    if opt.signatures:
        import signing
        attached = signing.read_signatures(opt.signatures)
    for name, (path, signed, how) in SIGNATURES.items():
        out = dist / path
        if attached is not None:
            if name not in attached:
                fail(f"the signatures file has no {name}: it is not of a release with "
                     "repositories")
            out.write_bytes(attached[name])
        else:
            run(["gpg", "--batch", "--no-tty", "--quiet", "--yes", "--faked-system-time",
                 f"{opt.epoch}!", "--local-user", opt.gpg_key, "--digest-algo", "SHA256",
                 "--armor", how, "--output", str(out), str(dist / signed)])
        if how == "--clearsign":
            good = gpgv(dist / KEYRING, out, None) == (dist / signed).read_bytes()
        else:
            good = gpgv(dist / KEYRING, out, dist / signed) is not None
        if not good:
            fail(f"{name} does not verify with the release's key over the {signed} made here"
                 + (" (the signatures file is of other repositories: give the release's "
                    "previous one with --previous-repository)" if attached is not None else ""))
        kept = pathlib.Path(opt.keep) / name
        kept.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(out, kept)
    return 0


def version_of(name):
    """The version a package's file name gives (NAME_VERSION_ARCH.deb,
    NAME-VERSION-RELEASE.ARCH.rpm)."""
    if name.endswith(".deb"):
        return name.split("_")[1]
    return name.rsplit(".", 2)[0].split("-", 1)[1].rsplit("-", 1)[0]


def earlier(dist, version):
    """(path under DIST, SHA-256) of each package of DIST's repositories
    of a version other than VERSION: those kept from the previous release."""
    found = []
    dist = pathlib.Path(dist)
    for path in sorted((dist / POOL).glob("*.deb")) + sorted((dist / "rpm").glob("*.rpm")):
        if version_of(path.name) != version:
            found.append((path.relative_to(dist).as_posix(), sha256(path.read_bytes())))
    return found


def main(argv):
    ap = argparse.ArgumentParser(prog="repository.py")
    sub = ap.add_subparsers(dest="command", required=True)
    m = sub.add_parser("make")
    m.add_argument("--dist", required=True)
    m.add_argument("--epoch", type=int, required=True)
    m.add_argument("--keys", required=True)
    m.add_argument("--address", default=ADDRESS)
    m.add_argument("--previous")
    m.add_argument("builds", nargs="+")
    s = sub.add_parser("sign")
    s.add_argument("dist")
    s.add_argument("--epoch", type=int, required=True)
    s.add_argument("--keep", required=True)
    how = s.add_mutually_exclusive_group(required=True)
    how.add_argument("--gpg-key")
    how.add_argument("--signatures")
    sub.add_parser("previous").add_argument("folder")
    opt = ap.parse_args(argv)
    if opt.command == "previous":
        previous_packages(opt.folder)
        return 0
    if opt.command == "make":
        return make(opt)
    return sign(opt)


if __name__ == "__main__":
    sys.dont_write_bytecode = True
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
    sys.exit(main(sys.argv[1:]))

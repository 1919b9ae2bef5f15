#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""The signing of a release, and its file of detached signatures.

usage: signing.py sign (programs | packages) BUILD --epoch EPOCH
                  [--authenticode P12 [--password-fd N]] [--timestamp URL]
                  [--gpg-key KEY] [--signatures FILE]
       signing.py check FILE
       signing.py keys FILE FOLDER
       signing.py collect --epoch EPOCH [--keys FOLDER] OUT BUILD...
       signing.py verify SUMS BUILD...

sign: packaging/release runs it for each build between pack.py's steps,
once every build is done and before any test runs, so that no compiler,
build script or test is running while a key is open, and none is ever
given a key, its path or the bundle's password. `programs` signs the
staged Windows programs (BUILD/stage/, so that the .zip and the .msi hold
the same signed files), with packaging/authenticode.py (with an RFC 3161
timestamp from URL when given); `packages` signs each .msi of
BUILD/packages/ the same way and each .rpm with rpmsign and the OpenPGP
key KEY. The bundle's password, if any, is read from the file descriptor
N (the release's pipe) and goes to osslsigncode alone, never through an
environment or a command line. With --signatures FILE (a release's
numprompt-VERSION-signatures.tar.gz, checked as `check` does) and no key,
each signature is taken from it by name and attached instead. Every
signature made or attached is kept, detached, as BUILD/signatures/NAME,
NAME being its name in a signatures file:
  authenticode/PACKAGE/PATH.pem   a signature of the file PATH of the
                                  .zip PACKAGE (the .msi holds the same
                                  programs), or of the .msi PACKAGE itself
                                  (PACKAGE/PACKAGE.pem)
  rpm/PACKAGE.sig                 the signature header of the .rpm PACKAGE
  repository/apt/InRelease, repository/apt/Release.gpg,
  repository/rpm/repomd.xml.asc   the repositories' signatures, made and
                                  attached by packaging/repository.py
  keys/openpgp.asc                the public OpenPGP key that signed
  keys/codesign.pem               the code-signing certificate chain
  keys/timestamp.pem              the time-stamp authority's certificate
                                  chain, when timestamped
The signatures' time is EPOCH, the release's package time.

check: FILE must be a signatures file of this version's packages, and is
checked before any member is read: only the names a signed release of
the platforms writes (and the folders above them), each once, files no
larger than 1 MiB, no link or other kind; one line names the first member
that is not so.
keys: the keys/ members of the signatures file FILE, into FOLDER.
collect: OUT, the signatures file of the builds' BUILD/signatures/ folders
and of the keys in FOLDER (those of KEYS, as keys/NAME), the
same bytes for the same signatures (members sorted, owned by root, dated
EPOCH).
verify: each package of each build's manifest (BUILD/manifest.json,
written when it was packed and signed) is in the SHA256SUMS file SUMS
with the digest recorded then: what is signed after the tests signs what
was made.
"""

import argparse
import json
import pathlib
import shutil
import subprocess
import sys
import tarfile
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
TOP = HERE.parent
KEYS = ("openpgp.asc", "codesign.pem", "timestamp.pem")
# A signature or a key is a few KiB: a member larger than this is not one.
MEMBER_LIMIT = 1 << 20


def fail(message):
    sys.exit(f"signing.py: {message}")


def last_line(run):
    said = (run.stdout + run.stderr).strip().splitlines()
    return said[-1] if said else f"status {run.returncode}"


def kept(folder, name, data):
    path = folder / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


def to_sign(build, what):
    """(file, name in a signatures file, kind) of what the step signs."""
    settings = json.loads((build / "packaging.json").read_text())
    if what == "programs":
        import pack
        zip_name = f"{settings['stem']}.zip"
        top = pack.archive_stage(settings)
        return [(f, f"authenticode/{zip_name}/{f.relative_to(top).as_posix()}.pem",
                 "authenticode") for f in sorted(top.glob("bin/*.exe"))]
    out = build / "packages"
    return ([(f, f"authenticode/{f.name}/{f.name}.pem", "authenticode")
             for f in sorted(out.glob("*.msi"))]
            + [(f, f"rpm/{f.name}.sig", "rpm") for f in sorted(out.glob("*.rpm"))])


def sign(opt):
    build = pathlib.Path(opt.build)
    keep = build / "signatures"
    files = to_sign(build, opt.what)
    if opt.signatures:
        attached = read_signatures(opt.signatures)
        for file, name, kind in files:
            if name not in attached:
                fail(f"the signatures file has no {name}: it is not this build's")
            if kind == "rpm":
                import rpm_signature
                try:
                    file.write_bytes(rpm_signature.attach(file.read_bytes(), attached[name]))
                except ValueError as e:
                    fail(f"the signatures file's {name} does not fit the {file.name} "
                         f"built here: {e}")
            else:
                attach_authenticode(file, attached[name])
            kept(keep, name, attached[name])
        return
    windows = [(f, n) for f, n, kind in files if kind == "authenticode"]
    if windows and opt.authenticode:
        import authenticode
        authenticode.sign(pathlib.Path(opt.authenticode), opt.epoch, [f for f, _ in windows],
                          opt.timestamp, authenticode.read_password(opt.password_fd))
        for file, name in windows:
            kept(keep, name, extract_authenticode(file))
    rpms = [(f, n) for f, n, kind in files if kind == "rpm"]
    if rpms and opt.gpg_key:
        import rpm_signature
        gpg = shutil.which("gpg") or "gpg"
        for file, name in rpms:
            run = subprocess.run(
                ["rpmsign", "--addsign", "--define", f"_gpg_name {opt.gpg_key}",
                 "--define", f"__gpg {gpg}", "--define",
                 f"_gpg_sign_cmd_extra_args --faked-system-time {opt.epoch}! "
                 "--digest-algo SHA256", str(file)],
                capture_output=True, text=True, check=False)
            if run.returncode != 0:
                fail(f"rpmsign could not sign {file.name}: " + last_line(run))
            kept(keep, name, rpm_signature.signature_header(file.read_bytes()))


def extract_authenticode(file):
    """The file's Authenticode signature, detached (PEM, which every
    osslsigncode version reads back; extract-signature -pem and
    attach-signature -sigin are in Debian 12's 2.5 as in 2.9)."""
    with tempfile.TemporaryDirectory(prefix="numprompt-sig.") as tmp:
        out = pathlib.Path(tmp) / "signature.pem"
        run = subprocess.run(["osslsigncode", "extract-signature", "-pem", "-in", str(file),
                              "-out", str(out)], capture_output=True, text=True, check=False)
        if run.returncode != 0:
            fail(f"osslsigncode could not extract the signature of {file.name}")
        return out.read_bytes()


def attach_authenticode(file, signature):
    """Attaches a detached signature to the file. osslsigncode checks the
    result against the system's certificate authorities, which need not
    know the signer (it then fails, the file written all the same): what
    counts is that the digest the signature holds is the file's, which
    verify shows with no MISMATCH."""
    with tempfile.TemporaryDirectory(prefix="numprompt-sig.") as tmp:
        sig, out = pathlib.Path(tmp) / "signature.pem", pathlib.Path(tmp) / "signed"
        sig.write_bytes(signature)
        subprocess.run(["osslsigncode", "attach-signature", "-sigin", str(sig),
                        "-in", str(file), "-out", str(out)],
                       capture_output=True, text=True, check=False)
        shown = subprocess.run(["osslsigncode", "verify", "-in", str(out)],
                               capture_output=True, text=True, check=False) \
            if out.is_file() else None
        if shown is None or "MISMATCH" in shown.stdout or "Calculated" not in shown.stdout:
            fail(f"the signatures file's {file.name} signature does not fit the "
                 f"{file.name} built here")
        shutil.copyfile(out, file)


def read_signatures(path):
    """{name: bytes} of a signatures file's members, once check() has
    passed it (read whole only then)."""
    with tarfile.open(path, "r:gz") as t:
        return {m.name.removeprefix("./"): t.extractfile(m).read()
                for m in t.getmembers() if m.isfile()}


def signature_names(version, programs):
    """Every member name a signed release of the platforms writes."""
    import platforms
    sys.path.insert(0, str(HERE))
    import repository
    names = {f"keys/{key}" for key in KEYS} | set(repository.SIGNATURES)
    for row in platforms.platforms():
        stem = platforms.file_stem(row, version)
        if row["system"] == "windows":
            names |= {f"authenticode/{stem}.zip/bin/{p}.exe.pem" for p in programs}
            names.add(f"authenticode/{stem}.msi/{stem}.msi.pem")
        rpm = platforms.rpm_name(row, version)
        if rpm:
            names.add(f"rpm/{rpm}.sig")
    return names


def member_problem(member, names, folders, seen, version):
    """Why a member of a signatures file is not one a release writes, or None."""
    name = member.name.removeprefix("./").rstrip("/") or "."
    parts = name.split("/")
    if member.name.startswith("/") or ".." in parts:
        return "climbs out of the file's folder"
    if name in seen:
        return "is there twice"
    seen.add(name)
    if member.issym() or member.islnk():
        return "is a link"
    if member.isdir():
        return None if name in folders else "is a folder a signed release does not write"
    if not member.isfile():
        return "is not a regular file"
    if name not in names:
        return f"is not a signature or key that a signed release of numprompt {version} writes"
    if member.size > MEMBER_LIMIT:
        return f"is {member.size} bytes, more than a signature's {MEMBER_LIMIT}"
    return None


def check(path):
    sys.path.insert(0, str(TOP / "cmake"))
    import platforms
    version, programs = platforms.project()
    names = signature_names(version, programs)
    folders = {"."} | {"/".join(n.split("/")[:i]) for n in names
                       for i in range(1, n.count("/") + 1)}
    seen = set()
    try:
        # Each header as it comes, so that nothing past the first wrong one
        # is read (a huge member's data is never reached).
        with tarfile.open(path, "r:gz") as t:
            for member in t:
                problem = member_problem(member, names, folders, seen, version)
                if problem:
                    return f"--signatures: {path}: its member {member.name!r} {problem}"
    except (OSError, tarfile.TarError, EOFError) as e:
        return f"--signatures: {path}: not a signatures file ({e})"
    if not seen - folders:
        return f"--signatures: {path} holds no signature of numprompt {version}'s packages"
    return None


def keys(path, folder):
    for name, data in read_signatures(path).items():
        if name.startswith("keys/") and name[len("keys/"):] in KEYS:
            (pathlib.Path(folder) / name[len("keys/"):]).write_bytes(data)


def collect(epoch, out, builds, keys_folder=None):
    sys.path.insert(0, str(HERE))
    from formats import tar_gz
    with tempfile.TemporaryDirectory(prefix="numprompt-signatures.") as tmp:
        top = pathlib.Path(tmp)
        for name in KEYS:
            if keys_folder and (pathlib.Path(keys_folder) / name).is_file():
                kept(top / "keys", name, (pathlib.Path(keys_folder) / name).read_bytes())
        for build in builds:
            folder = pathlib.Path(build) / "signatures"
            if folder.is_dir():
                shutil.copytree(folder, top, dirs_exist_ok=True)
        pathlib.Path(out).write_bytes(tar_gz.tar_bytes(top, epoch, "./"))


def verify(sums, builds):
    listed = {}
    for line in pathlib.Path(sums).read_text().splitlines():
        digest, _, name = line.partition("  ")
        listed[name] = digest
    problems = []
    for build in builds:
        manifest = json.loads((pathlib.Path(build) / "manifest.json").read_text())
        for package in manifest["packages"]:
            got = listed.get(package["name"])
            if got != package["sha256"]:
                problems.append(f"{package['name']} is "
                                + (f"{got} in {pathlib.Path(sums).name}" if got else "not listed")
                                + f", {package['sha256']} as {build} made it")
    for problem in problems:
        print(f"packaging/release: {problem}", file=sys.stderr)
    return 1 if problems else 0


def main(argv):
    if argv[:1] == ["sign"]:
        ap = argparse.ArgumentParser(prog="signing.py sign")
        ap.add_argument("what", choices=("programs", "packages"))
        ap.add_argument("build")
        ap.add_argument("--epoch", type=int, required=True)
        ap.add_argument("--authenticode")
        ap.add_argument("--password-fd", type=int)
        ap.add_argument("--timestamp")
        ap.add_argument("--gpg-key")
        ap.add_argument("--signatures")
        sign(ap.parse_args(argv[1:]))
        return 0
    if argv[:1] == ["check"] and len(argv) == 2:
        problem = check(argv[1])
        if problem:
            print(f"packaging/release: {problem}", file=sys.stderr)
            return 2
        return 0
    if argv[:1] == ["keys"] and len(argv) == 3:
        keys(argv[1], argv[2])
        return 0
    if argv[:1] == ["collect"]:
        ap = argparse.ArgumentParser(prog="signing.py collect")
        ap.add_argument("--epoch", type=int, required=True)
        ap.add_argument("--keys")
        ap.add_argument("out")
        ap.add_argument("builds", nargs="+")
        opt = ap.parse_args(argv[1:])
        collect(opt.epoch, opt.out, opt.builds, opt.keys)
        return 0
    if argv[:1] == ["verify"] and len(argv) >= 3:
        return verify(argv[1], argv[2:])
    sys.exit(__doc__.split("\n\n")[1])


if __name__ == "__main__":
    sys.dont_write_bytecode = True
    sys.path.insert(0, str(HERE))
    sys.exit(main(sys.argv[1:]))

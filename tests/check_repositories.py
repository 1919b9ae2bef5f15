#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Installs and upgrades from a signed release's repositories with the real
apt and dnf, as README tells a user to.

usage: check_repositories.py DIST KEYS PROGRAMS

DIST is a signed release (packaging/release --gpg-key), KEYS the folder
of .ci/make-throwaway-keys whose OpenPGP key signed it, and PROGRAMS the
list of programs of one of its builds (BUILD/programs.json): its first
program is run, installed, with its first row of the case table marked
@package, and must answer as the row says. The repositories
are served on 127.0.0.1 by this script, so the address the user files
carry is replaced by that one, and are checked so:
- InRelease, Release.gpg and repomd.xml.asc verify with gpgv against the
  release's published key, dearmored; the keyring for /etc/apt/keyrings
  is that key;
- a next version, 1.0.1, is made here as a test fixture: the release's
  x86-64 .deb and .rpm repacked under that version (packaging/formats/),
  the .rpm signed with the KEYS key, and its repositories made from the
  release's with packaging/repository.py as a release would (--previous);
- apt, in a fresh Debian 12 root (mmdebstrap, with curl, which README's
  commands use): the key and the .sources file fetched with curl,
  apt-get update, apt-get install numprompt, the program answers; the next version served: apt-get upgrade installs 1.0.1, and
  1.0.0 is still offered; apt-get remove takes the programs away;
- dnf --installroot (an empty folder), the .repo file there: dnf install,
  the program answers, upgrade to 1.0.1, remove. dnf 4.14 reads the .repo's
  file:// key (gpgkey) from the host's path, not the root's: the key is
  put in a folder of this run and the .repo names it there;
- refusals: an InRelease or a repomd.xml changed after signing, a missing
  key and a package served in a signed repository unsigned (RPM) or other
  than the index says (APT). apt exits 100 on a missing key only where it
  has no earlier lists (it keeps those, exits 0 and warns): it is tried
  from empty lists, and told also by its NO_PUBKEY.
Needs root (chroot, mmdebstrap), and mmdebstrap, dnf, apt-ftparchive,
createrepo_c, rpmsign, gpg and gpgv: without them it says `skipped:` and
why. mmdebstrap reaches Debian's mirror.
"""

import email.utils
import functools
import hashlib
import http.server
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True
HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "packaging"))
import repository  # noqa: E402
from formats import deb as deb_format, rpm as rpm_format  # noqa: E402
from check_package import Programs  # noqa: E402
from run_case import report  # noqa: E402

NEXT = "1.0.1"
TOOLS = ("mmdebstrap", "dnf", "apt-ftparchive", "createrepo_c", "rpmsign", "gpg", "gpgv",
         "chroot", "dpkg-deb", "rpm2cpio", "cpio")


def run(args, check=True, **more):
    done = subprocess.run(args, capture_output=True, text=True, check=False, **more)
    if check and done.returncode != 0:
        raise RuntimeError(f"{' '.join(map(str, args))}: status {done.returncode}\n"
                           + done.stdout[-2000:] + done.stderr[-2000:])
    return done


class Site:
    """The repositories on 127.0.0.1: SITE/apt and SITE/rpm, links to the
    folders served at the moment."""

    def __init__(self, folder):
        self.folder = folder
        folder.mkdir()

        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass
        self.server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(Quiet, directory=str(folder)))
        self.address = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def serve(self, dist):
        for name in ("apt", "rpm"):
            link = self.folder / name
            if link.is_symlink():
                link.unlink()
            link.symlink_to(pathlib.Path(dist).resolve() / name)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def signatures_verify(dist, tmp):
    """gpgv against the published key, dearmored, for each signature."""
    problems = []
    published = next(dist.glob("numprompt-*-openpgp.asc"))
    keyring = tmp / "published.gpg"
    home = tmp / "gnupg-dearmor"
    home.mkdir(mode=0o700)
    run(["gpg", "--homedir", str(home), "--batch", "--yes", "--dearmor", "--output",
         str(keyring), str(published)])
    if keyring.read_bytes() != (dist / repository.KEYRING).read_bytes():
        problems.append(f"{repository.KEYRING} is not the published key, dearmored")
    for name, (path, signed, how) in repository.SIGNATURES.items():
        args = ["gpgv", "--homedir", str(home), "--keyring", str(keyring), str(dist / path)]
        if how != "--clearsign":
            args.append(str(dist / signed))
        if run(args, check=False).returncode != 0:
            problems.append(f"gpgv does not verify {path} with {published.name}")
    return problems


def next_version(dist, keys, tmp):
    """The fixture: the release's x86-64 packages repacked as NEXT, the .rpm
    signed with the test key; returns two folders with its repositories
    made from DIST's: the next version's, and the same with the .rpm
    unsigned."""
    deb = next(dist.glob("numprompt_*_amd64.deb"))
    rpm = next(dist.glob("numprompt-*.x86_64.rpm"))
    control = run(["dpkg-deb", "-f", str(deb)]).stdout
    field = lambda name: re.search(rf"^{name}: (.*)$", control, re.M).group(1)
    description = "\n".join(line[1:] if line != " ." else ""
                            for line in re.search(r"^Description: .*\n((?: .*\n?)*)", control,
                                                  re.M).group(1).splitlines())
    date = re.search(r"^Date: (.*)$", (dist / repository.RELEASE).read_text(), re.M).group(1)
    # A day after the release, but never later than now: apt refuses an
    # index dated in the future.
    released = int(email.utils.parsedate_to_datetime(date).timestamp())
    epoch = max(released, min(released + 86400, int(time.time()) - 1))
    out = tmp / "next"
    for folder in (out, tmp / "deb-root", tmp / "rpm-root"):
        folder.mkdir()
    run(["dpkg-deb", "-x", str(deb), str(tmp / "deb-root")])
    subprocess.run(f"rpm2cpio '{rpm}' | cpio -idm --quiet", shell=True, check=True,
                   cwd=tmp / "rpm-root")
    changelog = tmp / "changelog"
    changelog.write_text("* Sat Jan 02 2027 numprompt maintainers - 1.0.1-1\n- A test fixture\n")
    settings = {"name": "numprompt", "version": NEXT, "deb_architecture": "amd64",
                "rpm_architecture": "x86_64", "rpm_release": "1", "contact": field("Maintainer"),
                "summary": field("Description"), "rpm_summary": "numprompt test fixture",
                "description": description, "vendor": "numprompt test fixture",
                "rpm_changelog": str(changelog),
                "licence": str(tmp / "deb-root/usr/share/doc/numprompt/copyright")}
    deb_format.write(settings, tmp / "deb-root", epoch, out, None)
    rpm_format.write(settings, tmp / "rpm-root", epoch, out, None)
    unsigned = tmp / "next-unsigned"
    shutil.copytree(out, unsigned)
    (rpm,) = out.glob("*.rpm")
    run(["rpmsign", "--addsign", "--define", f"_gpg_name {signer(keys)}", "--define",
         f"__gpg {shutil.which('gpg')}", "--define",
         f"_gpg_sign_cmd_extra_args --faked-system-time {epoch}! --digest-algo SHA256",
         str(rpm)], env=dict(os.environ, GNUPGHOME=str(keys / "gnupg")))
    return (repositories(out, dist, keys, epoch, tmp / "next-build"),
            repositories(unsigned, dist, keys, epoch, tmp / "next-unsigned-build"))


def signer(keys):
    return (keys / "openpgp.fpr").read_text().strip()


def repositories(out, previous, keys, epoch, build):
    """OUT's packages made into signed repositories with those of PREVIOUS,
    by packaging/repository.py, as a release does; BUILD is the folder of
    the packages' manifest."""
    build.mkdir()
    packages = [{"name": p.name, "size": p.stat().st_size,
                 "sha256": hashlib.sha256(p.read_bytes()).hexdigest()}
                for p in sorted(out.iterdir())]
    (build / "manifest.json").write_text(json.dumps({"packages": packages}))
    (build / "keys").mkdir()
    shutil.copyfile(keys / "openpgp.asc", build / "keys/openpgp.asc")
    tool = str(HERE.parent / "packaging/repository.py")
    run([sys.executable, tool, "make", "--dist", str(out), "--epoch", str(epoch), "--keys",
         str(build / "keys"), "--previous", str(previous), str(build)])
    run([sys.executable, tool, "sign", str(out), "--epoch", str(epoch), "--keep",
         str(build / "signatures"), "--gpg-key", signer(keys)],
        env=dict(os.environ, GNUPGHOME=str(keys / "gnupg")))
    return out


def changed_copy(dist, into, path, edit):
    """A copy of DIST's repositories with the file PATH changed by edit."""
    for name in ("apt", "rpm"):
        shutil.copytree(dist / name, into / name, symlinks=True)
    target = into / path
    target.write_bytes(edit(target.read_bytes()))
    return into


def expecter(who, problems):
    """expect(what, done, status, said): whether the run done ended with
    status and said said; if not, a problem of who's."""
    def expect(what, done, status=0, said=None):
        text = done.stdout + done.stderr
        if done.returncode != status or (said and said not in text):
            problems.append(f"{who}: {what}: status {done.returncode}, want {status}"
                            + (f" and {said!r}" if said else "") + ": "
                            + " | ".join(text.strip().splitlines()[-4:]))
            return False
        return True
    return expect


def answer_problems(who, run, want):
    name, _, output = want
    if run.returncode != 0 or run.stdout != output:
        return [f"{who}: {name}: status {run.returncode}, {run.stdout!r}, want 0, {output!r}"]
    return []


def check_apt(dist, upgraded, site, tmp, want):
    problems = []
    root = tmp / "debian"
    made = run(["mmdebstrap", "--quiet", "--variant=apt", "--include=curl", "bookworm",
                str(root), "deb http://deb.debian.org/debian bookworm main"], check=False)
    if made.returncode != 0:
        return [f"mmdebstrap could not make a Debian 12 root: {made.stderr.strip()[-300:]}"]
    # Only the repository under test is asked from here on.
    (root / "etc/apt/sources.list").write_text("")

    def chroot(*args, stdin=None):
        return subprocess.run(["chroot", str(root), *args], capture_output=True, text=True,
                              input=stdin, check=False,
                              env={"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL": "C",
                                   "DEBIAN_FRONTEND": "noninteractive"})

    expect = expecter("apt", problems)

    site.serve(dist)
    # README's commands, with the address this script serves at.
    expect("curl the key", chroot("curl", "-fsSLo", "/etc/apt/keyrings/numprompt.gpg",
                                  f"{site.address}/apt/numprompt.gpg"))
    expect("curl the .sources", chroot("curl", "-fsSLo",
                                       "/etc/apt/sources.list.d/numprompt.sources",
                                       f"{site.address}/apt/numprompt.sources"))
    sources = root / "etc/apt/sources.list.d/numprompt.sources"
    sources.write_text(re.sub(r"^URIs: .*$", f"URIs: {site.address}/apt", sources.read_text(),
                              flags=re.M))
    if not expect("update", chroot("apt-get", "update")) or \
            not expect("install", chroot("apt-get", "install", "-y", "numprompt")):
        return problems
    problems += answer_problems("apt", chroot(want[0], stdin=want[1]), want)

    site.serve(upgraded)
    expect("update to the next version", chroot("apt-get", "update"))
    expect("upgrade", chroot("apt-get", "upgrade", "-y"), said=f"Unpacking numprompt ({NEXT})")
    version = chroot("dpkg-query", "-W", "-f", "${Version}", "numprompt").stdout
    if version != NEXT:
        problems.append(f"apt: after the upgrade numprompt is {version!r}, want {NEXT}")
    offered = chroot("apt-cache", "madison", "numprompt").stdout
    old = repository.version_of(next(dist.glob("numprompt_*_amd64.deb")).name)
    if not re.search(rf"\|\s*{re.escape(old)}\s*\|", offered):
        problems.append(f"apt: the next version's repository does not offer {old}: {offered!r}")

    # Refusals, each from the repository as served, changed. Where apt has
    # earlier lists of a repository it keeps them, warns and exits 0: each
    # update here starts from none, as on a system new to the repository.
    def update_afresh():
        for lists in (root / "var/lib/apt/lists").glob("127.0.0.1*"):
            lists.unlink()
        return chroot("apt-get", "update")
    changed = changed_copy(upgraded, tmp / "apt-changed-index",
                           f"apt/dists/{repository.SUITE}/InRelease",
                           lambda b: b.replace(b"Label: numprompt", b"Label: numprompz"))
    site.serve(changed)
    expect("a changed InRelease", update_afresh(), status=100, said="BADSIG")
    site.serve(upgraded)
    (root / "etc/apt/keyrings/numprompt.gpg").rename(tmp / "numprompt.gpg")
    expect("the key missing", update_afresh(), status=100, said="NO_PUBKEY")
    shutil.copyfile(tmp / "numprompt.gpg", root / "etc/apt/keyrings/numprompt.gpg")
    expect("update again", chroot("apt-get", "update"))
    # A package not as the signed index says.
    swapped = tmp / "apt-swapped"
    for name in ("apt", "rpm"):
        shutil.copytree(upgraded / name, swapped / name, symlinks=True)
    pool = swapped / repository.POOL
    shutil.copyfile(pool / f"numprompt_{old}_amd64.deb", pool / f"numprompt_{NEXT}_amd64.deb")
    site.serve(swapped)
    expect("remove", chroot("apt-get", "remove", "-y", "numprompt"))
    chroot("apt-get", "clean")
    expect("a package not as its index says", chroot("apt-get", "install", "-y", "numprompt"),
           status=100, said="unexpected size")
    if (root / "usr/bin" / want[0]).exists():
        problems.append(f"apt: /usr/bin/{want[0]} is there after apt-get remove")
    return problems


def check_dnf(dist, upgraded, unsigned, site, tmp, want):
    problems = []
    root = tmp / "rpm-installroot"
    (root / "etc/yum.repos.d").mkdir(parents=True)
    # dnf --installroot reads the key's file:// path on the host: it goes
    # in this run's folder, and the .repo names it there.
    key = tmp / "RPM-GPG-KEY-numprompt"
    repo = root / "etc/yum.repos.d/numprompt.repo"

    def dnf(*args, cache="cache"):
        return run(["dnf", "--installroot", str(root), "--releasever", "12", "-y",
                    "--setopt", f"cachedir={tmp / cache}",
                    *args], check=False)

    expect = expecter("dnf", problems)

    site.serve(dist)
    import urllib.request
    with urllib.request.urlopen(f"{site.address}/rpm/{repository.RPM_KEY}") as r:
        key.write_bytes(r.read())
    with urllib.request.urlopen(f"{site.address}/rpm/numprompt.repo") as r:
        text = r.read().decode()
    text = re.sub(r"^baseurl=.*$", f"baseurl={site.address}/rpm", text, flags=re.M)
    repo.write_text(re.sub(r"^gpgkey=.*$", f"gpgkey=file://{key}", text, flags=re.M))
    if not expect("install", dnf("install", "numprompt")):
        return problems
    problems += answer_problems("dnf", subprocess.run(
        [str(root / "usr/bin" / want[0])], input=want[1], text=True, capture_output=True,
        check=False), want)
    site.serve(upgraded)
    # (A cache of its own for each repository served, so that no cached
    # index of the last one stands in for it.)
    expect("upgrade", dnf("upgrade", "numprompt", cache="cache-next"))
    installed = run(["rpm", "--root", str(root), "-q", "numprompt"], check=False).stdout.strip()
    if installed != f"numprompt-{NEXT}-1.x86_64":
        problems.append(f"dnf: after the upgrade rpm -q says {installed!r}")
    offered = dnf("list", "--showduplicates", "--available", "numprompt",
                  cache="cache-next").stdout
    old = repository.version_of(next(dist.glob("numprompt-*.x86_64.rpm")).name)
    if f"{old}-1" not in offered:
        problems.append(f"dnf: the next version's repository does not offer {old}: {offered!r}")
    expect("remove", dnf("remove", "numprompt", cache="cache-next"))
    if (root / "usr/bin" / want[0]).exists():
        problems.append(f"dnf: usr/bin/{want[0]} is there after dnf remove")

    changed = changed_copy(upgraded, tmp / "rpm-changed-index", repository.REPOMD,
                           lambda b: b.replace(b"<revision>", b"<revision>1"))
    site.serve(changed)
    expect("a changed repomd.xml", dnf("install", "numprompt", cache="cache-changed"),
           status=1, said="Bad GPG signature")
    site.serve(upgraded)
    key.rename(tmp / "key-away")
    expect("the key missing", dnf("install", "numprompt", cache="cache-nokey"), status=1,
           said="Couldn't open file")
    (tmp / "key-away").rename(key)
    # The next version's .rpm unsigned, in repositories signed as a release
    # signs them.
    site.serve(unsigned)
    expect("an unsigned package", dnf("install", "numprompt", cache="cache-unsigned"),
           status=1, said="GPG check FAILED")
    return problems


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__.split("\n\n")[1])
    dist, keys = pathlib.Path(argv[0]).resolve(), pathlib.Path(argv[1]).resolve()
    programs = Programs(pathlib.Path(argv[2]))
    name = programs.names[0]
    # (The programs' texts are ASCII; the runs here are in text mode.)
    want = (name, *(part.decode("ascii") for part in programs.runs[name][0]))
    missing = [t for t in TOOLS if not shutil.which(t)]
    if os.geteuid() != 0:
        print("check_repositories.py: skipped: needs root (mmdebstrap, chroot)")
        return 0
    if missing:
        print(f"check_repositories.py: skipped: {', '.join(missing)} not installed "
              "(Debian packages mmdebstrap, dnf, apt-utils, createrepo-c, rpm, gpg, gpgv, "
              "cpio)")
        return 0
    if not (dist / repository.RELEASE).is_file():
        return report(str(dist), ["holds no repositories: make a signed release first"])
    # The agent gpg starts for the signing here goes when it is done, unless
    # one ran before.
    home = ["--homedir", str(keys / "gnupg")]
    agent_before = run(["gpg-connect-agent", *home, "--no-autostart", "getinfo pid", "/bye"],
                       check=False).stdout.startswith("D ")
    with tempfile.TemporaryDirectory(prefix="numprompt-repositories.") as name:
        tmp = pathlib.Path(name)
        site = Site(tmp / "site")
        try:
            results = {"signatures": signatures_verify(dist, tmp)}
            upgraded, unsigned = next_version(dist, keys, tmp)
            results["apt"] = check_apt(dist, upgraded, site, tmp, want)
            results["dnf"] = check_dnf(dist, upgraded, unsigned, site, tmp, want)
        finally:
            site.close()
            if not agent_before:
                run(["gpgconf", *home, "--kill", "gpg-agent"], check=False)
    problems = [p for part in results.values() for p in part]
    failed = sum(1 for part in results.values() if part)
    print(f"check_repositories: {len(results) - failed} passed, {failed} failed")
    return report(dist.name, problems)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

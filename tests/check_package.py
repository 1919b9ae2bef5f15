#!/usr/bin/env python3
"""Builds the packages, unpacks each, checks what it holds, and runs a program
from the unpacked tree.

usage: check_package.py CPACK CPACK-CONFIG --expect NAME... [--emulator CMD]...
                        [--hardened MACHINE] [--lintian LINTIAN]

--expect names each package the configuration must make (a shell pattern);
--hardened checks the ELF headers of the Linux programs as shipped, built
for MACHINE (as readelf names it);
--lintian makes only the Debian package and requires lintian to find
nothing to say, but what the package's own overrides cover. Otherwise
SHA256SUMS beside the packages must list each and pass `sha256sum -c`.
"""

import argparse
import fnmatch
import gzip
import os
import pathlib
import shutil
import subprocess
import sys
import tarfile
import tempfile
import zipfile

from check_elf import header_problems
from run_case import report

PROGRAMS = ("divcheck", "tripler", "treble")
DOC = "share/doc/numprompt/"
# Each manual page, and the title it shows.
PAGES = {"divcheck.1.gz": "DIVCHECK(1)", "tripler.1.gz": "TRIPLER(1)", "treble.1.gz": "TRIPLER(1)"}


def unpack(package, into):
    """Unpacks a package; returns the folder that holds its bin/ and what
    it must hold beside the programs, as paths relative to that folder."""
    name = package.name
    if name.endswith(".zip"):
        with zipfile.ZipFile(package) as z:
            z.extractall(into)
        # zipfile drops the executable bit; a real unzip keeps it.
        for program in PROGRAMS:
            os.chmod(into / name.removesuffix(".zip") / "bin" / (program + ".exe"), 0o755)
        return into / name.removesuffix(".zip"), ["README.md", "LICENSE"]
    man = [f"share/man/man1/{page}" for page in PAGES]
    if name.endswith(".deb"):
        subprocess.run(["dpkg-deb", "-x", str(package), str(into)], check=True)
        return into / "usr", man + [DOC + "copyright", DOC + "changelog.gz", DOC + "README.md",
                                    "share/lintian/overrides/numprompt"]
    with tarfile.open(package) as t:
        t.extractall(into)
    return into / name.removesuffix(".tar.gz"), man + [DOC + "README.md", DOC + "LICENSE"]


def man_problems(top):
    """Each page is gzipped and renders; treble's is a link to tripler's."""
    problems = []
    man1 = top / "share/man/man1"
    link = man1 / "treble.1.gz"
    if not link.is_symlink() or os.readlink(link) != "tripler.1.gz":
        problems.append("share/man/man1/treble.1.gz is not a link to tripler.1.gz")
    for page, title in PAGES.items():
        if not (man1 / page).is_file():
            continue
        with gzip.open(man1 / page) as f:
            if not f.read().startswith(b".Dd "):
                problems.append(f"{page}: not a gzipped mdoc page")
        render = (["man", "-l"] if shutil.which("man") else
                  ["mandoc", "-Tascii"] if shutil.which("mandoc") else None)
        if render is None:
            print(f"{page}: not rendered: neither man (man-db) nor mandoc is installed")
            continue
        shown = subprocess.run(render + [str(man1 / page)], capture_output=True, text=True,
                               env=dict(os.environ, MANWIDTH="80"), check=False)
        if shown.returncode != 0 or not shown.stdout.startswith(title):
            problems.append(f"{page}: {' '.join(render)} gives status {shown.returncode}, "
                            f"{shown.stderr.strip()!r}")
    return problems


def check(package, out, opt):
    top, documents = unpack(package, out / package.name)
    suffix = ".exe" if package.name.endswith(".zip") else ""
    problems = [f"no bin/{p}{suffix}" for p in PROGRAMS if not (top / "bin" / (p + suffix)).is_file()]
    problems += [f"no {d}" for d in documents if not (top / d).exists()]
    if not suffix:
        problems += man_problems(top)
    if opt.hardened:
        for program in PROGRAMS:
            shipped = top / "bin" / program
            problems += [f"bin/{program}: {p}" for p in header_problems(shipped, opt.hardened)]

    run = subprocess.run(opt.emulator + [str(top / "bin" / ("tripler" + suffix))], input=b"8\n",
                         capture_output=True, timeout=120, check=False)
    want = b"Unesite jedan realan broj : Vas broj pomnozen sa 3 je : 24"
    if (run.returncode, run.stdout, run.stderr) != (0, want, b""):
        problems.append(f"tripler from the package: status {run.returncode}, "
                        f"stdout {run.stdout!r}, stderr {run.stderr!r}")
    return report(package.name, problems)


def checksum_problems(folder, names):
    """SHA256SUMS lists each package once, and sha256sum -c accepts it."""
    sums = folder / "SHA256SUMS"
    if not sums.is_file():
        return ["no SHA256SUMS beside the packages"]
    listed = sorted(line.split("  ", 1)[1] for line in sums.read_text().splitlines())
    problems = [] if listed == names else [f"lists {listed}, want {names}"]
    run = subprocess.run(["sha256sum", "--strict", "-c", "SHA256SUMS"], cwd=folder,
                         capture_output=True, text=True, check=False)
    if run.returncode != 0:
        problems.append(f"sha256sum -c: {run.stdout.strip()} {run.stderr.strip()}")
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("cpack")
    ap.add_argument("config")
    ap.add_argument("--expect", action="append", default=[])
    ap.add_argument("--emulator", action="append", default=[])
    ap.add_argument("--hardened", metavar="MACHINE")
    ap.add_argument("--lintian")
    opt = ap.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        out = pathlib.Path(tmp)
        generator = ["-G", "DEB"] if opt.lintian else []
        subprocess.run([opt.cpack, "--config", opt.config, "-B", str(out / "pkg")] + generator,
                       check=True, stdout=subprocess.DEVNULL)
        packages = sorted(p for p in (out / "pkg").iterdir()
                          if p.is_file() and p.name != "SHA256SUMS")
        names = [p.name for p in packages]
        expected = [e for e in opt.expect if not opt.lintian or e.endswith(".deb")]
        if len(names) != len(expected) or not all(
                any(fnmatch.fnmatch(n, e) for n in names) for e in expected):
            return report(opt.config, [f"packages {names}, want {expected}"])

        if opt.lintian:
            run = subprocess.run([opt.lintian, "--fail-on", "error,warning", "--pedantic",
                                  "--display-experimental", *map(str, packages)],
                                 capture_output=True, text=True, check=False)
            said = [line for line in run.stdout.splitlines() if line.strip()]
            return report("lintian", [f"status {run.returncode}"] + said
                          if run.returncode or said else [])
        status = report("SHA256SUMS", checksum_problems(out / "pkg", names))
        for package in packages:
            status |= check(package, out, opt)
        return status


if __name__ == "__main__":
    sys.exit(main())

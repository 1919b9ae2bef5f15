#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""The release's toolchain record, in the form of Debian's .buildinfo files.

usage: buildinfo.py write --dist DIST [--package NAME]... BUILD...
       buildinfo.py compare BUILDINFO

write: DIST/numprompt-VERSION.buildinfo, listing in Installed-Build-Depends
the exact version of every Debian package whose version decides the bytes
of the packages: those named with --package (the tools), those whose code
the programs embed and those of each build's compiler and linker (from
BUILD/notices/embedded.json, packaging/notices.py), and the one that holds
the Python interpreter. Checksums-Sha256 lists each package of DIST, as a
.buildinfo lists what was built (not the source tarball, which a build
from the unpacked tarball does not have). Nothing in it depends on the
machine's clock or paths.

compare: for each package a release's .buildinfo lists, the version here;
prints one line per difference, and nothing when all match. Exit status 0
either way, 2 when the file cannot be read.
"""

import argparse
import hashlib
import json
import os
import pathlib
import re
import subprocess
import sys

# The project's own modules are imported from the source tree: no bytecode
# is written beside them, so that a run leaves the tree as it was.
sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import notices  # noqa: E402  (which package installed a file)


def build_architecture():
    return subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                          check=True).stdout.strip()


def installed(package):
    """The name dpkg gives an installed package (with :ARCH where it needs
    one) and its version; None when it is not installed."""
    run = subprocess.run(["dpkg-query", "-W", "-f", "${binary:Package}\t${Version}\t${db:Status-Abbrev}\n",
                          package], capture_output=True, text=True, check=False)
    for line in run.stdout.splitlines():
        name, version, status = line.split("\t")
        if status.startswith("ii"):
            return name, version
    return None


def plain(name, arch):
    """A package name as a .buildinfo writes it: the build architecture's
    own packages without :ARCH."""
    return name[:-len(arch) - 1] if name.endswith(":" + arch) else name


def write(opt):
    arch = build_architecture()
    depends = {}
    version = None
    for package in opt.package:
        found = installed(package)
        if found is None:
            sys.exit(f"buildinfo.py: the tool package {package} is not installed")
        depends[plain(found[0], arch)] = found[1]
    python = notices.owner(os.path.realpath(sys.executable))
    if python:
        depends[plain(python, arch)] = notices.describe(python)["version"]
    for build in opt.builds:
        record = json.loads((build / "notices/embedded.json").read_text())
        version = record["version"]
        for entry in list(record["libraries"].values()) + list(record["toolchain"].values()):
            depends[plain(entry["id"], arch)] = entry["version"]
    files = sorted(p for p in opt.dist.iterdir() if p.is_file() and p.name not in
                   ("SHA256SUMS", f"numprompt-{version}.tar.gz")
                   and not p.name.endswith((".buildinfo", ".spdx.json")))
    out = ["Format: 1.0",
           "Source: numprompt",
           "Binary: numprompt",
           f"Version: {version}",
           "Checksums-Sha256:"]
    for path in files:
        data = path.read_bytes()
        out.append(f" {hashlib.sha256(data).hexdigest()} {len(data)} {path.name}")
    out += ["Build-Origin: Debian",
            f"Build-Architecture: {arch}",
            "Environment:",
            ' LC_ALL="C"',
            "Installed-Build-Depends:"]
    names = sorted(depends)
    out += [f" {n} (= {depends[n]})" + ("," if i < len(names) - 1 else "")
            for i, n in enumerate(names)]
    path = opt.dist / f"numprompt-{version}.buildinfo"
    path.write_text("\n".join(out) + "\n")
    print(path)
    return 0


def read(path):
    """The Build-Architecture and the Installed-Build-Depends of a .buildinfo."""
    text = path.read_text()
    arch = re.search(r"^Build-Architecture: (\S+)$", text, re.M)
    field = re.search(r"^Installed-Build-Depends:\n((?: .*\n?)*)", text, re.M)
    if not arch or not field:
        raise ValueError("no Build-Architecture or Installed-Build-Depends field")
    depends = {}
    for item in field.group(1).split(","):
        m = re.fullmatch(r"\s*(\S+) \(= (\S+)\)\s*", item)
        if not m:
            raise ValueError(f"cannot read {item.strip()!r} in Installed-Build-Depends")
        depends[m.group(1)] = m.group(2)
    return arch.group(1), depends


def compare(opt):
    try:
        arch, depends = read(opt.buildinfo)
    except (OSError, ValueError) as e:
        print(f"buildinfo.py: {opt.buildinfo}: {e}", file=sys.stderr)
        return 2
    here_arch = build_architecture()
    if here_arch != arch:
        print(f"build architecture: {here_arch} here, {arch} in the release: "
              "packages will differ")
    for name, version in depends.items():
        query = name if ":" in name else f"{name}:{arch}"
        found = installed(query) or installed(name)
        here = found[1] if found else "not installed"
        if here != version:
            print(f"{name}: {here} here, {version} in the release: packages will differ")
    return 0


def main():
    ap = argparse.ArgumentParser()
    sub = ap.add_subparsers(dest="command", required=True)
    w = sub.add_parser("write")
    w.add_argument("--dist", type=pathlib.Path, required=True)
    w.add_argument("--package", action="append", default=[])
    w.add_argument("builds", nargs="+", type=pathlib.Path)
    c = sub.add_parser("compare")
    c.add_argument("buildinfo", type=pathlib.Path)
    opt = ap.parse_args()
    return write(opt) if opt.command == "write" else compare(opt)


if __name__ == "__main__":
    sys.exit(main())

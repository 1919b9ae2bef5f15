#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""The release's toolchain record, a Debian .buildinfo file (deb-buildinfo(5)).

usage: buildinfo.py write --dist DIST [--trace FILE]... BUILD...
       buildinfo.py compare BUILDINFO

write: DIST/numprompt-VERSION.buildinfo. Its Installed-Build-Depends lists
the exact version of every Debian package that owns a file the release
opened or ran: each --trace FILE is the output of strace -f -e
trace=openat,execve of a step of the release, and each absolute path in it
(and each link on the way to the file it names) is looked up in dpkg's
lists of installed files, but for those of METADATA. To those are added
the packages whose code the programs embed and those of each build's
compiler and linker (from BUILD/notices/embedded.json,
packaging/notices.py). Checksums-Md5, -Sha1 and -Sha256 list each
package of DIST, as a .buildinfo lists what was built (not the source
tarball, which a build from the unpacked tarball does not have);
Architecture, the Debian architectures of its .deb packages.
Environment holds LC_ALL, which the release sets, and each variable of
HONOURED that is set (not empty). Nothing in it depends on the machine's
clock or paths, nor on the order in which the steps ran.

compare: for each package a release's .buildinfo lists, the version here,
and for each variable of HONOURED, its value here against the recorded one;
prints one line per difference. Exit status 0 when all match, 1 when
something differs, 2 when the file cannot be read.
"""

import argparse
import hashlib
import json
import os
import pathlib
import re
import subprocess
import sys

# The environment variables that change what the release makes: the time
# every package records, and what CMake takes from the environment when it
# first configures a build (the compilers and their flags, where a preset
# does not name them).
HONOURED = ("SOURCE_DATE_EPOCH", "CXX", "CXXFLAGS", "LDFLAGS", "RC", "RCFLAGS",
            "CMAKE_TOOLCHAIN_FILE")
DPKG_INFO = pathlib.Path("/var/lib/dpkg/info")
TRACED = re.compile(r'\b(?:openat|execve)\((?:AT_FDCWD, )?"(/[^"]*)"')
# Files read that decide no byte of the packages, and that differ with who
# builds and where: the metadata of installed Python distributions, which
# a Python program looking for one module (CMake's probe of the
# interpreter) reads for all of them, running none of their code; and the
# name service's modules, loaded to look up a user.
METADATA = re.compile(r"\.(egg|dist)-info(/|$)|/libnss_[^/]*$")


def build_architecture():
    return subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                          check=True).stdout.strip()


def installed_packages():
    """Every installed package, by the name dpkg gives it (with :ARCH where
    it needs one), with its version."""
    run = subprocess.run(["dpkg-query", "-W", "-f",
                          "${binary:Package}\t${Version}\t${db:Status-Abbrev}\n"],
                         capture_output=True, text=True, check=True)
    found = {}
    for line in run.stdout.splitlines():
        name, version, status = line.split("\t")
        if status.startswith("ii"):
            found[name] = version
    return found


def plain(name, arch):
    """A package name as a .buildinfo writes it: the build architecture's
    own packages without :ARCH."""
    return name[:-len(arch) - 1] if name.endswith(":" + arch) else name


class Owners:
    """Which installed packages own a path, from dpkg's file lists; a path
    is matched through its folder's real path, as on a merged /usr system
    /lib/x is /usr/lib/x."""

    def __init__(self):
        self.folders = {}
        self.owners = {}
        for listing in sorted(DPKG_INFO.glob("*.list")):
            package = listing.name[:-len(".list")]
            for line in listing.read_text(errors="replace").splitlines():
                if line and line != "/.":
                    self.owners.setdefault(self.key(line), set()).add(package)

    def key(self, path):
        folder, name = os.path.split(path)
        real = self.folders.get(folder)
        if real is None:
            real = self.folders[folder] = os.path.realpath(folder)
        return os.path.join(real, name)

    def of(self, path):
        """The owners of path and of each link on the way to its file."""
        found = set()
        for _ in range(40):
            if os.path.isdir(path):
                break
            found |= self.owners.get(self.key(path), set())
            if not os.path.islink(path):
                break
            path = os.path.join(os.path.dirname(path), os.readlink(path))
        return found


def traced_paths(traces):
    paths = set()
    for trace in traces:
        for line in pathlib.Path(trace).read_text(errors="replace").splitlines():
            m = TRACED.search(line)
            if m and not METADATA.search(m.group(1)):
                paths.add(os.path.normpath(m.group(1)))
    return paths


def deb_architectures(files):
    arches = set()
    for path in files:
        if path.name.endswith(".deb"):
            arches.add(subprocess.run(["dpkg-deb", "-f", str(path), "Architecture"],
                                      capture_output=True, text=True, check=True).stdout.strip())
    return sorted(arches)


def write(opt):
    arch = build_architecture()
    versions = installed_packages()
    depends = {}
    owners = Owners()
    for path in sorted(traced_paths(opt.trace)):
        for package in owners.of(path):
            if package in versions:
                depends[plain(package, arch)] = versions[package]
    version = None
    for build in opt.builds:
        record = json.loads((build / "notices/embedded.json").read_text())
        version = record["version"]
        for entry in list(record["libraries"].values()) + list(record["toolchain"].values()):
            depends[plain(entry["id"], arch)] = entry["version"]
    files = sorted(p for p in opt.dist.iterdir() if p.is_file() and p.name not in
                   ("SHA256SUMS", "SHA256SUMS.asc", f"numprompt-{version}.tar.gz")
                   and not p.name.endswith((".buildinfo", ".spdx.json", "-signatures.tar.gz")))
    out = ["Format: 1.0",
           "Source: numprompt",
           "Binary: numprompt",
           f"Architecture: {' '.join(deb_architectures(files)) or 'all'}",
           f"Version: {version}"]
    data = {p.name: p.read_bytes() for p in files}
    for field, algorithm in (("Md5", hashlib.md5), ("Sha1", hashlib.sha1),
                             ("Sha256", hashlib.sha256)):
        out.append(f"Checksums-{field}:")
        out += [f" {algorithm(data[n]).hexdigest()} {len(data[n])} {n}" for n in sorted(data)]
    out += ["Build-Origin: Debian",
            f"Build-Architecture: {arch}",
            "Environment:",
            ' LC_ALL="C"']
    out += [f' {name}="{os.environ[name]}"' for name in HONOURED if os.environ.get(name)]
    out.append("Installed-Build-Depends:")
    names = sorted(depends)
    out += [f" {n} (= {depends[n]})" + ("," if i < len(names) - 1 else "")
            for i, n in enumerate(names)]
    path = opt.dist / f"numprompt-{version}.buildinfo"
    path.write_text("\n".join(out) + "\n")
    print(path)
    return 0


def field(text, name):
    """The lines of a multi-line field."""
    m = re.search(rf"^{name}:[ \t]*\n((?: .*\n?)*)", text, re.M)
    return m.group(1).splitlines() if m else None


def read(path):
    """The Build-Architecture, the Installed-Build-Depends and the
    Environment of a .buildinfo."""
    text = path.read_text()
    arch = re.search(r"^Build-Architecture: (\S+)$", text, re.M)
    lines = field(text, "Installed-Build-Depends")
    if not arch or lines is None:
        raise ValueError("no Build-Architecture or Installed-Build-Depends field")
    depends = {}
    for item in "".join(lines).split(","):
        m = re.fullmatch(r"\s*(\S+) \(= (\S+)\)\s*", item)
        if not m:
            raise ValueError(f"cannot read {item.strip()!r} in Installed-Build-Depends")
        depends[m.group(1)] = m.group(2)
    environment = {}
    for line in field(text, "Environment") or []:
        m = re.fullmatch(r' (\w+)="(.*)"', line)
        if not m:
            raise ValueError(f"cannot read {line.strip()!r} in Environment")
        environment[m.group(1)] = m.group(2)
    return arch.group(1), depends, environment


def compare(opt):
    try:
        arch, depends, environment = read(opt.buildinfo)
    except (OSError, ValueError) as e:
        print(f"buildinfo.py: {opt.buildinfo}: {e}", file=sys.stderr)
        return 2
    differences = []
    here_arch = build_architecture()
    if here_arch != arch:
        differences.append(f"build architecture: {here_arch} here, {arch} in the release")
    versions = installed_packages()
    for name, version in depends.items():
        here = versions.get(name if ":" in name else f"{name}:{arch}", versions.get(name))
        if here != version:
            differences.append(f"{name}: {here or 'not installed'} here, {version} in the release")
    for name in HONOURED:
        here, there = os.environ.get(name) or None, environment.get(name)
        if here != there:
            show = lambda v: "unset" if v is None else f'"{v}"'
            differences.append(f"environment {name}: {show(here)} here, {show(there)} "
                               "in the release")
    for line in differences:
        print(line)
    return 1 if differences else 0


def main():
    ap = argparse.ArgumentParser()
    sub = ap.add_subparsers(dest="command", required=True)
    w = sub.add_parser("write")
    w.add_argument("--dist", type=pathlib.Path, required=True)
    w.add_argument("--trace", action="append", default=[])
    w.add_argument("builds", nargs="+", type=pathlib.Path)
    c = sub.add_parser("compare")
    c.add_argument("buildinfo", type=pathlib.Path)
    opt = ap.parse_args()
    return write(opt) if opt.command == "write" else compare(opt)


if __name__ == "__main__":
    sys.exit(main())

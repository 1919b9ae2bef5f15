#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""The release's toolchain record, a Debian .buildinfo file (deb-buildinfo(5)).

usage: buildinfo.py write --dist DIST [--trace [PRESET=]FILE]... BUILD...
       buildinfo.py compare BUILDINFO

write: DIST/numprompt-VERSION.buildinfo. Its Installed-Build-Depends lists
the exact version of every Debian package that owns a file the release
opened or ran: each --trace FILE is the output of strace -f -q -e
trace=openat,execve of a step of the release (of the platform PRESET of
cmake/platforms.json, if given), and each absolute path in it (and each
link on the way to the file it names) is looked up in dpkg's lists of
installed files, but for those of METADATA. A file that packages of one
name but several architectures own alike (a Multi-Arch: same package's
documentation) is counted for one of them: the architecture the step
builds for, else the build machine's; so a package installed beside those
and never used is not named. A trace that does not end with its first
process's exit was not written whole (a full disk): it stops the record,
which would be short. To those are added
the packages whose code the programs embed and those of each build's
compiler and linker (what the notices found, packaging/notices.py).
Checksums-Md5, -Sha1 and -Sha256 list each package the builds made, as a
.buildinfo lists what was built (not the source tarball, which a build
from the unpacked tarball does not have); Architecture, the Debian
architectures of their .deb packages. All of it from each BUILD's
manifest (manifest.json, packaging/pack.py record): no package is read.
Previous-Repository-Packages lists, the same way, each package that DIST's
repositories (packaging/repository.py) kept from the previous release's:
an input of the release, which a rebuild must be given too.
Environment holds LC_ALL, which the release sets, and each variable of
HONOURED that is set (not empty), its value in double quotes with each
backslash and double quote escaped by a backslash; a value with a line
break cannot be written there, and stops the record. Nothing in it depends on the machine's
clock or paths, nor on the order in which the steps ran.

compare: for each package a release's .buildinfo lists, the version here,
and for each variable of HONOURED, its value here against the recorded one;
prints one line per difference. Exit status 0 when all match, 1 when
something differs, 2 when the file cannot be read.
"""

import argparse
import json
import os
import pathlib
import re
import subprocess
import sys

# The project's modules it imports leave no bytecode in the tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "cmake"))
import platforms  # noqa: E402  (cmake/platforms.py: the table of platforms)
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import repository  # noqa: E402

# The environment variables that change what the release makes: the time
# every package records, and what CMake takes from the environment when it
# first configures a build (the compilers and their flags, where a preset
# does not name them).
HONOURED = ("SOURCE_DATE_EPOCH", "CXX", "CXXFLAGS", "LDFLAGS", "RC", "RCFLAGS",
            "CMAKE_TOOLCHAIN_FILE")
DPKG_INFO = pathlib.Path("/var/lib/dpkg/info")
TRACED = re.compile(r'\b(?:openat|execve)\((?:AT_FDCWD, )?"(/[^"]*)"')
# The pid each line of strace -f starts with, and the line of a process's end.
PID = re.compile(r"^(\d+) ")
EXITED = re.compile(r"^(\d+) +\+\+\+ (?:exited with \d+|killed by \S+.*) \+\+\+$")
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

    def of(self, path, arches):
        """The owners of path and of each link on the way to its file. Of
        the packages of one name that own a file alike, each for its own
        architecture, the first of arches that is among them."""
        found = set()
        for _ in range(40):
            if os.path.isdir(path):
                break
            found |= one_architecture(self.owners.get(self.key(path), set()), arches)
            if not os.path.islink(path):
                break
            path = os.path.join(os.path.dirname(path), os.readlink(path))
        return found


def one_architecture(owners, arches):
    """owners, where several are one package for several architectures,
    with only the one of the first of arches among them (all of them when
    none is)."""
    by_name = {}
    for owner in owners:
        by_name.setdefault(owner.split(":")[0], set()).add(owner)
    kept = set()
    for name, same in by_name.items():
        if len(same) > 1:
            chosen = [f"{name}:{a}" for a in arches if f"{name}:{a}" in same]
            same = {chosen[0]} if chosen else same
        kept |= same
    return kept


class Short(Exception):
    """A trace or a value that the record cannot be written from."""


def traced_paths(trace):
    """The absolute paths a trace opened or ran; raises Short for a trace
    that stops before its first process's end."""
    paths = set()
    lines = pathlib.Path(trace).read_text(errors="replace").splitlines()
    first = PID.match(lines[0]) if lines else None
    if not first or not any((m := EXITED.match(line)) and m.group(1) == first.group(1)
                            for line in reversed(lines)):
        raise Short(f"the trace {trace} stops before its step's end: it was not written "
                    "whole (a full disk?), and the record would be short")
    for line in lines:
        m = TRACED.search(line)
        if m and not METADATA.search(m.group(1)):
            paths.add(os.path.normpath(m.group(1)))
    return paths


def quoted(name, value):
    """An Environment line: the value in double quotes, its backslashes and
    double quotes escaped."""
    if "\n" in value or "\r" in value:
        raise Short(f"the environment variable {name} holds a line break, which the "
                    "record cannot hold")
    return f" {name}={quote(value)}"


def quote(value):
    return '"{}"'.format(value.replace("\\", "\\\\").replace('"', '\\"'))


def unquoted(value):
    return re.sub(r"\\(.)", r"\1", value)


def write(opt):
    arch = build_architecture()
    versions = installed_packages()
    depends = {}
    owners = Owners()
    for given in opt.trace:
        preset, _, trace = given.rpartition("=")
        target = platforms.platform(preset).get("debian") if preset else None
        for path in sorted(traced_paths(trace)):
            for package in owners.of(path, [a for a in (target, arch) if a]):
                if package in versions:
                    depends[plain(package, arch)] = versions[package]
    version = None
    made = {}
    deb_architectures = set()
    for build in opt.builds:
        manifest = json.loads((build / "manifest.json").read_text())
        version = manifest["version"]
        record = manifest["embedded"] or {"libraries": {}, "toolchain": {}}
        for entry in list(record["libraries"].values()) + list(record["toolchain"].values()):
            depends[plain(entry["id"], arch)] = entry["version"]
        made.update((p["name"], p) for p in manifest["packages"])
        if any(p["name"].endswith(".deb") for p in manifest["packages"]):
            deb_architectures.add(manifest["deb_architecture"])
    out = ["Format: 1.0",
           "Source: numprompt",
           "Binary: numprompt",
           f"Architecture: {' '.join(sorted(deb_architectures)) or 'all'}",
           f"Version: {version}"]
    for field, key in (("Md5", "md5"), ("Sha1", "sha1"), ("Sha256", "sha256")):
        out.append(f"Checksums-{field}:")
        out += [f" {made[n][key]} {made[n]['size']} {n}" for n in sorted(made)]
    kept = repository.earlier(opt.dist, version)
    if kept:
        out.append("Previous-Repository-Packages:")
        out += [f" {digest} {(opt.dist / path).stat().st_size} {path}" for path, digest in kept]
    out += ["Build-Origin: Debian",
            f"Build-Architecture: {arch}",
            "Environment:",
            ' LC_ALL="C"']
    out += [quoted(name, os.environ[name]) for name in HONOURED if os.environ.get(name)]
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
        m = re.fullmatch(r' (\w+)="((?:[^"\\]|\\.)*)"', line)
        if not m:
            raise ValueError(f"cannot read {line.strip()!r} in Environment")
        environment[m.group(1)] = unquoted(m.group(2))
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
            show = lambda v: "unset" if v is None else quote(v)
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
    if opt.command == "compare":
        return compare(opt)
    try:
        return write(opt)
    except Short as e:
        print(f"buildinfo.py: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())

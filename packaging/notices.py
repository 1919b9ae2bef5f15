#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Finds what code of others each program holds, from its link map, and
writes the notices the packages carry for it.

usage: notices.py --out DIR --version V --licence LICENSE --sources CACHE
                  [--build DIR] [--windows] [--platform PRESET]
                  [--vendored VENDOR.JSON] [--tool PATH]... PROGRAM=FILE=MAP...
       notices.py fetch CACHE

Each MAP is the linker's map of one program (-Map), and FILE the program's
installed name. What the linker took from an archive (the GNU linker's
"Archive member included" list) or loaded as an object, from an absolute
path outside the build folder (--build), is code of others that the
program embeds; a shared library is not. Where the platform's row
(--platform) says its linker is lld (link_map), the map is lld's: each
object or archive member that gave the program a section counts. Each
such path is traced to the Debian package that installed it (dpkg -S,
after following links), whose version, source package and copyright file
come from dpkg-query. LIBRARIES below says what
to call each package's code and the licence it declares; a package that
is not in it stops the build, naming it.

Each object linked is traced to its source file, in Debian's source
package of the library (fetched once into CACHE with apt-get source, and
checked against the SHA-256 SOURCES records): the file its debug
information names (the compilation unit's path), or else the one the
library's own build rule made it from (TRACERS). The Files paragraph of
the package's machine-readable copyright file that matches that file gives
its copyright lines and licence, but where the source states another
(STATED: wasi-libc's own files, by its LICENSE; MinGW-w64's files that say
they are in the public domain). An object whose source cannot be found
stops the build, naming it. libgcc's objects are traced by a record of
them instead (LIBGCC_RECORD), each to its file in gcc's source with the
licence that file states: its soft-float files' is not the one GCC's
copyright file gives the whole library. Only where Debian's copyright file
gives the whole library one licence and nothing records its objects
(libstdc++, glibc: LIBRARIES' whole) are they under that licence without
their sources. A library's licence is the conjunction of its objects'.

Written into DIR:
  NOTICES         for each embedded library: where it came from, its
                  licence, and the source files of the objects linked with
                  their copyright lines and licence (or, for a library
                  under one licence, the copyright file's statement of it);
                  then, with --vendored (web/vendor.json), the npm
                  packages the web page carries, with their licences;
                  then the text of each licence that applies, once.
                  With --windows it is NOTICES.txt, with CR LF line endings
  embedded.json   all of it: for the licence fields of the .deb and the
                  .rpm (packaging/formats/), the package test and the
                  release's bill of materials
--tool names the compiler and linker of the build; their packages are
recorded in embedded.json for the release's toolchain record.

fetch: fetches into CACHE every source package SOURCES records, so that a
build finds them there (the release fetches them before its traced steps).
"""

import argparse
import fnmatch
import hashlib
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import textwrap

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "cmake"))
import platforms  # noqa: E402  (cmake/platforms.py: the table of platforms)

# GCC's copyright file is not machine-readable. It gives its runtime
# libraries, libgcc and libstdc++ among them, one licence: the GPL version 3
# or later with the GCC Runtime Library Exception, whose text it holds. WHOLE
# are the passages that say so (each must be found, or the build stops), quoted
# in NOTICES as the library's notice; the exception's text is the licence's.
GCC_WHOLE = [r"^GCC is Copyright \(C\) .*?Free Software Foundation, Inc\.$",
             r"^GCC is free software;.*?for more details\.$",
             r"^The following runtime libraries are licensed under the terms of the\n.*?"
             r"Runtime Library Exception \(included in this file\):$"]
GCC_EXCEPTION = (r"^GCC RUNTIME LIBRARY EXCEPTION$.*?"
                 r"^requirements of the license of GCC\.$")
# The GNU C library's copyright file says the same of most of it. Only a
# development build (the default preset, not static) links any of it: its
# start files.
GLIBC_WHOLE = [r"^\* Most of the GNU C library is under the following copyright:$.*?"
               r"(?=^  On Debian systems)"]

# libgcc's objects as the programs link them. GCC's copyright file gives the
# whole of libgcc the runtime exception's licence, but the soft-float
# routines linked where long double is a 128-bit float without hardware
# for it (64-bit ARM and RISC-V), libgcc/soft-fp/*.c, say otherwise: the
# LGPL 2.1 or later, with an exception that gives unlimited permission to
# link the compiled file. libgcc.a carries no debug information, so its
# members name no source; tracing them by libgcc's build rules, as musl's
# are, would need gcc's source, 83 MB (Debian's gcc-12: the source packages
# of the cross and MinGW-w64 compilers hold none of it), fetched by every
# first build. So this is a record instead: for each Debian package of
# libgcc LIBGCC_VERSION that a platform links, each object the programs
# take from it ("libgcc.a(MEMBER)", or the start file) with the file of
# gcc's source that libgcc's build compiles it from (libgcc/Makefile.in
# with the target's config/*/t-* fragments: LIB1ASMFUNCS from LIB1ASMSRC,
# lib2funcs and LIB2_DIVMOD_FUNCS from libgcc2.c, soft-fp's and LIB2ADD's
# files by name); and for each of those files the copyright line and
# licence its head states, as read in gcc-12 12.2.0-14+deb12u1 (Debian's
# patches change none of them). It is exact: an object the record lacks
# for its package, or a libgcc of another version, stops the build (read
# the object's source in gcc's, and add it); an object whose debug
# information names its source must name the recorded file.
LIBGCC_VERSION = "12.2.0"
GCC_RUNTIME = "GPL-3.0-or-later WITH GCC-exception-3.1"
SOFT_FP = "LGPL-2.1-or-later WITH LicenseRef-gcc-soft-fp-exception"
# The exception, as each soft-fp file states it after granting the LGPL. It
# lifts the LGPL's conditions on the programs the file is linked into, so
# NOTICES carries its text and says where the LGPL's is.
SOFT_FP_EXCEPTION = """\
In addition to the permissions in the GNU Lesser General Public
License, the Free Software Foundation gives you unlimited
permission to link the compiled version of this file into
combinations with other programs, and to distribute those
combinations without any restriction coming from the use of this
file.  (The Lesser General Public License restrictions do apply in
other respects; for example, they cover modification of the file,
and distribution when not linked into a combine executable.)"""
SOFT_FP_FILES = ["addtf3", "eqtf2", "extenddftf2", "fixtfsi", "fixunstfsi", "floatsitf",
                 "floatunsitf", "multf3", "subtf3"]
FSF = "Free Software Foundation, Inc."
LIBGCC_SOURCES = {
    "libgcc/crtstuff.c": (f"1991-2022 {FSF}", GCC_RUNTIME),
    "libgcc/libgcc2.c": (f"1989-2022 {FSF}", GCC_RUNTIME),
    "libgcc/config/aarch64/sfp-exceptions.c": (f"2012-2022 {FSF}", GCC_RUNTIME),
    "libgcc/config/arm/lib1funcs.S": (f"1995-2022 {FSF}", GCC_RUNTIME),
    "libgcc/config/arm/libunwind.S": (f"2003-2022 {FSF}", GCC_RUNTIME),
    "libgcc/config/arm/pr-support.c": (f"2004-2022 {FSF}", GCC_RUNTIME),
    "libgcc/config/arm/unwind-arm.c": (f"2004-2022 {FSF}", GCC_RUNTIME),
    "libgcc/config/i386/cygming-crtbegin.c": (f"2007-2022 {FSF}", GCC_RUNTIME),
    "libgcc/config/i386/cygming-crtend.c": (f"2007-2022 {FSF}", GCC_RUNTIME),
    "libgcc/config/i386/cygwin.S": (f"1996-2022 {FSF}", GCC_RUNTIME),
    **{f"libgcc/soft-fp/{name}.c": (f"1997-2019 {FSF}", SOFT_FP) for name in SOFT_FP_FILES},
}
LIBGCC_TEXTS = {SOFT_FP: (SOFT_FP_EXCEPTION, "each soft-fp file of libgcc",
                          {"LGPL-2.1": "https://www.gnu.org/licenses/old-licenses/lgpl-2.1.txt"})}
# The texts of the exceptions named by a LicenseRef- after WITH, for the
# bill of materials.
EXCEPTION_TEXTS = {"LicenseRef-gcc-soft-fp-exception": SOFT_FP_EXCEPTION}


def members(archive, source, *names):
    return {f"{archive}({name}.o)": source for name in names}


LINUX_START = {"crtbeginS.o": "libgcc/crtstuff.c", "crtendS.o": "libgcc/crtstuff.c"}
SOFT_FP_MEMBERS = {f"libgcc.a({name}.o)": f"libgcc/soft-fp/{name}.c" for name in SOFT_FP_FILES}
# 32-bit ARM: division by lib1funcs.S (arm/t-elf, t-bpabi, t-linux-eabi), and
# the unwinder that musl's libc.a calls, in libgcc_eh.a (LIB2ADDEH).
ARM = dict(LINUX_START,
           **members("libgcc.a", "libgcc/config/arm/lib1funcs.S",
                     "_aeabi_uldivmod", "_divsi3", "_dvmd_lnx", "_udivsi3"),
           **members("libgcc.a", "libgcc/libgcc2.c", "_udivmoddi4"),
           **members("libgcc_eh.a", "libgcc/config/arm/libunwind.S", "libunwind"),
           **members("libgcc_eh.a", "libgcc/config/arm/pr-support.c", "pr-support"),
           **members("libgcc_eh.a", "libgcc/config/arm/unwind-arm.c", "unwind-arm"))
MINGW = {"crtbegin.o": "libgcc/config/i386/cygming-crtbegin.c",
         "crtend.o": "libgcc/config/i386/cygming-crtend.c",
         **members("libgcc.a", "libgcc/config/i386/cygwin.S", "_chkstk_ms"),
         **members("libgcc.a", "libgcc/libgcc2.c", "_ctors")}
LIBGCC_RECORD = {
    "libgcc-12-dev": LINUX_START,
    "libgcc-12-dev-arm64-cross": dict(
        LINUX_START, **SOFT_FP_MEMBERS,
        **members("libgcc.a", "libgcc/config/aarch64/sfp-exceptions.c", "sfp-exceptions")),
    "libgcc-12-dev-armhf-cross": ARM,
    # ARMv5TE has no floating-point unit: double arithmetic by lib1funcs.S too.
    "libgcc-12-dev-armel-cross": dict(ARM, **members(
        "libgcc.a", "libgcc/config/arm/lib1funcs.S", "_arm_addsubdf3", "_arm_cmpdf2",
        "_arm_fixdfsi", "_arm_fixunsdfsi", "_arm_muldf3")),
    "libgcc-12-dev-i386-cross": dict(LINUX_START, **members(
        "libgcc.a", "libgcc/libgcc2.c", "_udivdi3", "_udivmoddi4")),
    "libgcc-12-dev-ppc64el-cross": LINUX_START,
    "libgcc-12-dev-s390x-cross": LINUX_START,
    "libgcc-12-dev-riscv64-cross": dict(
        LINUX_START, **SOFT_FP_MEMBERS,
        **members("libgcc.a", "libgcc/libgcc2.c", "_clz", "_clzsi2")),
    "gcc-mingw-w64-x86-64-posix": MINGW,
    "gcc-mingw-w64-i686-posix": MINGW,
}

# What wasi-libc's LICENSE gives the project's own files (STATED).
WASI_OWN = "Apache-2.0 WITH LLVM-exception OR Apache-2.0 OR MIT"

# The Debian packages whose code a program may embed, by package name
# (without architecture): the library's own name, its declared licence (an
# SPDX expression), whether that licence needs the source kept available (then
# the .deb names the source in Built-Using, and the notices say where it
# is), and how its objects are traced to their sources:
#   trace   the build rule of the library that names the source of an object
#           whose debug information names none (TRACERS), from Debian's
#           source package;
#   whole   for a library whose copyright file is not machine-readable and
#           gives the library as a whole one licence: the passages that say
#           so; then copyright (its holder, for the .deb's copyright file),
#           text (where the copyright file holds the licence's text: a pattern
#           for it), refers (the full texts in /usr/share/common-licenses that
#           text refers to, with where they are elsewhere: NOTICES points to
#           them) and texts (those it carries whole, since other systems have
#           no such folder).
#   copies  files that Debian's build copies into the source tree before the
#           library's own build reads it: {where the build finds it: the
#           file in Debian's source package}.
#   stated  where some of the library's files state a licence other than
#           its copyright file gives them: the rule that reads it from the
#           source tree (STATED), and what NOTICES says of it.
#   record  for libgcc: its objects traced by LIBGCC_RECORD, not by its
#           source package, each to its source file and the licence that
#           file states.
#
# Built-Using only where the source must be kept: the LGPL (a program
# linked with the library must come with the means to relink it, so its
# source stays available). The GCC runtime exception lets code compiled
# with GCC and linked with its runtime go under any terms, so libgcc and
# libstdc++ need only their notices kept; so do the licences of musl and
# MinGW-w64.
LGPL = {"spdx": "LGPL-2.1-or-later", "keep_source": True, "whole": GLIBC_WHOLE,
        "texts": ["LGPL-2.1"], "copyright": "Free Software Foundation, Inc."}
GCC = {"spdx": GCC_RUNTIME, "keep_source": False,
       "text": GCC_EXCEPTION, "refers": {"GPL-3": "https://www.gnu.org/licenses/gpl-3.0.txt"},
       "copyright": "Free Software Foundation, Inc."}
LIBGCC = {"name": "libgcc", "spdx": GCC_RUNTIME, "keep_source": False, "text": GCC_EXCEPTION,
          "refers": GCC["refers"], "record": True}
LIBSTDCXX = dict(GCC, name="libstdc++", whole=GCC_WHOLE + [r"^ - libstdc\+\+-v3$"])
LIBRARIES = {
    "libc6-dev": dict(LGPL, name="glibc"),
    "musl-dev": {"name": "musl", "spdx": "MIT", "keep_source": False, "trace": "musl",
                 # (debian/rules, copy_fts)
                 "copies": {"src/fts/fts.c": "debian/musl-fts/fts.c"}},
    "libgcc-12-dev": LIBGCC,
    "libstdc++-12-dev": LIBSTDCXX,
    "gcc-mingw-w64-CPU-posix": LIBGCC,
    "g++-mingw-w64-CPU-posix": LIBSTDCXX,
    "mingw-w64-CPU-dev": {"name": "mingw-w64", "spdx": "ZPL-2.1", "keep_source": False,
                          "trace": "mingw-w64",
                          "stated": ("mingw-w64", "or as the file itself states them where "
                                                  "it says it is in the public domain")},
    # WASI's C library: code of its own beside musl's (MIT), cloudlibc's
    # (BSD-2-Clause) and dlmalloc's (CC0-1.0), which the objects' debug
    # information tells apart; its own is under the licence its LICENSE
    # gives (STATED).
    "wasi-libc": {"name": "wasi-libc", "spdx": WASI_OWN, "keep_source": False,
                  "stated": ("wasi-libc", "or, for wasi-libc's own files, as the LICENSE of its "
                                          "source gives them")},
}
# Debian's cross packages hold the native package's library for another
# architecture (libgcc-12-dev-ARCH-cross), and its MinGW-w64 packages name
# the processor of their Windows platform as its triplet does, with "-" for
# "_" (mingw-w64-CPU-dev): each is described by one row.
SAME_LIBRARY = [(re.compile(r"-[a-z0-9]+-cross$"), "")] + [
    (re.compile("mingw-w64-" + re.escape(row["triplet"].split("-")[0].replace("_", "-")) + "-"),
     "mingw-w64-CPU-")
    for row in platforms.platforms() if row["system"] == "windows"]

# Debian's source packages that objects are traced to, by "NAME VERSION":
# the SHA-256 of the package's .dsc, as recorded once from Debian's archive.
# The .dsc gives the SHA-256 of each of the package's other files, so a
# fetched copy is checked whole. A new version of a library needs its line.
SOURCES = {
    "musl 1.2.3-1": "243a7462e9c751da662c4c61d4c96b6318c796ba302b72f6cdf74ea5427a9b4f",
    "mingw-w64 10.0.0-3": "8ea9e74761e39cf6fc93be1f254ef105b847a85a1fc6fdb09cbf16d6e4411b8a",
    "wasi-libc 0.0~git20220510.9886d3d-2":
        "3405fb077e79bf9a3aba06b2523eefbd12079494649d511545a27b3e4f3d307c",
}


def library_row(package):
    """LIBRARIES' row for a Debian package (its name without :ARCH), or None."""
    for pattern, replacement in SAME_LIBRARY:
        package = pattern.sub(replacement, package)
    return LIBRARIES.get(package)


COMMON_LICENSES = pathlib.Path("/usr/share/common-licenses")
RULE = "=" * 72
THIN = "-" * 72


def used_objects(map_text, build=None):
    """What a link put into the program from outside the build folder:
    {absolute path of an archive or object: the archive's members it took,
    each as (name, the symbol whose reference took it); empty for an
    object loaded whole}."""
    objects = {}
    in_members = False
    lines = map_text.splitlines()
    for at, line in enumerate(lines):
        if line.startswith("Archive member included"):
            in_members = True
            continue
        if in_members and re.match(r"[A-Z]", line):
            in_members = False
        if in_members:
            m = re.match(r"(/\S+?)\(([^()]+)\)(?:\s+(.*))?$", line)
            if m:
                # The file and symbol that took it follow, on the same line
                # or the next.
                by = m.group(3) or (lines[at + 1] if at + 1 < len(lines) else "")
                symbol = re.search(r"\(([^()]*)\)\s*$", by)
                objects.setdefault(os.path.normpath(m.group(1)), set()).add(
                    (m.group(2), symbol.group(1) if symbol else None))
        m = re.match(r"LOAD (/\S+\.o(bj)?)$", line)
        if m:
            objects.setdefault(os.path.normpath(m.group(1)), set())
    if build is not None:
        top = os.path.realpath(build) + os.sep
        objects = {p: m for p, m in objects.items() if not os.path.realpath(p).startswith(top)}
    return objects


# An input section in lld's map (-Map), in its "In" column after the address,
# offset and size columns: FILE:(SECTION), where FILE is an object's path or
# ARCHIVE(MEMBER).
LLD_INPUT = re.compile(r"^\s*\S+\s+\S+\s+\S+\s+(/.+?)(?:\(([^()]+)\))?:\(([^()]*)\)")


def lld_used_objects(map_text, build=None):
    """used_objects, from lld's map: every object or archive member outside
    the build folder that gave the program a section. lld's map names no
    symbol that took a member; the section's name stands for it (.bss.errno
    holds errno), which the archive's symbol index finds where two members
    share a name."""
    objects = {}
    for line in map_text.splitlines():
        m = LLD_INPUT.match(line)
        if m:
            members = objects.setdefault(os.path.normpath(m.group(1)), set())
            if m.group(2):
                members.add((m.group(2), re.sub(r"^\.(?:text|data|rodata|bss|tdata|tbss)\.",
                                                "", m.group(3))))
    if build is not None:
        top = os.path.realpath(build) + os.sep
        objects = {p: m for p, m in objects.items() if not os.path.realpath(p).startswith(top)}
    return objects


def map_reader(preset):
    """The reader of the link maps of a platform's linker (its row's link_map;
    the GNU linker's where the row names none, or there is no row)."""
    row = platforms.platform(preset) if preset else {}
    return {"gnu": used_objects, "lld": lld_used_objects}[row.get("link_map", "gnu")]


def archive_members(path):
    """The members of a GNU ar archive, in order, as (offset of its header,
    name, bytes), and its symbol index: {symbol: offset of the member that
    defines it}."""
    data = pathlib.Path(path).read_bytes()
    if not data.startswith(b"!<arch>\n"):
        return [], {}
    at, names, members, index = 8, b"", [], {}
    while at + 60 <= len(data):
        header = data[at:at + 60]
        size = int(header[48:58])
        name = header[:16].decode(errors="replace").rstrip()
        body = data[at + 60:at + 60 + size]
        if name in ("/", "/SYM64/"):
            width = 4 if name == "/" else 8
            count = int.from_bytes(body[:width], "big")
            offsets = [int.from_bytes(body[width * (i + 1):width * (i + 2)], "big")
                       for i in range(count)]
            symbols = body[width * (count + 1):].split(b"\0")
            for symbol, offset in zip(symbols, offsets):
                index.setdefault(symbol.decode(errors="replace"), offset)
        elif name == "//":
            names = body
        else:
            if re.fullmatch(r"/\d+", name):
                start = int(name[1:])
                name = names[start:names.index(b"\n", start)].decode(errors="replace")
            members.append((at, name.rstrip("/"), body))
        at += 60 + size + (size & 1)
    return members, index


# A source file's path as a compiler records it in the object's debug
# information (the compilation unit's name, NUL-terminated): a relative or
# absolute path with a C, C++ or assembler suffix.
SOURCE = re.compile(rb"(?<![\w./+-])((?:\.{1,2}/|/)?(?:[\w+.-]+/)*[\w+.-]+\.(?:c|cc|cpp|cxx|S|s))\0")


def object_sources(data):
    """The source paths an object names: those with a folder when there are
    any (a bare name is the same file, as the line table names it), with a
    leading ./ taken off."""
    found = sorted({m.decode() for m in SOURCE.findall(data)})
    with_folder = [s for s in found if "/" in s]
    return [re.sub(r"^(\./)+", "", s) for s in (with_folder or found)]


def linked(path, members):
    """Each object a link took from path: (its name as the notices give it,
    its bytes, its place among the archive's members, or None for an object
    loaded whole). An archive may hold several members of one name: the
    archive's symbol index says which of them defines the symbol that took
    it."""
    if not members:
        return [(path, pathlib.Path(path).read_bytes(), None)]
    held, index = archive_members(path)
    symbols = {}
    for name, symbol in members:
        symbols.setdefault(name, set()).add(symbol)
    found = {}
    for name, took in sorted(symbols.items()):
        places = [i for i, (_, n, _) in enumerate(held) if n == name]
        if len(places) > 1:
            offsets = {index.get(symbol) for symbol in took}
            places = [i for i in places if held[i][0] in offsets]
        if not places:
            sys.exit(f"notices.py: cannot tell which member {name} of {path} the link took "
                     f"(for {', '.join(sorted(s for s in took if s)) or 'no symbol named'})")
        for place in places:
            found[place] = (f"{path}({name})", held[place][2], place)
    return [found[i] for i in sorted(found)]


def dep5(text):
    """A copyright file in Debian's machine-readable format, read: its Files
    paragraphs, in order, each as {"patterns", "licence" (its name),
    "copyright" (lines), "text" (the licence text it gives, or None)}, and
    the text of each licence that a stand-alone paragraph gives; None for a
    file in another format."""
    if not re.match(r"Format: \S*copyright-format", text):
        return None
    files, texts = [], {}
    for paragraph in re.split(r"\n\s*\n", text):
        fields, key = {}, None
        for line in paragraph.splitlines():
            if line[:1] in (" ", "\t") and key:
                fields[key].append(line[1:])
            elif ":" in line:
                key, value = line.split(":", 1)
                fields[key] = [value.strip()]
        if "License" not in fields:
            continue
        name, *body = fields["License"]
        body = "\n".join("" if l.strip() == "." else l for l in body).strip("\n") or None
        if "Files" in fields:
            files.append({"patterns": " ".join(fields["Files"]).split(), "licence": name,
                          "copyright": [l.strip() for l in fields.get("Copyright", [])
                                        if l.strip()],
                          "text": body})
        elif body:
            texts.setdefault(name, body)
    return files, texts


def dep5_pattern(pattern):
    """A Files pattern as a regular expression: * is any characters, / too;
    ? one character."""
    return "".join(".*" if c == "*" else "." if c == "?" else re.escape(c) for c in pattern)


def paragraph_of(files, source):
    """The Files paragraph that gives a file of the source package its
    copyright and licence: the last one whose patterns match it."""
    found = None
    for paragraph in files:
        if any(re.fullmatch(dep5_pattern(p), source) for p in paragraph["patterns"]):
            found = paragraph
    return found


# Debian's short licence names that are SPDX identifiers under another name.
SPDX_NAMES = {"Expat": "MIT", "MIT": "MIT", "ZPL-2.1": "ZPL-2.1", "ISC": "ISC",
              "CC0-1.0": "CC0-1.0", "Apache-2.0": "Apache-2.0",
              "BSD-2-clause": "BSD-2-Clause", "BSD-3-clause": "BSD-3-Clause",
              "GPL-2+": "GPL-2.0-or-later", "GPL-3+": "GPL-3.0-or-later",
              "LGPL-2.1+": "LGPL-2.1-or-later", "Zlib": "Zlib"}


def spdx_of(name, source_package):
    """An SPDX expression for a Debian licence expression (names joined by
    "and"): each name's SPDX identifier, or LicenseRef-SOURCE-NAME where
    SPDX has none."""
    ids = []
    for part in re.split(r"\s+and\s+", name.strip()):
        ids.append(SPDX_NAMES.get(part) or "LicenseRef-" + re.sub(
            r"[^A-Za-z0-9.-]+", "-", f"{source_package}-{part}").strip("-"))
    return " AND ".join(ids)


# ---- Debian's source packages ----

def dsc_name(package, version):
    return f"{package}_{version.split(':', 1)[-1]}.dsc"


def sha256_of(path):
    return hashlib.sha256(pathlib.Path(path).read_bytes()).hexdigest()


def fetched(package, version, cache):
    """The folder in cache that holds Debian's source package PACKAGE
    VERSION as apt-get source downloads it, fetched the first time (into a
    folder of its own, renamed into place once whole, so that builds side
    by side do not meet halfway); its .dsc must have the SHA-256 SOURCES
    records, and each file the SHA-256 the .dsc gives."""
    key = f"{package} {version}"
    if key not in SOURCES:
        sys.exit(f"notices.py: no SHA-256 recorded for Debian's source package {key}: fetch "
                 f"it (apt-get source --download-only {package}={version}) and add the "
                 "sha256sum of its .dsc to SOURCES in packaging/notices.py")
    cache = pathlib.Path(cache)
    folder = cache / f"{package}_{version}"
    dsc = folder / dsc_name(package, version)
    if not dsc.is_file():
        cache.mkdir(parents=True, exist_ok=True)
        work = pathlib.Path(tempfile.mkdtemp(prefix=f".{package}.", dir=cache))
        try:
            run = subprocess.run(["apt-get", "source", "--download-only", "--only-source",
                                  f"{package}={version}"], cwd=work, capture_output=True,
                                 text=True, check=False)
            if run.returncode != 0 or not (work / dsc.name).is_file():
                sys.exit(f"{run.stdout}{run.stderr}notices.py: apt-get source {package}={version} "
                         "failed: it needs a deb-src entry for Debian's archive in apt's "
                         "sources, and apt-get update run after it (CONTRIBUTING.md says how)")
            try:
                work.rename(folder)
            except OSError:
                if not dsc.is_file():
                    raise
        finally:
            shutil.rmtree(work, ignore_errors=True)
    if sha256_of(dsc) != SOURCES[key]:
        sys.exit(f"notices.py: {dsc} has SHA-256 {sha256_of(dsc)}, not the "
                 f"{SOURCES[key]} that SOURCES records for {key}")
    block = re.search(r"^Checksums-Sha256:\n((?: .*\n)+)", dsc.read_text(), re.M)
    for digest, _, name in re.findall(r"^ (\S+) (\d+) (\S+)$", block.group(1) if block else "",
                                      re.M):
        if not (folder / name).is_file() or sha256_of(folder / name) != digest:
            sys.exit(f"notices.py: {folder / name} is missing or not the file {dsc.name} names")
    return folder


class SourceTree:
    """The files of a Debian source package (3.0 (quilt)) as its build
    finds them: the upstream tarball's, without their top folder, and the
    debian folder's, with the files its patches add and less those they
    remove; less those debian/clean names, which the build's first step
    (dh_clean) removes; and with the copies (LIBRARIES' copies) its rules
    make. Read from the fetched tarballs, not unpacked."""

    def __init__(self, folder, copies):
        self.files, self._read = {}, {}
        for tarball in sorted(folder.iterdir()):
            if re.search(r"\.orig\.tar\.[a-z0-9]+$", tarball.name):
                self._add(tarball, lambda n: n.split("/", 1)[1] if "/" in n else None)
            elif re.search(r"\.debian\.tar\.[a-z0-9]+$", tarball.name):
                self._add(tarball, lambda n: n)
        series = "debian/patches/series"
        for line in (self.read(series).decode().splitlines() if series in self.files else []):
            patch = line.split("#", 1)[0].strip()
            if patch:
                text = self.read(f"debian/patches/{patch.split()[0]}").decode(errors="replace")
                for old, new in re.findall(r"^--- (\S+).*\n\+\+\+ (\S+)", text, re.M):
                    if old == "/dev/null":
                        self.files[new.split("/", 1)[1]] = None
                    elif new == "/dev/null":
                        self.files.pop(old.split("/", 1)[1], None)
        clean = "debian/clean"
        for pattern in (self.read(clean).decode().split() if clean in self.files else []):
            pattern += "*" if pattern.endswith("/") else ""
            for path in [p for p in self.files if fnmatch.fnmatchcase(p, pattern)]:
                del self.files[path]
        for copy, original in copies.items():
            self.files[copy] = self.files[original]

    def _add(self, tarball, name_of):
        with tarfile.open(tarball) as t:
            for member in t.getmembers():
                name = name_of(member.name)
                if member.isfile() and name:
                    self.files[name] = (tarball, member.name)

    def read(self, path):
        if path not in self._read:
            tarball, member = self.files[path]
            with tarfile.open(tarball) as t:
                self._read[path] = t.extractfile(member).read()
        return self._read[path]

    def path_of(self, recorded):
        """The file of the tree that a path recorded in debug information
        names: the path itself, or its longest tail that is in the tree (it
        was recorded under a build folder)."""
        parts = recorded.split("/")
        for start in range(len(parts)):
            if "/".join(parts[start:]) in self.files:
                return "/".join(parts[start:])
        return None


def musl_objects(tree, arch):
    """The objects of musl's libc.a as its Makefile builds them for musl's
    ARCH: each object's name and source file, in the order it archives
    them. Its sources are src/*/*.c and src/malloc/mallocng/*.c, and those
    of the compatibility folders that arch/ARCH/arch.mak names; a file of a
    folder's ARCH/ subfolder, NAME.c, .s or .S, replaces the folder's NAME.c.
    The archive lists them by object path (src/... before compat/...), as
    the Makefile's $(sort) orders them, suffix .o and all."""
    folders = {p.split("/")[0] + "/" + p.split("/")[1] for p in tree.files
               if p.startswith("src/") and p.count("/") >= 2}
    folders.add("src/malloc/mallocng")
    arch_mak = f"arch/{arch}/arch.mak"
    if arch_mak in tree.files:
        compat = re.search(r"^COMPAT_SRC_DIRS\s*=\s*(.*)$", tree.read(arch_mak).decode(), re.M)
        folders.update(compat.group(1).split() if compat else [])
    generic, specific = {}, {}
    for path in tree.files:
        folder, name = path.rsplit("/", 1) if "/" in path else ("", path)
        stem, suffix = os.path.splitext(name)
        if folder in folders and suffix == ".c":
            generic[f"{folder}/{stem}.o"] = path
        elif folder.endswith("/" + arch) and folder[:-len(arch) - 1] in folders \
                and suffix in (".c", ".s", ".S"):
            specific[f"{folder}/{stem}.o"] = path
    replaced = {o.replace(f"/{arch}/", "/") for o in specific}
    objects = sorted((set(generic) | set(specific)) - replaced)
    sources = dict(generic, **specific)
    ordered = [o for o in objects if o.startswith("src/")] + \
              [o for o in objects if o.startswith("compat/")]
    return [(os.path.basename(o)[:-2], sources[o]) for o in ordered]


MUSL_OBJECTS = {}


def musl_source(tree, path, place, _data):
    """The source of a member of musl's libc.a, by musl's rule: the
    archive's members must be exactly the objects the rule gives from the
    source, in order, for the architecture of the platform whose musl
    folder holds it (cmake/platforms.json's musl_arch)."""
    if place is None or os.path.basename(path) != "libc.a":
        return None
    if path not in MUSL_OBJECTS:
        folder = os.path.basename(os.path.dirname(path))
        rows = [r for r in platforms.platforms() if r.get("musl") == folder]
        if not rows or "musl_arch" not in rows[0]:
            sys.exit(f"notices.py: no platform of cmake/platforms.json has its musl in {folder}, "
                     "with its musl_arch")
        objects = musl_objects(tree, rows[0]["musl_arch"])
        held = [os.path.splitext(name)[0] for _, name, _ in archive_members(path)[0]]
        if held != [name for name, _ in objects]:
            at = next((i for i, (a, b) in enumerate(zip(held, objects)) if a != b[0]),
                      min(len(held), len(objects)))
            sys.exit(f"notices.py: {path} does not hold the objects musl's build rule gives for "
                     f"{rows[0]['musl_arch']} from Debian's source: member {at + 1} is "
                     f"{held[at] if at < len(held) else 'missing'}, the rule gives "
                     f"{objects[at][0] if at < len(objects) else 'none'}")
        MUSL_OBJECTS[path] = objects
    return MUSL_OBJECTS[path][place][1]


# An import library's member, made by dlltool from a module-definition
# file: its symbols name the library as mingw-w64's build made it,
# _head_FOLDER_libNAME_a (FOLDER lib32, lib64, libarm32 or libarm64).
IMPORT_LIBRARY = re.compile(rb"_(lib(?:32|64|arm32|arm64))_lib(\w+?)_a(?:_iname)?\0")


def mingw_source(tree, _path, _place, data):
    """The module-definition file an import library's member was made
    from, as mingw-w64-crt's Makefile.am finds it: FOLDER/NAME.def, else
    lib-common/NAME.def, each perhaps as the NAME.def.in it is made from
    (a NAME_def library is the import part of NAME's)."""
    m = IMPORT_LIBRARY.search(data)
    if not m:
        return None
    folder, name = m.group(1).decode(), re.sub(r"_def$", "", m.group(2).decode())
    for candidate in (f"{folder}/{name}.def", f"{folder}/{name}.def.in",
                      f"lib-common/{name}.def", f"lib-common/{name}.def.in"):
        if f"mingw-w64-crt/{candidate}" in tree.files:
            return f"mingw-w64-crt/{candidate}"
    return None


# The build rules by which an object whose debug information names no
# source is traced to one (LIBRARIES' trace): (source tree, archive path,
# place among its members or None, the object's bytes) -> a file of the
# tree, or None.
TRACERS = {"musl": musl_source, "mingw-w64": mingw_source}


def head_says(tree, source, sentence):
    """Whether the head of a source file (its first comment) says sentence,
    however its lines are broken and marked (*, ;, #)."""
    head = tree.read(source)[:2048].decode(errors="replace")
    return " ".join(sentence.split()) in " ".join(w for w in head.split() if w not in "*;#")


# What wasi-libc's LICENSE says of the project's own files, and the
# third-party works it holds under their own licences, by folder.
WASI_LICENCE = (r"^wasi-libc as a whole is multi-licensed under the\s+Apache License v2\.0 with "
                r"LLVM Exceptions, the Apache License v2\.0, and\s+the MIT License\..*?"
                r"for details\.$")
WASI_THIRD_PARTY = re.compile(r"^(\S+/)\s+- ", re.M)
APACHE = "https://www.apache.org/licenses/LICENSE-2.0"
LLVM_EXCEPTION = r"^-+ LLVM Exceptions to the Apache 2\.0 License -+$.*"


def wasi_libc_stated(tree, source, paragraph, _texts):
    """wasi-libc's own files. Debian's copyright file gives every file that
    no other paragraph names its Files: * licence, CC0-1.0: dlmalloc's. The
    source's LICENSE says that wasi-libc as a whole is multi-licensed,
    Apache-2.0 WITH LLVM-exception OR Apache-2.0 OR MIT, but for the folders
    of the third-party works it lists (dlmalloc/ CC0, cloudlibc's BSD-2-Clause,
    musl's MIT), which Debian's paragraphs give (its changes to those it
    offers under their own licences too). They are reconciled so: a
    file that only Files: * covers, outside those folders, is wasi-libc's
    own, under LICENSE's licence, with Files: *'s copyright lines; every
    other file keeps its paragraph. The text that goes with it is LICENSE's
    statement, the MIT licence's text and the LLVM exception's (which lets
    the compiled code go without the Apache licence's conditions), with
    where the Apache licence's is."""
    if paragraph["patterns"] != ["*"]:
        return None
    licence = tree.read("LICENSE").decode()
    statement = re.search(WASI_LICENCE, licence, re.M | re.S)
    folders = WASI_THIRD_PARTY.findall(licence)
    exception = re.search(LLVM_EXCEPTION, tree.read("LICENSE-APACHE-LLVM").decode(), re.M | re.S)
    if not statement or not folders or not exception:
        sys.exit("notices.py: wasi-libc's LICENSE (or LICENSE-APACHE-LLVM) no longer says what "
                 "packaging/notices.py reads in it (wasi_libc_stated): read it again")
    if any(source.startswith(folder) for folder in folders):
        return None
    text = "\n\n".join([statement.group(0), "LICENSE-MIT:",
                         tree.read("LICENSE-MIT").decode().strip("\n"),
                         exception.group(0).strip("\n"),
                         refers_text({"Apache-2.0": APACHE})])
    return {"licence": WASI_OWN, "copyright": paragraph["copyright"], "text": text,
            "origin": "the LICENSE of wasi-libc's source"}


MINGW_PUBLIC_DOMAIN = "This file has no copyright assigned and is placed in the Public Domain."


def mingw_stated(tree, source, paragraph, texts):
    """MinGW-w64's files that Debian's copyright file gives only its Files: *
    licence (ZPL-2.1) while their head says they are in the public domain,
    in the words of the copyright file's own licence public-domain, which
    it gives other such files (mingw-w64-crt/crt/*): under that licence,
    with no copyright line (the file says none is assigned)."""
    if paragraph["patterns"] != ["*"] or not head_says(tree, source, MINGW_PUBLIC_DOMAIN):
        return None
    text = texts.get("public-domain")
    if text is None or " ".join(text.split()) != MINGW_PUBLIC_DOMAIN:
        sys.exit("notices.py: MinGW-w64's copyright file no longer gives the licence "
                 f"public-domain as {MINGW_PUBLIC_DOMAIN!r}: read it again (mingw_stated)")
    return {"licence": spdx_of("public-domain", "mingw-w64"), "copyright": [], "text": text}


# The rules by which a library's own files state a licence other than its
# copyright file gives them (LIBRARIES' stated): (source tree, file, the
# Files paragraph that matches it, the copyright file's licence texts by
# name) -> None, or the file's "licence" (an SPDX expression), "copyright"
# lines, the licence's "text", and where that text is from ("origin"),
# where not the copyright file.
STATED = {"wasi-libc": wasi_libc_stated, "mingw-w64": mingw_stated}


def quoted(library, pattern):
    """A passage of the library's copyright file, which must hold it."""
    text = pathlib.Path(library["copyright_file"]).read_text()
    m = re.search(pattern, text, re.M | re.S)
    if not m:
        sys.exit(f"notices.py: {library['copyright_file']} no longer says what LIBRARIES "
                 f"reads in it for {library['package']} (/{pattern}/): read it again")
    return m.group(0).strip("\n")


def refers_text(refers):
    """Where the full texts of licences a text refers to are: {the name of
    one in /usr/share/common-licenses: its address elsewhere}."""
    return "\n\n".join(fill(f"The full text of the licence it refers to is in "
                            f"{COMMON_LICENSES / name} on Debian systems, and at {address}.")
                       for name, address in refers.items())


def whole_licence_text(library):
    """The text of the licence a whole library is under: its copyright
    file's (text), then where the texts it refers to are, and those it
    carries whole."""
    out = [quoted(library, library["text"])] if library.get("text") else []
    if library.get("refers"):
        out.append(refers_text(library["refers"]))
    out += [(COMMON_LICENSES / name).read_text().rstrip("\n")
            for name in library.get("texts", [])]
    return "\n\n".join(out)


def recorded_licences(library, used):
    """libgcc's objects, traced by LIBGCC_RECORD: each with its source file,
    and that file's copyright line and licence; and the texts of those
    licences (the runtime exception's as GCC's copyright file gives it)."""
    version = upstream(library["version"])
    record = LIBGCC_RECORD.get(library["package"], {})
    if version != LIBGCC_VERSION:
        sys.exit(f"notices.py: the programs link {library['package']} {library['version']}; "
                 f"LIBGCC_RECORD records libgcc {LIBGCC_VERSION}'s objects: read the source "
                 f"of each in gcc {version}'s and record it again")
    rows, texts = [], {}
    for path in library["files"]:
        for name, data, _ in linked(path, used[path]):
            source = record.get(os.path.basename(name))
            if source is None:
                sys.exit(f"notices.py: the programs link {name}, which LIBGCC_RECORD does not "
                         f"record for {library['package']}: find the file of gcc "
                         f"{LIBGCC_VERSION}'s source that libgcc's build compiles it from, and "
                         "record it with the copyright line and licence its head states")
            named = object_sources(data)
            if any(os.path.basename(n) != os.path.basename(source) for n in named):
                sys.exit(f"notices.py: {name} names its source {', '.join(named)}; "
                         f"LIBGCC_RECORD records {source}")
            line, licence = LIBGCC_SOURCES[source]
            rows.append({"object": name, "sources": [source], "licence": licence,
                         "copyright": [line], "basis": "the record of libgcc's objects"})
            if licence in texts:
                continue
            if licence == GCC_RUNTIME:
                texts[licence] = whole_licence_text(library)
            else:
                text, origin, refers = LIBGCC_TEXTS[licence]
                texts[licence] = text + "\n\n" + refers_text(refers)
                library.setdefault("text_origins", {})[licence] = origin
    return rows, texts


def object_licences(library, used, cache):
    """Each object the programs took from the library's files, traced to
    its source file, with its licence and copyright lines (LIBRARIES says
    how, and the module's docstring). Returns the objects and, by SPDX
    identifier, the texts of their licences; a library under one licence
    gets its "statement", the passages of its copyright file that say so."""
    rows, texts = [], {}
    if library.get("whole"):
        passages = [quoted(library, p) for p in library["whole"]]
        texts[library["declared"]] = whole_licence_text(library)
        for path in library["files"]:
            for name, data, _ in linked(path, used[path]):
                rows.append({"object": name, "sources": object_sources(data),
                             "licence": library["declared"], "copyright": [],
                             "basis": "the whole library"})
        library["statement"] = passages
        return rows, texts
    if library.get("record"):
        return recorded_licences(library, used)
    parsed = dep5(pathlib.Path(library["copyright_file"]).read_text())
    if parsed is None:
        sys.exit(f"notices.py: {library['copyright_file']} is not in Debian's machine-readable "
                 f"format, so the objects of {library['package']} cannot be looked up in it")
    copies = library.get("copies", {})
    tree = SourceTree(fetched(library["source"], library["source_version"], cache), copies)
    for path in library["files"]:
        for name, data, place in linked(path, used[path]):
            recorded = object_sources(data)
            sources = [tree.path_of(s) for s in recorded]
            if not recorded:
                sources = [TRACERS[library["trace"]](tree, path, place, data)]
            if None in sources:
                sys.exit(f"notices.py: the source of {name} is not found in Debian's source "
                         f"package {library['source']} {library['source_version']}"
                         + (f" (it names {', '.join(recorded)})" if recorded else ""))
            sources = [copies.get(s, s) for s in sources]
            licences, lines = [], []
            for source in sources:
                paragraph = paragraph_of(parsed[0], source)
                if paragraph is None:
                    sys.exit(f"notices.py: no Files paragraph of {library['copyright_file']} "
                             f"matches {source}, the source of {name}")
                own = STATED[library["stated"][0]](tree, source, paragraph, parsed[1]) \
                    if library.get("stated") else None
                if own:
                    licences.append(own["licence"])
                    lines += own["copyright"]
                    texts.setdefault(own["licence"], own["text"])
                    if own.get("origin"):
                        library.setdefault("text_origins", {})[own["licence"]] = own["origin"]
                    continue
                spdx = spdx_of(paragraph["licence"], library["source"])
                licences.append(spdx)
                lines += paragraph["copyright"]
                names = re.split(r"\s+and\s+", paragraph["licence"])
                for part, ref in zip(names, parts(spdx)):
                    text = paragraph["text"] if len(names) == 1 and paragraph["text"] else \
                        parsed[1].get(part)
                    if text is None:
                        sys.exit(f"notices.py: {library['copyright_file']} gives no text of "
                                 f"the licence {part} of {source}")
                    texts.setdefault(ref, text)
            rows.append({"object": name, "sources": sources,
                         "licence": conjunction(sorted(set(licences))),
                         "copyright": list(dict.fromkeys(lines)), "basis": "source"})
    return rows, texts


def query(package, fmt):
    return subprocess.run(["dpkg-query", "-W", "-f", fmt, package], capture_output=True,
                          text=True, check=True).stdout


def owner(path):
    """The Debian package (name:arch as dpkg names it) that installed path."""
    for candidate in dict.fromkeys([os.path.realpath(path), path]):
        run = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True,
                             check=False)
        for line in run.stdout.splitlines():
            if not line.startswith("diversion by") and line.endswith(": " + candidate):
                return line[:-len(": " + candidate)].split(", ")[0]
    return None


def upstream(version):
    """A Debian version without its epoch and Debian revision."""
    version = version.split(":", 1)[-1]
    return version.rsplit("-", 1)[0] if "-" in version else version


def describe(package):
    """What dpkg-query knows of an installed package."""
    fields = query(package, "${binary:Package}\t${Package}\t${Architecture}\t${Version}\t"
                            "${source:Package}\t${source:Version}").split("\t")
    return dict(zip(("id", "package", "architecture", "version", "source", "source_version"),
                    fields))


def copyright_file(package):
    """The copyright file of a package, which Debian keeps in its doc folder
    (a link to another package's folder, for some)."""
    path = pathlib.Path("/usr/share/doc") / package / "copyright"
    if path.is_file():
        return path.resolve()
    sys.exit(f"notices.py: Debian package {package} has no {path}")


def parts(expression):
    """The licences an SPDX expression joins with AND: each a licence, one
    WITH an exception, or a disjunction (OR, without its parentheses)."""
    return [re.sub(r"^\((.*)\)$", r"\1", part) for part in expression.split(" AND ")]


def conjunction(expressions):
    """expressions joined with AND (WITH binds more tightly; a disjunction
    joined to others is put in parentheses)."""
    expressions = list(dict.fromkeys(expressions))
    return " AND ".join(f"({e})" if " OR " in e and len(expressions) > 1 else e
                        for e in expressions)


def gather(programs, tools, build, cache, reader=used_objects):
    libraries = {}
    holds = {}
    unknown = []
    objects = {}
    for name, _, map_path in programs:
        holds[name] = []
        used = reader(pathlib.Path(map_path).read_text(errors="replace"), build)
        for path, members in used.items():
            objects.setdefault(path, set()).update(members)
        for path in sorted(used):
            package = owner(path)
            if package is None:
                sys.exit(f"notices.py: {name} embeds {path}, which no Debian package installed")
            if package not in libraries:
                info = describe(package)
                row = library_row(info["package"])
                if row is None:
                    unknown.append(f"{info['package']} ({path}, in {name})")
                    row = {}
                libraries[package] = dict(info, **row, files=[],
                                          upstream_version=upstream(info["version"]),
                                          copyright_file=str(copyright_file(info["package"])))
            library = libraries[package]
            if path not in library["files"]:
                library["files"].append(path)
            if package not in holds[name]:
                holds[name].append(package)
    if unknown:
        sys.exit("notices.py: the programs embed code of Debian packages that "
                 "packaging/notices.py's LIBRARIES does not describe: " + ", ".join(unknown)
                 + ". Add each with its licence.")
    for library in libraries.values():
        library["files"].sort()
        library["programs"] = [n for n, _, _ in programs if library["id"] in holds[n]]
        library["declared"] = library.pop("spdx")
        library["objects"], library["licence_texts"] = object_licences(library, objects, cache)
        library["spdx"] = conjunction(sorted({part for o in library["objects"]
                                              for part in parts(o["licence"])}))
    toolchain = {}
    for path in tools:
        package = owner(path)
        if package is None:
            sys.exit(f"notices.py: no Debian package installed the tool {path}")
        toolchain[package] = describe(package)
    return dict(sorted(libraries.items())), holds, dict(sorted(toolchain.items()))


def fill(text):
    return textwrap.fill(text, 72, break_on_hyphens=False, break_long_words=False)


def heading(number, library):
    return (f"{number}. {library['name']} {library['upstream_version']}: {library['spdx']}; "
            f"in {', '.join(library['programs'])}")


def wrapped(label, items):
    """label and items, wrapped at 72 columns under the first item."""
    return textwrap.wrap(f"{label} " + " ".join(items), 72,
                         subsequent_indent=" " * (len(label) + 1), break_on_hyphens=False,
                         break_long_words=False)


def source_groups(library):
    """The library's source files, grouped by their copyright lines and
    licence: [(files, copyright lines, licence)], MIT's files last."""
    groups = {}
    for o in library["objects"]:
        key = (tuple(o["copyright"]), o["licence"])
        groups.setdefault(key, set()).update(o["sources"])
    return sorted(((sorted(files), list(c), licence) for (c, licence), files in groups.items()),
                  key=lambda g: (len(g[0]), g[0]))


def notices_text(version, programs, libraries, vendored=()):
    names = ", ".join(n for n, _, _ in programs)
    out = [f"numprompt {version}: the code of others in its programs", "",
           fill(f"The programs of this package ({names}) are linked statically. "
                         "Beside numprompt's own code (under the MIT licence, in LICENSE), "
                         "each holds the parts it uses of the libraries below, as Debian's "
                         "packages provided them at the build. For each library: the Debian "
                         "package it came from and its licence, then the source file of each "
                         "object the programs hold, with its copyright lines and licence as "
                         "the package's copyright file gives them, or as the file states them "
                         "where that differs. The text of each licence follows, once, at the "
                         "end."), ""]
    if not libraries:
        out += ["They hold no code of others.", ""]
    for number, library in enumerate(libraries.values(), 1):
        out.append("  " + heading(number, library))
    for package in vendored:
        out.append(f"  Beside them, in the web page: {package['name']} {package['version']}: "
                   f"{package['licence']}")
    texts = {}
    for number, library in enumerate(libraries.values(), 1):
        out += ["", RULE, heading(number, library), "",
                f"Debian package: {library['package']} {library['version']} "
                f"({library['architecture']})",
                f"Debian source package: {library['source']} {library['source_version']}",
                f"Licence: {library['spdx']}"]
        out += wrapped("Linked from:", library["files"])
        if library.get("statement"):
            out += [""] + wrapped("Objects linked:", [
                os.path.basename(o["object"]) + (f" ({', '.join(o['sources'])})"
                                                 if o["sources"] else "")
                for o in library["objects"]])
            out += ["", fill(
                f"The copyright file of {library['package']} ({library['copyright_file']}) "
                f"gives the whole of {library['name']} the licence {library['spdx']}; it "
                "says:"), ""]
            out += ["\n\n".join(library["statement"])]
        else:
            if library.get("record"):
                out += ["", fill(
                    f"The source files of the objects linked, in gcc {LIBGCC_VERSION}'s source "
                    f"(Debian's gcc-12-source, from which {library['source']} "
                    f"{library['source_version']} builds it), with the copyright line and "
                    "licence each file states:")]
            else:
                out += ["", fill(
                    f"The source files of the objects linked, in Debian's source package "
                    f"{library['source']} {library['source_version']}, as "
                    f"{library['copyright_file']} gives their copyright and licence"
                    + (f", {library['stated'][1]}" if library.get("stated") else "") + ":")]
            for files, lines, licence in source_groups(library):
                out += [""] + wrapped("Files:", files)
                out += [f"Copyright: {lines[0]}" if lines else "Copyright: (none stated)"]
                out += [" " * 11 + line for line in lines[1:]]
                out.append(f"License: {licence}")
        if library["keep_source"]:
            out += ["", fill(
                "Its licence entitles you to its source and to the means of linking the "
                "programs again with a changed version of it. Its source is Debian's source "
                f"package {library['source']} {library['source_version']}, from the Debian "
                "archive or, by name and version, from https://snapshot.debian.org/. "
                f"numprompt's own source is numprompt-{version}.tar.gz, released beside this "
                "package; its README says how to build the programs from it, linked with "
                "the library as installed on the building machine.")]
        origins = library.get("text_origins", {})
        for spdx, text in library["licence_texts"].items():
            texts.setdefault(spdx, (origins.get(spdx, f"the copyright file of {library['name']}"),
                                    text))
    if vendored:
        out += ["", RULE, "Beside the programs: the web page's code of others", ""]
        out += [fill(
            "The web page that runs the programs' modules (index.html) uses these "
            "packages of the npm registry, each in its folder with the texts of its "
            "licence.")]
        for package in vendored:
            licences = [f"vendor/{package['folder']}/{f}" for f in package["files"]
                        if re.match(r"(LICEN[CS]E|COPYING)", f)]
            out += ["", f"{package['name']} {package['version']}, in vendor/{package['folder']}/",
                    f"License: {package['licence']}"]
            out += wrapped("Licence texts:", licences)
    if texts:
        out += ["", RULE, "The licences", RULE]
        for spdx, (origin, text) in texts.items():
            out += ["", THIN, f"{spdx} (as {origin} gives it)", THIN, "", text]
    return "\n".join(out) + "\n"


def our_licence(licence_file):
    """The project's copyright holder and the terms of its licence, from
    LICENSE: a title, the copyright line, then the licence's terms."""
    lines = pathlib.Path(licence_file).read_text().rstrip("\n").splitlines()
    at = next(i for i, l in enumerate(lines) if l.startswith("Copyright"))
    holder = re.sub(r"^Copyright (\(c\) )?", "", lines[at])
    body = lines[at + 1:]
    while body and not body[0].strip():
        body.pop(0)
    return holder, body


def fetch_all(cache):
    for key in SOURCES:
        package, version = key.split(" ")
        print(fetched(package, version, cache))
    return 0


def main():
    if sys.argv[1:2] == ["fetch"] and len(sys.argv) == 3:
        return fetch_all(sys.argv[2])
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", type=pathlib.Path, required=True)
    ap.add_argument("--version", required=True)
    ap.add_argument("--licence", required=True)
    ap.add_argument("--sources", required=True, help="where Debian's source packages are kept")
    ap.add_argument("--windows", action="store_true")
    ap.add_argument("--tool", action="append", default=[])
    ap.add_argument("--build", help="the build folder, whose files are the project's own")
    ap.add_argument("--platform", help="the platform (a preset of cmake/platforms.json), "
                    "whose row names its linker's map format")
    ap.add_argument("--vendored", type=pathlib.Path,
                    help="the record of the npm packages the package's web page carries")
    ap.add_argument("programs", nargs="+", metavar="PROGRAM=FILE=MAP")
    opt = ap.parse_args()
    programs = [tuple(p.split("=", 2)) for p in opt.programs]

    libraries, holds, toolchain = gather(programs, opt.tool, opt.build, opt.sources,
                                         map_reader(opt.platform))
    licence = conjunction(["MIT"] + [part for l in libraries.values()
                                     for part in parts(l["spdx"])])
    # The text of each LicenseRef- named, for the bill of materials: the
    # licence's, or the exception's that it names after WITH.
    texts = {}
    for l in libraries.values():
        for part in parts(l["spdx"]):
            for ref in re.findall(r"LicenseRef-[A-Za-z0-9.-]+", part):
                texts[ref] = l["licence_texts"][part] if part == ref else EXCEPTION_TEXTS[ref]
    vendored = json.loads(opt.vendored.read_text())["packages"] if opt.vendored else []
    holder, _ = our_licence(opt.licence)
    opt.out.mkdir(parents=True, exist_ok=True)
    text = notices_text(opt.version, programs, libraries, vendored)
    if opt.windows:
        # Windows' own editors show a text file's lines by CR LF.
        (opt.out / "NOTICES.txt").write_bytes(text.replace("\n", "\r\n").encode())
    else:
        (opt.out / "NOTICES").write_text(text)
    record = {"version": opt.version, "licence": licence, "copyright": holder,
              "programs": {n: {"file": f, "embeds": holds[n]} for n, f, _ in programs},
              "libraries": libraries, "toolchain": toolchain, "licence_texts": texts}
    (opt.out / "embedded.json").write_text(json.dumps(record, indent=1, sort_keys=True) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())

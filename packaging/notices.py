#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Finds what code of others each program holds, from its link map, and
writes the notices the packages carry for it.

usage: notices.py --out DIR --version V --licence LICENSE --contact C
                  [--build DIR] [--platform PRESET] [--tool PATH]...
                  PROGRAM=FILE=MAP...

Each MAP is the linker's map of one program (-Map), and FILE the program's
installed name. What the linker took from an archive (the GNU linker's
"Archive member included" list) or loaded as an object, from an absolute
path outside the build folder (--build), is code of others that the
program embeds; a shared library is not. Where the platform's row
(--platform) says its linker is lld (link_map), the map is lld's: each
object or archive member that gave the program a section counts. Each such path is traced to the Debian package that
installed it (dpkg -S, after following links), whose version, source
package and copyright file come from dpkg-query. LIBRARIES below says what
to call each package's code and the licence it declares; a package that
is not in it stops the build, naming it.

Each object linked has its licence: the object names its source file (its
debug information holds the compilation unit's path), and where the
package's copyright file is machine-readable, the Files paragraph that
matches the path gives it. An object that names no source, or a package
whose copyright file is in another format, has the declared licence. A
library's licence is the conjunction of its objects' (object_licences).

Written into DIR:
  NOTICES         for each embedded library: where it came from, its
                  licence and which source files are under which, the
                  copyright file of its Debian package as Debian ships it,
                  and the licence texts that file refers to (each file and
                  text once)
  copyright       the Debian package's copyright file, machine-readable
  deb-control     the control fields Static-Built-Using and Built-Using
  rpm.json        the RPM package's License and Provides: bundled(...)
  embedded.json   all of it, for the package test and the release's
                  bill of materials
--tool names the compiler and linker of the build; their packages are
recorded in embedded.json for the release's toolchain record.
"""

import argparse
import json
import os
import pathlib
import re
import subprocess
import sys
import textwrap

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "cmake"))
import platforms  # noqa: E402  (cmake/platforms.py: the table of platforms)

# The Debian packages whose code a program may embed, by package name
# (without architecture): the library's own name, its declared licence (an
# SPDX expression), whether that licence needs the source kept available (then
# the .deb names the source in Built-Using, and the notices say where it
# is), its main copyright line for the .deb's copyright file, and the
# licence texts in /usr/share/common-licenses that the package's copyright
# file refers to, carried along since other systems have no such folder.
#
# Built-Using only where the source must be kept: the LGPL (a program
# linked with the library must come with the means to relink it, so its
# source stays available). The GCC runtime exception lets code compiled
# with GCC and linked with its runtime go under any terms, so libgcc and
# libstdc++ need only their notices kept; so do the MIT and ZPL-2.1
# licences.
LGPL = {"spdx": "LGPL-2.1-or-later", "keep_source": True, "texts": ["LGPL-2.1"]}
GCC = {"spdx": "GPL-3.0-or-later WITH GCC-exception-3.1", "keep_source": False,
       "texts": ["GPL-3"], "copyright": "Free Software Foundation, Inc."}
LIBRARIES = {
    "libc6-dev": dict(LGPL, name="glibc", copyright="Free Software Foundation, Inc."),
    "musl-dev": {"name": "musl", "spdx": "MIT", "keep_source": False, "texts": [],
                 "copyright": "2005-2020 Rich Felker, et al."},
    "libgcc-12-dev": dict(GCC, name="libgcc"),
    "libstdc++-12-dev": dict(GCC, name="libstdc++"),
    "gcc-mingw-w64-CPU-posix": dict(GCC, name="libgcc"),
    "g++-mingw-w64-CPU-posix": dict(GCC, name="libstdc++"),
    "mingw-w64-CPU-dev": {"name": "mingw-w64", "spdx": "ZPL-2.1", "keep_source": False,
                          "texts": [], "copyright": "2009, 2010 by the mingw-w64 project"},
    # WASI's C library: code of its own (CC0-1.0, its copyright file's
    # Files: *) beside musl's (MIT) and cloudlibc's (BSD-2-Clause), which
    # the objects' source paths tell apart.
    "wasi-libc": {"name": "wasi-libc", "spdx": "CC0-1.0",
                  "keep_source": False, "texts": ["CC0-1.0", "Apache-2.0"],
                  "copyright": "2018-2020 Dan Gohman, wasi-libc contributors; "
                               "2005-2019 Rich Felker, et al."},
}
# Debian's cross packages hold the native package's library for another
# architecture (libgcc-12-dev-ARCH-cross), and its MinGW-w64 packages name
# the processor of their Windows platform as its triplet does, with "-" for
# "_" (mingw-w64-CPU-dev): each is described by one row.
SAME_LIBRARY = [(re.compile(r"-[a-z0-9]+-cross$"), "")] + [
    (re.compile("mingw-w64-" + re.escape(row["triplet"].split("-")[0].replace("_", "-")) + "-"),
     "mingw-w64-CPU-")
    for row in platforms.platforms() if row["system"] == "windows"]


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
    {absolute path of an archive or object: the names of the archive's
    members it took (empty for an object loaded whole)}."""
    objects = {}
    in_members = False
    for line in map_text.splitlines():
        if line.startswith("Archive member included"):
            in_members = True
            continue
        if in_members and re.match(r"[A-Z]", line):
            in_members = False
        if in_members:
            m = re.match(r"(/\S+?)\(([^()]+)\)(\s|$)", line)
            if m:
                objects.setdefault(os.path.normpath(m.group(1)), set()).add(m.group(2))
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
LLD_INPUT = re.compile(r"^\s*\S+\s+\S+\s+\S+\s+(/.+?)(?:\(([^()]+)\))?:\(")


def lld_used_objects(map_text, build=None):
    """used_objects, from lld's map: every object or archive member outside
    the build folder that gave the program a section."""
    objects = {}
    for line in map_text.splitlines():
        m = LLD_INPUT.match(line)
        if m:
            members = objects.setdefault(os.path.normpath(m.group(1)), set())
            if m.group(2):
                members.add(m.group(2))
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
    """(name, bytes) of each member of a GNU or BSD-style ar archive."""
    data = pathlib.Path(path).read_bytes()
    if not data.startswith(b"!<arch>\n"):
        return
    at, names = 8, b""
    while at + 60 <= len(data):
        header = data[at:at + 60]
        size = int(header[48:58])
        name = header[:16].decode(errors="replace").rstrip()
        body = data[at + 60:at + 60 + size]
        if name == "//":
            names = body
        elif re.fullmatch(r"/\d+", name):
            start = int(name[1:])
            name = names[start:names.index(b"\n", start)].decode(errors="replace").rstrip("/")
        else:
            name = name.rstrip("/")
        if name not in ("", "//", "/SYM64"):
            yield name, body
        at += 60 + size + (size & 1)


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


def sources_of(path, members):
    """{object name: its source paths} for what a link took from path."""
    if not members:
        return {os.path.basename(path): object_sources(pathlib.Path(path).read_bytes())}
    found = {}
    for name, body in archive_members(path):
        if name in members:
            found.setdefault(name, [])
            found[name] = sorted(set(found[name]) | set(object_sources(body)))
    return found


def dep5(text):
    """A copyright file in Debian's machine-readable format, read: its Files
    paragraphs as (patterns, licence name), in order, and the text of each
    licence that a paragraph gives; None for a file in another format."""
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
        body = "\n".join("" if l.strip() == "." else l for l in body).strip("\n")
        if "Files" in fields:
            files.append((" ".join(fields["Files"]).split(), name))
        if body:
            texts.setdefault(name, body)
    return files, texts


def dep5_pattern(pattern):
    """A Files pattern as a regular expression: * is any characters, / too;
    ? one character."""
    return "".join(".*" if c == "*" else "." if c == "?" else re.escape(c) for c in pattern)


def licence_of(files, source):
    """The licence name the last matching Files paragraph gives source, or
    any of its tails (a path recorded under a build folder); None when only
    the catch-all * matches."""
    parts = source.split("/")
    for start in range(len(parts)):
        tail = "/".join(parts[start:])
        found = None
        for patterns, name in files:
            if any(p != "*" and re.fullmatch(dep5_pattern(p), tail) for p in patterns):
                found = name
        if found:
            return found
    return None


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


def object_licences(library, objects):
    """Each object the programs took from the library's files, with its
    source path and licence: from the library's machine-readable copyright
    file where the object names its source, else the licence the library
    declares (LIBRARIES). Returns the objects and, by SPDX identifier, the
    texts the copyright file gives of their licences."""
    text = pathlib.Path(library["copyright_file"]).read_text()
    parsed = dep5(text)
    rows, refs = [], {}
    for path in library["files"]:
        for name, sources in sorted(sources_of(path, objects[path]).items()):
            licences = set()
            for source in sources if parsed else []:
                found = licence_of(parsed[0], source)
                if found:
                    spdx = spdx_of(found, library["source"])
                    licences.add(spdx)
                    for part, ref in zip(re.split(r"\s+and\s+", found), spdx.split(" AND ")):
                        if part in parsed[1]:
                            refs.setdefault(ref, parsed[1][part])
            rows.append({"object": f"{path}({name})" if objects[path] else path,
                         "sources": sources,
                         "licence": conjunction(sorted(licences)) or library["declared"]})
    return rows, refs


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


def dep5_licence(spdx):
    """An SPDX expression in the short names of Debian's copyright format:
    GPL-3+, LGPL-2.1+, GPL-3+ with GCC-3.1 exception, Expat (SPDX's MIT is
    the Expat text); AND as "and". A LicenseRef- keeps its name."""
    def one(name):
        if name == "MIT":
            return "Expat"
        if name.startswith("LicenseRef-"):
            return name
        text = re.sub(r"(GPL-\d)\.0\b", r"\1", name)
        text = re.sub(r"-or-later\b", "+", text)
        text = re.sub(r"-only\b", "", text)
        return re.sub(r" WITH (\S+)", lambda m: f" with {m.group(1).replace('-exception', '')} "
                      "exception", text)
    return " and ".join(one(n) for n in spdx.split(" AND "))


def conjunction(expressions):
    """expressions joined with AND (WITH binds more tightly)."""
    return " AND ".join(dict.fromkeys(expressions))


def gather(programs, tools, build, reader=used_objects):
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
        library["objects"], library["licence_texts"] = object_licences(library, objects)
        library["spdx"] = conjunction(sorted({o["licence"] for o in library["objects"]}))
    toolchain = {}
    for path in tools:
        package = owner(path)
        if package is None:
            sys.exit(f"notices.py: no Debian package installed the tool {path}")
        toolchain[package] = describe(package)
    return dict(sorted(libraries.items())), holds, dict(sorted(toolchain.items()))


def heading(number, library):
    return (f"{number}. {library['name']} {library['upstream_version']}: {library['spdx']}; "
            f"in {', '.join(library['programs'])}")


def notices_text(version, programs, libraries):
    names = ", ".join(n for n, _, _ in programs)
    out = [f"numprompt {version}: the code of others in its programs", "",
           textwrap.fill(f"The programs of this package ({names}) are linked statically. "
                         "Beside numprompt's own code (under the MIT licence, in LICENSE), "
                         "each holds the parts it uses of the libraries below, as Debian's "
                         "packages provided them at the build. For each library: the Debian "
                         "package it came from, its licence, the copyright file of that "
                         "package as Debian ships it, and the licence texts that file refers "
                         "to.", 72), ""]
    if not libraries:
        out += ["They hold no code of others.", ""]
    for number, library in enumerate(libraries.values(), 1):
        out.append("  " + heading(number, library))
    shown = {}
    for number, library in enumerate(libraries.values(), 1):
        out += ["", RULE, heading(number, library), "",
                f"Debian package: {library['package']} {library['version']} "
                f"({library['architecture']})",
                f"Debian source package: {library['source']} {library['source_version']}",
                f"Licence: {library['spdx']}",
                "Linked from: " + ", ".join(library["files"])]
        by_licence = {}
        for o in library["objects"]:
            by_licence.setdefault(o["licence"], []).append(o)
        if len(by_licence) > 1 or any(o["sources"] for o in library["objects"]):
            out += ["", "Licence of each part, by the source file each object names "
                    "(the package's copyright file gives it):"]
            for licence, group in sorted(by_licence.items()):
                sources = sorted({s for o in group for s in o["sources"]})
                named = ", ".join(sources) if sources else \
                    f"{len(group)} object(s) that name no source file (the package's licence)"
                out += textwrap.wrap(f"{licence}: {named}", 72, initial_indent="  ",
                                     subsequent_indent="    ", break_on_hyphens=False)
        if library["keep_source"]:
            out += ["", textwrap.fill(
                "Its licence entitles you to its source and to the means of linking the "
                "programs again with a changed version of it. Its source is Debian's source "
                f"package {library['source']} {library['source_version']}, from the Debian "
                "archive or, by name and version, from https://snapshot.debian.org/. "
                f"numprompt's own source is numprompt-{version}.tar.gz, released beside this "
                "package; its README says how to build the programs from it, linked with "
                "the library as installed on the building machine.", 72)]
        # Each copyright file and licence text once: a later library that
        # shares one refers to where it is.
        for title, path in ([(f"The copyright file of {library['package']}",
                              library["copyright_file"])]
                            + [(f"{COMMON_LICENSES / text}, which that file refers to",
                                str(COMMON_LICENSES / text)) for text in library["texts"]]):
            if path in shown:
                out += ["", f"{title}: {path}, as in {shown[path]} above."]
                continue
            shown[path] = f"{number}."
            out += ["", THIN, f"{title} ({path}):", THIN, ""]
            out.append(pathlib.Path(path).read_text().rstrip("\n"))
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


def copyright_text(holder, body, contact, programs, libraries):
    """The .deb's copyright file in Debian's machine-readable format: the
    header with the licence of the package as a whole (the programs hold
    parts of the libraries), the project's source files, then a paragraph
    for each licence named."""
    cont = lambda lines: "\n".join(" " + (l if l.strip() else ".") for l in lines)
    names = {"Expat": body}
    for l in libraries.values():
        for spdx in l["spdx"].split(" AND "):
            text = l["licence_texts"].get(spdx)
            if text is None and l["texts"] and spdx == l["declared"]:
                text = ["On Debian systems the full text of this licence is in"] + [
                    f"/usr/share/common-licenses/{t}." for t in l["texts"]]
            elif text is None:
                text = [f"The copyright file of {l['package']} states the terms in full; "
                        "it is in", "/usr/share/doc/numprompt/NOTICES."]
            else:
                text = text.splitlines()
            names.setdefault(dep5_licence(spdx), text)
    out = ["Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
           "Upstream-Name: numprompt",
           f"Upstream-Contact: {contact}",
           "License: " + " and ".join(names)]
    if libraries:
        files = ", ".join(f"usr/bin/{file}" for _, file, _ in programs)
        out += [f"Comment: The programs ({files}) are linked statically: each",
                " holds numprompt's code and the parts it uses of:"]
        for l in libraries.values():
            out.append(f" {l['name']} {l['upstream_version']} (Debian package {l['package']} "
                       f"{l['version']}, source {l['source']} {l['source_version']}), "
                       f"{dep5_licence(l['spdx'])}, in {', '.join(l['programs'])}.")
        out += [" The copyright file of each library's Debian package, and the licence",
                " texts it refers to, are in /usr/share/doc/numprompt/NOTICES."]
        copyrights = list(dict.fromkeys(l["copyright"] for l in libraries.values()))
        out.append(" Their copyright holders: " + "; ".join(copyrights).rstrip(".") + ".")
    out += ["", "Files: *", f"Copyright: {holder}", "License: Expat"]
    for name, text in names.items():
        out += ["", f"License: {name}", cont(text)]
    return "\n".join(out) + "\n"


def control_text(libraries):
    """Static-Built-Using names the source of everything linked in;
    Built-Using, the sources that the licence needs kept."""
    def sources(items):
        return ", ".join(sorted({f"{l['source']} (= {l['source_version']})" for l in items}))
    out = []
    if libraries:
        out.append(f"Static-Built-Using: {sources(libraries.values())}")
    kept = [l for l in libraries.values() if l["keep_source"]]
    if kept:
        out.append(f"Built-Using: {sources(kept)}")
    return "".join(line + "\n" for line in out)


def rpm_text(licence, libraries):
    provides = ", ".join(sorted({f"bundled({l['name']}) = {l['upstream_version']}"
                                 for l in libraries.values()}))
    return json.dumps({"licence": licence, "provides": provides}, indent=1) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", type=pathlib.Path, required=True)
    ap.add_argument("--version", required=True)
    ap.add_argument("--licence", required=True)
    ap.add_argument("--contact", required=True)
    ap.add_argument("--tool", action="append", default=[])
    ap.add_argument("--build", help="the build folder, whose files are the project's own")
    ap.add_argument("--platform", help="the platform (a preset of cmake/platforms.json), "
                    "whose row names its linker's map format")
    ap.add_argument("programs", nargs="+", metavar="PROGRAM=FILE=MAP")
    opt = ap.parse_args()
    programs = [tuple(p.split("=", 2)) for p in opt.programs]

    libraries, holds, toolchain = gather(programs, opt.tool, opt.build,
                                         map_reader(opt.platform))
    licence = conjunction(["MIT"] + [part for l in libraries.values()
                                     for part in l["spdx"].split(" AND ")])
    texts = {ref: text for l in libraries.values() for ref, text in l["licence_texts"].items()
             if ref.startswith("LicenseRef-")}
    holder, body = our_licence(opt.licence)
    opt.out.mkdir(parents=True, exist_ok=True)
    (opt.out / "NOTICES").write_text(notices_text(opt.version, programs, libraries))
    (opt.out / "copyright").write_text(
        copyright_text(holder, body, opt.contact, programs, libraries))
    (opt.out / "deb-control").write_text(control_text(libraries))
    (opt.out / "rpm.json").write_text(rpm_text(licence, libraries))
    record = {"version": opt.version, "licence": licence, "copyright": holder,
              "programs": {n: {"file": f, "embeds": holds[n]} for n, f, _ in programs},
              "libraries": libraries, "toolchain": toolchain, "licence_texts": texts}
    (opt.out / "embedded.json").write_text(json.dumps(record, indent=1, sort_keys=True) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Unpacks each package a build made, checks what it holds, and runs the
programs from the unpacked tree.

usage: check_package.py PACKAGES --programs PROGRAMS.JSON --expect NAME...
                        [--emulator CMD]... [--runner FILE] [--platform PRESET]
                        [--hardened PRESET] [--notices DIR --sources CACHE]
                        [--lintian LINTIAN] [--rpmlint RPMLINT CONFIG] [--rpm-install]

PACKAGES is the folder the build packed into (build/PRESET/packages/): it
must hold the packages of --expect and nothing else. Each package must hold
every member once and an entry for every folder, its top folder included.

--programs is the build's list of programs (programs.json): each must be
in bin/, with its manual page (or a link to the page it shares), and
answer each row of the case table (tests/cases.txt) for its folder that
is marked @package;
--expect names each package the build must have made;
--emulator runs the programs, and with --runner the package's own FILE
(the WASI package's Node runner) runs them under it;
--platform is the platform of the build (a row of cmake/platforms.json),
whose linker's maps --notices reads;
--hardened checks the ELF headers of the Linux programs as shipped, built
for the platform PRESET (a row of cmake/platforms.json), and that none is
over 128 KiB;
--notices DIR holds the programs' link maps (packaging/notices.cmake): from
them the check finds again each Debian package whose code the programs
embed, and traces each object linked to its source file in Debian's source
package (kept in --sources CACHE, packaging/notices.py), and wants each
covered (notices_problems): in the package's NOTICES (NOTICES.txt on
Windows), and in the .deb its copyright file's stanza, licence paragraphs
and the control fields, in the .rpm its bundled() name and licence; the
objects of STATED under the licence their sources state; in the WASI
package, the npm packages its web page carries;
--lintian checks only the Debian package and requires lintian to find
nothing to say, but what the package's own overrides cover; --rpmlint
likewise checks only the RPM package and requires rpmlint, with the
project's CONFIG, to report nothing, and every licence and exception its
License names to be in CONFIG's lists (where it has a WITH, rpmlint itself
reads only the licence before the first one and its exception);
--rpm-install installs only the RPM package into an empty root folder,
verifies it, runs the programs there and removes it again (skipped, exit
status 77, where rpm cannot change root: an ordinary user where user
namespaces are not allowed, or in a chroot).
"""

import argparse
import gzip
import io
import itertools
import json
import os
import pathlib
import posixpath
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import tomllib
import zipfile

# The project's own modules are imported from the source tree: no bytecode
# is written beside them, so that a run leaves the tree as it was.
sys.dont_write_bytecode = True
from check_elf import header_problems
from run_case import decode, report, rows

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "packaging"))
import notices  # noqa: E402  (packaging/notices.py: how a link map is read)
from formats import deb  # noqa: E402  (packaging/formats/deb.py: Debian's licence names)

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "cmake"))
import platforms  # noqa: E402  (cmake/platforms.py: the table of platforms)

DOC = "share/doc/numprompt/"
RPM_NOTICES = "/usr/share/doc/numprompt/NOTICES"
# The project's changelog, which the packages' changelogs are made from.
CHANGELOG = pathlib.Path(__file__).resolve().parent.parent / "CHANGELOG.md"
# How each changelog writes a release's heading (with its version), an item
# and an item's continuation lines.
CHANGELOG_FORMS = {"markdown": (r"## (\S+) - \d{4}-\d\d-\d\d", "- ", "  "),
                   "deb": (r"numprompt \((\S+)\) .*", "  * ", "    "),
                   "rpm": (r"\* .* - (\S+)-\d+", "- ", "  ")}


class Programs:
    """The build's programs (programs.json) and what a package holds for
    them: each program's manual page as installed, NAME.SECTION.gz, with the
    title it shows (a program that shares another's page has a link to it:
    links), the pages as HTML for Windows, and what an RPM package
    installs, and nothing else (not the system's folders). And the runs
    each must answer as the case table says: the rows of its source folder
    marked @package, each as (standard input, standard output)."""

    def __init__(self, path):
        listed = json.loads(path.read_text())["programs"]
        self.names = [p["name"] for p in listed]
        marked = [row for row, marks in rows(CASES) if "@package" in marks]
        self.runs = {p["name"]: [(decode(row[3]), decode(row[5])) for row in marked
                                 if row[0] == p["source"].split("/")[0]] for p in listed}
        self.pages, self.links, self.html_pages, first = {}, {}, {}, {}
        for program in listed:
            page = posixpath.basename(program["page"])
            stem, section = page.rsplit(".", 1)
            title = f"{stem.upper()}({section})"
            installed = f"{program['name']}.{section}.gz"
            self.pages[installed] = title
            if page in first:
                self.links[installed] = first[page]
            else:
                first[page] = installed
                self.html_pages[stem + ".html"] = title
        self.rpm_files = sorted([f"/usr/bin/{p}" for p in self.names]
                                + [f"/usr/share/man/man1/{page}" for page in self.pages]
                                + ["/usr/share/doc/numprompt", "/usr/share/doc/numprompt/LICENSE",
                                   "/usr/share/doc/numprompt/README.md"])


# The case table: each program runs from every package with the rows of its
# folder marked @package.
CASES = pathlib.Path(__file__).resolve().parent / "cases.txt"
# The most a shipped Linux program may weigh (stripped, as packaged), and a
# WASI module, which a web page fetches.
MAX_SIZE = 128 * 1024
MAX_MODULE = 64 * 1024
# The most a Linux release package's NOTICES may weigh: the notices the
# programs need, not whole copyright files.
MAX_NOTICES = 32 * 1024
# What the WASI package holds beside the modules and the documents: the web
# page, its own module, the Node runner, the page's list of programs
# (written by the package step) and the vendored WASI shim with its licence.
PAGE = ["index.html", "numprompt.js", "run.mjs", "programs.json",
        "vendor/browser_wasi_shim/dist/wasi.js", "vendor/browser_wasi_shim/LICENSE-MIT",
        "vendor/browser_wasi_shim/LICENSE-APACHE"]
# Where the sandbox keeps its package database (Debian's rpm would put it
# under the caller's home folder).
RPM_DB = "/var/lib/rpm"
# What rpm says (in the C locale) when it cannot enter the root folder:
# chroot needs root, or else a user namespace of rpm's own.
RPM_NO_CHROOT = "Unable to change root directory: "


class NoPrograms:
    names, pages, html_pages = [], {}, {}


NO_PROGRAMS = NoPrograms()


def is_wasi(package):
    """Whether a package is the WASI one: its modules and web page."""
    row = platforms.archive_platform(package.name)
    return row is not None and row["system"] == "wasi"


def program_suffix(package):
    if package.name.endswith((".zip", ".msi")):
        return ".exe"
    return ".wasm" if is_wasi(package) else ""


def unpack(package, into, programs=NO_PROGRAMS):
    """Unpacks a package; returns the folder that holds its bin/ and what
    it must hold beside the programs, as paths relative to that folder
    (without programs, only what every package holds)."""
    name = package.name
    if name.endswith(".msi"):
        # What the installer puts in its folder under Program Files (which
        # msiextract names for the 32-bit one, and leaves out for the 64-bit).
        subprocess.run(["msiextract", "-C", str(into), str(package)], check=True,
                       stdout=subprocess.DEVNULL)
        (top,) = (p for p in (into / "numprompt", into / "Program Files/numprompt")
                  if p.is_dir())
        return top, ["README.md", "LICENSE", *programs.html_pages]
    if name.endswith(".zip"):
        with zipfile.ZipFile(package) as z:
            z.extractall(into)
        # zipfile drops the executable bit; a real unzip keeps it.
        for program in programs.names:
            os.chmod(into / name.removesuffix(".zip") / "bin" / (program + ".exe"), 0o755)
        return into / name.removesuffix(".zip"), ["README.md", "LICENSE", *programs.html_pages]
    man = [f"share/man/man1/{page}" for page in programs.pages]
    if name.endswith(".deb"):
        subprocess.run(["dpkg-deb", "-x", str(package), str(into)], check=True)
        return into / "usr", man + [DOC + "copyright", DOC + "changelog.gz", DOC + "README.md",
                                    "share/lintian/overrides/numprompt"]
    if name.endswith(".rpm"):
        # rpm2archive turns the payload into a .tar.gz, members ./usr/...
        with open(package, "rb") as f:
            payload = subprocess.run(["rpm2archive", "-"], stdin=f, capture_output=True,
                                     check=True).stdout
        with tarfile.open(fileobj=io.BytesIO(payload)) as t:
            t.extractall(into)
        return into / "usr", man + [DOC + "README.md", DOC + "LICENSE"]
    with tarfile.open(package) as t:
        t.extractall(into)
    if is_wasi(package):
        return (into / name.removesuffix(".tar.gz"),
                ["README.md", "LICENSE", *programs.html_pages, *(PAGE if programs.names else [])])
    return into / name.removesuffix(".tar.gz"), man + [DOC + "README.md", DOC + "LICENSE"]


# rpm reads a package's path as a pattern, with quotes and escapes (it takes
# a `'` in a folder's name out), so rpm is run in the package's folder
# and given its name alone, which the build chose.
def rpm_query(package, *query):
    return subprocess.run(["rpm", "-qp", *query, package.name], cwd=package.parent,
                          capture_output=True, text=True, check=True).stdout


def rpm_header_problems(package, embedded, programs):
    """Installs under /usr only what it lists, needs no package, is not
    relocatable, carries its licence and CHANGELOG.md's releases as its
    changelog, marks the licence and the notices as its licence files."""
    problems = []
    files = rpm_query(package, "-l").split()
    want = (sorted(programs.rpm_files + [RPM_NOTICES]) if embedded is not None
            else programs.rpm_files)
    if files != want:
        problems.append(f"holds {files}, want {want}")
    licence_files = rpm_query(package, "-L").split()
    want = [f for f in want if f.endswith(("/LICENSE", "/NOTICES"))]
    if licence_files != want:
        problems.append(f"licence files {licence_files}, want {want}")
    needs = [n for n in rpm_query(package, "--requires").splitlines() if not n.startswith("rpmlib(")]
    if needs:
        problems.append(f"requires {needs}, want nothing but rpm's own features")
    tags = rpm_query(package, "--qf", "%{LICENSE}|%{PREFIXES}|%{DESCRIPTION}")
    licence, prefixes, description = tags.split("|", 2)
    if embedded is None and licence != "MIT":
        problems.append(f"licence {licence!r}, want MIT")
    if prefixes != "(none)":
        problems.append(f"relocatable to {prefixes}")
    missing = [p for p in programs.names if p not in description]
    if missing:
        problems.append(f"description {description!r} does not name {', '.join(missing)}")
    problems += changelog_problems("the changelog", rpm_query(package, "--changelog"), "rpm")
    return problems


def changelog_releases(text, form):
    """A changelog's releases, newest first: (version, items), each item's
    lines joined by single spaces."""
    heading, item, continued = CHANGELOG_FORMS[form]
    releases = []
    for line in text.splitlines():
        found = re.fullmatch(heading, line)
        if found:
            releases.append((found.group(1), []))
        elif releases and line.startswith(item):
            releases[-1][1].append(line[len(item):].strip())
        elif releases and releases[-1][1] and line.startswith(continued):
            releases[-1][1][-1] += " " + line.strip()
    return releases


def changelog_problems(name, text, form):
    """A package's changelog says what CHANGELOG.md says: the same releases
    with the same items, word for word (a % as it is written)."""
    # (A release with no items yet has one there, as a changelog entry
    # needs one: packaging/debian-changelog.cmake says so.)
    want = [(v, items or ["No changes listed."])
            for v, items in changelog_releases(CHANGELOG.read_text(), "markdown")]
    got = changelog_releases(text, form)
    if [v for v, _ in got] != [v for v, _ in want]:
        return [f"{name} has the releases {[v for v, _ in got]}, CHANGELOG.md "
                f"{[v for v, _ in want]}"]
    for (version, items), (_, wanted) in zip(got, want):
        if items != wanted:
            differ = [(g, w) for g, w in itertools.zip_longest(items, wanted) if g != w]
            return [f"{name} says {differ[0][0]!r} in {version}, CHANGELOG.md {differ[0][1]!r}"]
    return []


def run_problems(emulator, bin_folder, programs, names, suffix=""):
    """Each program of names run from bin_folder writes exactly what its
    runs want."""
    problems = []
    for program in names:
        if not programs.runs[program]:
            problems.append(f"{program}: no row of {CASES.name} marked @package to run it with")
        for given, want in programs.runs[program]:
            if suffix == ".exe":
                # A text-mode standard output writes each line feed as CR LF.
                want = want.replace(b"\n", b"\r\n")
            exe = bin_folder / (program + suffix)
            run = subprocess.run(emulator + [str(exe)], input=given,
                                 capture_output=True, timeout=120, check=False)
            if (run.returncode, run.stdout, run.stderr) != (0, want, b""):
                problems.append(f"{exe}: given {given!r}: status {run.returncode}, "
                                f"stdout {run.stdout!r}, stderr {run.stderr!r}")
    return problems


class CannotChangeRoot(Exception):
    """rpm cannot enter the root folder here; the reason the system gave."""


def listed_problems(package, config):
    """Each licence and exception the RPM package's License names is in
    rpmlint's lists (CONFIG's ValidLicenses and ValidLicenseExceptions)."""
    settings = tomllib.loads(pathlib.Path(config).read_text())
    problems = []
    for part in notices.parts(rpm_query(package, "--qf", "%{LICENSE}")):
        for alternative in part.split(" OR "):
            licence, _, exception = alternative.partition(" WITH ")
            if licence not in settings["ValidLicenses"]:
                problems.append(f"License names {licence}, which {config}'s ValidLicenses "
                                "does not list")
            if exception and exception not in settings["ValidLicenseExceptions"]:
                problems.append(f"License names {exception}, which {config}'s "
                                "ValidLicenseExceptions does not list")
    return problems


def rpm_sandbox_problems(package, root, emulator, programs):
    """Installs the package into an empty root with its own database,
    verifies it, runs the programs there, removes it, and wants no file
    left but the database. Raises CannotChangeRoot where rpm cannot enter
    the root folder at all."""
    def rpm(*args):
        run = subprocess.run(["rpm", "--root", str(root), "--define", f"_dbpath {RPM_DB}", *args],
                             cwd=package.parent, capture_output=True, text=True, check=False,
                             env=dict(os.environ, LC_ALL="C"))
        if run.returncode != 0 and RPM_NO_CHROOT in run.stderr:
            raise CannotChangeRoot(run.stderr.split(RPM_NO_CHROOT, 1)[1].splitlines()[0])
        return [] if run.returncode == 0 else [
            f"rpm {' '.join(args)}: status {run.returncode}, {run.stdout.strip()!r} "
            f"{run.stderr.strip()!r}"]

    root.mkdir()
    # A package for another architecture installs too: its programs run
    # through the emulator.
    problems = rpm("--initdb") or rpm("-i", "--nodeps", "--ignorearch", package.name)
    if problems:
        return problems
    problems += rpm("-V", "numprompt")
    problems += run_problems(emulator, root / "usr/bin", programs, programs.names)
    problems += rpm("-e", "numprompt")
    database = root / RPM_DB.lstrip("/")
    left = sorted(str(p.relative_to(root)) for p in root.rglob("*")
                  if not p.is_dir() and database not in p.parents)
    if (root / "usr/share/doc/numprompt").exists():
        left.append("usr/share/doc/numprompt/")
    if left:
        problems.append(f"left behind once removed: {left}")
    return problems


def man_problems(top, programs):
    """Each page is gzipped and renders, with the project and its version in
    the footer; a program that shares another's page has a link to it."""
    problems = []
    man1 = top / "share/man/man1"
    for name, target in programs.links.items():
        link = man1 / name
        if not link.is_symlink() or os.readlink(link) != target:
            problems.append(f"share/man/man1/{name} is not a link to {target}")
    for page, title in programs.pages.items():
        if not (man1 / page).is_file():
            continue
        with gzip.open(man1 / page) as f:
            # The first request after the comment lines is the date.
            requests = [l for l in f.read().split(b"\n") if not l.startswith(b'.\\"')]
            if not requests[0].startswith(b".Dd "):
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
            continue
        footer = shown.stdout.rstrip().rsplit("\n", 1)[-1]
        if not re.match(r"numprompt \d+\.\d+\.\d+ ", footer):
            problems.append(f"{page}: the footer {footer!r} does not name numprompt's version")
    return problems


def html_problems(top, programs):
    """Each HTML page is a whole rendered manual page: its title, and the
    project and its version in the footer."""
    problems = []
    for page, title in programs.html_pages.items():
        if not (top / page).is_file():
            continue
        text = (top / page).read_text(encoding="utf-8")
        if f"<title>{title}</title>" not in text or not text.rstrip().endswith("</html>"):
            problems.append(f"{page}: not the rendered page {title}")
        if not re.search(r'<td class="foot-os">numprompt \d+\.\d+\.\d+</td>', text):
            problems.append(f"{page}: the footer does not name numprompt's version")
    return problems


def member_names(package):
    """The names of an archive's members (a .deb's: of its files), folders
    without their trailing slash."""
    name = package.name
    if name.endswith(".zip"):
        with zipfile.ZipFile(package) as z:
            return [n.rstrip("/") for n in z.namelist()]
    if name.endswith(".deb"):
        data = subprocess.run(["dpkg-deb", "--fsys-tarfile", str(package)],
                              capture_output=True, check=True).stdout
        with tarfile.open(fileobj=io.BytesIO(data)) as t:
            return t.getnames()
    with tarfile.open(package) as t:
        return t.getnames()


def installed_size_problems(package):
    """A .deb's Installed-Size is what dpkg counts from its data: each file
    and link in KiB rounded up (a link's size is that of the name it holds),
    and 1 KiB for each other member, folders and the top one included."""
    said = subprocess.run(["dpkg-deb", "-f", str(package), "Installed-Size"],
                          capture_output=True, text=True, check=True).stdout.strip()
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", str(package)],
                          capture_output=True, check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(data)) as t:
        counted = 0
        for m in t.getmembers():
            if m.isfile() or m.issym():
                counted += ((len(m.linkname) if m.issym() else m.size) + 1023) // 1024
            else:
                counted += 1
    return [] if said == str(counted) else [
        f"Installed-Size: {said}, where its data counts {counted} KiB"]


def member_problems(package):
    """Each member once, and an entry for each folder, the top one too. (An
    RPM package owns none of the system's folders: rpm_header_problems
    checks its list; an installer is a database, not an archive.)"""
    if package.name.endswith((".rpm", ".msi")):
        return []
    names = member_names(package)
    problems = sorted({f"{n} is in the archive twice" for n in names if names.count(n) > 1})
    present = set(names)
    missing = set()
    for name in names:
        folder = posixpath.dirname(name)
        while folder and folder not in present:
            missing.add(folder)
            folder = "" if folder == "." else posixpath.dirname(folder)
    return problems + [f"no entry for the folder {f}/" for f in sorted(missing)]


def embedded_libraries(folder, sources, platform=None):
    """What the programs linked by their maps in folder embed, found again
    from the maps (in the format of the platform's linker): {Debian package:
    what dpkg-query says of it, with "objects", each object linked from it
    traced to its source file in Debian's source package (kept in sources)
    with its licence (packaging/notices.py), and "licence_texts"}."""
    found = {}
    objects = {}
    read = notices.map_reader(platform)
    for link_map in sorted(folder.glob("*.map")):
        used = read(link_map.read_text(errors="replace"), folder.parent)
        for path, members in used.items():
            objects.setdefault(path, set()).update(members)
            package = notices.owner(path)
            if package is None:
                raise SystemExit(f"{link_map.name}: no Debian package installed {path}")
            library = found.setdefault(package, dict(notices.describe(package), files=[]))
            if path not in library["files"]:
                library["files"].append(path)
    for library in found.values():
        row = notices.library_row(library["package"]) or {}
        library.update(row, declared=row.get("spdx", "NOASSERTION"),
                       copyright_file=str(notices.copyright_file(library["package"])))
        library["files"].sort()
        library["objects"], library["licence_texts"] = notices.object_licences(
            library, objects, sources)
        library["licences"] = sorted({part for o in library["objects"]
                                      for part in notices.parts(o["licence"])})
    return found


# A group of source files in NOTICES: the files, their copyright lines and
# their licence.
FILES_GROUP = re.compile(r"^Files: (.*(?:\n {7}.*)*)\n"
                         r"Copyright: .*(?:\n {11}.*)*\nLicense: (.*)$", re.M)

# Objects whose source states a licence other than their Debian package's
# copyright file gives it (packaging/notices.py records or reads it), by
# library and object: the source file, and the licence NOTICES must give it
# wherever a program links the object.
SOFT_FP = "LGPL-2.1-or-later WITH LicenseRef-gcc-soft-fp-exception"
WASI_LIBC = "Apache-2.0 WITH LLVM-exception OR Apache-2.0 OR MIT"
STATED = {
    "libgcc": {f"libgcc.a({name}.o)": (f"libgcc/soft-fp/{name}.c", SOFT_FP) for name in (
        "addtf3", "eqtf2", "extenddftf2", "fixtfsi", "fixunstfsi", "floatsitf", "floatunsitf",
        "multf3", "subtf3")},
    "wasi-libc": {"crt1-command.o": ("libc-bottom-half/crt/crt1-command.c", WASI_LIBC),
                  "libc.a(isatty.o)": ("libc-bottom-half/sources/isatty.c", WASI_LIBC),
                  "libc.a(abort.o)": ("libc-bottom-half/sources/abort.c", WASI_LIBC),
                  "libc.a(__wasilibc_real.o)": ("libc-bottom-half/sources/__wasilibc_real.c",
                                                WASI_LIBC)},
    "mingw-w64": {f"libmsvcrt.a(lib{bits}_libmsvcrt_common_a-acrt_iob_func.o)":
                  ("mingw-w64-crt/stdio/acrt_iob_func.c", "LicenseRef-mingw-w64-public-domain")
                  for bits in (32, 64)},
}


def notices_problems(package, top, notices_file, embedded, limit):
    """Each embedded library is covered in the package: its Debian package
    and version in NOTICES, its licence in the heading, and each object
    linked from it: its source file under its licence (a library under one
    licence: the object named, and its copyright file's statement of that
    licence), never an object without its source, an object of STATED
    under the licence its file states; and the text of each licence. On
    Windows NOTICES.txt has CR LF line endings; elsewhere NOTICES
    is at most limit bytes, where one is given. In a .deb, each library's
    stanza in the copyright file, each licence in its header and in a
    paragraph of its own with the licence's text, its source in
    Static-Built-Using (and Built-Using, where its licence needs the source
    kept); in an .rpm, bundled(NAME) and its licence in the License tag."""
    if not (top / notices_file).is_file():
        return []
    data = (top / notices_file).read_bytes()
    text = data.decode().replace("\r\n", "\n")
    problems = []
    name = package.name
    if notices_file.endswith(".txt"):
        if data.count(b"\n") != data.count(b"\r\n"):
            problems.append(f"{notices_file} has lines that do not end in CR LF")
    elif limit and len(data) > limit:
        problems.append(f"{notices_file} is {len(data)} bytes, more than {limit}")
    licensed = {}
    for files, licence in FILES_GROUP.findall(text):
        for source in files.split():
            licensed.setdefault(source, set()).add(licence)
    if name.endswith(".deb"):
        copyright = (top / (DOC + "copyright")).read_text()
        if not copyright.startswith("Format: https://www.debian.org/doc/packaging-manuals/"
                                    "copyright-format/1.0/\n"):
            problems.append("the copyright file is not in Debian's machine-readable format")
        paragraphs = notices.dep5(copyright)[1]
        fields = subprocess.run(["dpkg-deb", "-f", str(package), "Static-Built-Using",
                                 "Built-Using", "Multi-Arch"], capture_output=True, text=True,
                                check=True).stdout
        if not re.search(r"^Multi-Arch: foreign$", fields, re.M):
            problems.append("not Multi-Arch: foreign")
        static = re.search(r"^Static-Built-Using: (.*)$", fields, re.M)
        kept = re.search(r"^Built-Using: (.*)$", fields, re.M)
    if name.endswith(".rpm"):
        provides = rpm_query(package, "--provides").splitlines()
        licence = rpm_query(package, "--qf", "%{LICENSE}")
    for library in embedded.values():
        row = notices.library_row(library["package"])
        label = f"{library['package']} {library['version']}"
        if row is None:
            problems.append(f"{label} is embedded, and packaging/notices.py does not describe it")
            continue
        if f"Debian package: {label} ({library['architecture']})" not in text:
            problems.append(f"{notices_file} does not cover {label}")
        headings = re.findall(rf"^\d+\. {re.escape(row['name'])} "
                              rf"{re.escape(notices.upstream(library['version']))}: (.*); in ",
                              text, re.M)
        for part in library["licences"]:
            if not any(part in notices.parts(h) for h in headings):
                problems.append(f"{notices_file}: the heading of {label} leaves out {part}")
        for o in library["objects"]:
            stated = STATED.get(row["name"], {}).get(os.path.basename(o["object"]))
            if stated and licensed.get(stated[0]) != {stated[1]}:
                problems.append(f"{notices_file} gives {stated[0]} ({o['object']}) "
                                f"{sorted(licensed.get(stated[0], []))}, not {stated[1]}, "
                                "which the file states")
            if row.get("whole"):
                if os.path.basename(o["object"]) not in text:
                    problems.append(f"{notices_file} does not name {o['object']}")
                continue
            for source in o["sources"]:
                if licensed.get(source) != {o["licence"]}:
                    problems.append(f"{notices_file} gives {source} ({o['object']}) "
                                    f"{sorted(licensed.get(source, []))}, not {o['licence']}")
        for passage in library.get("statement", []):
            if passage not in text:
                problems.append(f"{notices_file} does not quote the statement of {label}'s "
                                f"licence: {passage[:60]!r}...")
        for part, body in library["licence_texts"].items():
            if body not in text:
                problems.append(f"{notices_file} does not hold the text of {part}")
        source = f"{library['source']} (= {library['source_version']})"
        if name.endswith(".deb"):
            if f"Debian package {label}," not in copyright:
                problems.append(f"the copyright file has no stanza for {label}")
            header = re.match(r"(?:.+\n)*?License: (.*)\n", copyright)
            for part in library["licences"]:
                short = deb.dep5_licence(part)
                if not header or short not in header.group(1).split(" and "):
                    problems.append(f"the copyright file's header does not name {short} "
                                    f"({label})")
                # (A licence whose text Debian keeps in common-licenses is
                # pointed to; MIT's paragraph is numprompt's own.)
                want = library["licence_texts"][part]
                if part == "MIT" or (row.get("texts") and part == row["spdx"]):
                    want = None
                if short not in paragraphs or (want and paragraphs[short] != want):
                    problems.append(f"the copyright file's paragraph License: {short} does not "
                                    f"hold its text ({label})")
            if not static or source not in static.group(1).split(", "):
                problems.append(f"Static-Built-Using does not name {source}")
            if row["keep_source"] and (not kept or source not in kept.group(1).split(", ")):
                problems.append(f"Built-Using does not name {source}")
        if name.endswith(".rpm"):
            bundled = f"bundled({row['name']}) = {notices.upstream(library['version'])}"
            if bundled not in provides:
                problems.append(f"provides no {bundled}")
            for part in library["licences"]:
                if part not in notices.parts(licence):
                    problems.append(f"licence {licence!r} leaves out {part}")
    return problems


def vendored_problems(top, notices_file):
    """The WASI package's NOTICES names each npm package its web page carries
    (vendor/FOLDER/, as the package's own package.json describes it): its
    name, version, folder and licence, and the licence files beside it."""
    text = (top / notices_file).read_text()
    problems = []
    for manifest in sorted((top / "vendor").glob("*/package.json")):
        package = json.loads(manifest.read_text())
        folder = f"vendor/{manifest.parent.name}/"
        label = f"{package['name']} {package['version']}"
        if f"\n{label}, in {folder}\nLicense: {package['license']}\n" not in text:
            problems.append(f"{notices_file} does not name {label}, in {folder}, "
                            f"under {package['license']}")
        for licence in sorted(manifest.parent.glob("LICEN[CS]E*")):
            if not re.search(rf"\s{re.escape(folder + licence.name)}\n", text):
                problems.append(f"{notices_file} does not name {folder}{licence.name}")
    return problems


def page_problems(top, programs):
    """The WASI package: each module is one, and no heavier than MAX_MODULE;
    the page's list names every program, by its module."""
    problems = []
    for program in programs.names:
        module = top / "bin" / f"{program}.wasm"
        if not module.is_file():
            continue
        data = module.read_bytes()
        if not data.startswith(b"\0asm\1\0\0\0"):
            problems.append(f"bin/{program}.wasm is no WebAssembly module")
        if len(data) > MAX_MODULE:
            problems.append(f"bin/{program}.wasm: {len(data)} bytes, more than {MAX_MODULE}")
    if (top / "programs.json").is_file():
        listed = json.loads((top / "programs.json").read_text())["programs"]
        said = [(p["name"], p["module"]) for p in listed]
        want = [(p, f"bin/{p}.wasm") for p in programs.names]
        if said != want:
            problems.append(f"programs.json lists {said}, want {want}")
    return problems


def check(package, out, opt, embedded, programs):
    top, documents = unpack(package, out / package.name, programs)
    suffix = program_suffix(package)
    notices_file = None
    if embedded is not None:
        notices_file = ("NOTICES.txt" if package.name.endswith((".zip", ".msi"))
                        else "NOTICES" if suffix else DOC + "NOTICES")
        documents.append(notices_file)
    problems = member_problems(package)
    problems += [f"no bin/{p}{suffix}" for p in programs.names
                 if not (top / "bin" / (p + suffix)).is_file()]
    problems += [f"no {d}" for d in documents if not (top / d).exists()]
    problems += html_problems(top, programs) if suffix else man_problems(top, programs)
    if package.name.endswith(".deb"):
        problems += installed_size_problems(package)
        changelog = top / DOC / "changelog.gz"
        if changelog.is_file():
            problems += changelog_problems(DOC + "changelog.gz",
                                           gzip.decompress(changelog.read_bytes()).decode(), "deb")
    if opt.hardened:
        machine = platforms.platform(opt.hardened)["elf_machine"]
        for program in programs.names:
            shipped = top / "bin" / program
            problems += [f"bin/{program}: {p}" for p in header_problems(shipped, machine)]
            size = shipped.stat().st_size
            if size > MAX_SIZE:
                problems.append(f"bin/{program}: {size} bytes, more than {MAX_SIZE}")
    if suffix == ".wasm":
        problems += page_problems(top, programs)

    # One program is enough to show that the .exe files start. The WASI
    # modules run under the package's own runner, when it has one.
    emulator = opt.emulator + ([str(top / opt.runner)] if opt.runner else [])
    problems += run_problems(emulator, top / "bin", programs,
                             programs.names[:1] if suffix == ".exe" else programs.names, suffix)
    if embedded is not None:
        # The release programs' notices are small (a development build
        # linked with the GNU C library carries the LGPL's text).
        problems += notices_problems(package, top, notices_file, embedded,
                                     MAX_NOTICES if opt.hardened else None)
        if suffix == ".wasm":
            problems += vendored_problems(top, notices_file)
    if package.name.endswith(".msi"):
        # An elevated install by a user who is not an administrator keeps
        # only these properties: the folder chosen must be one.
        table = subprocess.run(["msiinfo", "export", str(package), "Property"],
                               capture_output=True, text=True, check=True).stdout
        secure = re.search(r"^SecureCustomProperties\t(.*)$", table, re.M)
        if not secure or "INSTALLDIR" not in secure.group(1).split(";"):
            problems.append("SecureCustomProperties does not list INSTALLDIR")
    if package.name.endswith(".rpm"):
        problems += rpm_header_problems(package, embedded, programs)
    return report(package.name, problems)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("packages", type=pathlib.Path)
    ap.add_argument("--programs", type=pathlib.Path, required=True)
    ap.add_argument("--expect", action="append", default=[])
    ap.add_argument("--emulator", action="append", default=[])
    ap.add_argument("--runner", metavar="FILE")
    ap.add_argument("--platform", metavar="PRESET")
    ap.add_argument("--hardened", metavar="MACHINE")
    ap.add_argument("--notices", type=pathlib.Path, metavar="DIR")
    ap.add_argument("--sources", type=pathlib.Path, metavar="CACHE")
    ap.add_argument("--lintian")
    ap.add_argument("--rpmlint", nargs=2, metavar=("RPMLINT", "CONFIG"))
    ap.add_argument("--rpm-install", action="store_true")
    opt = ap.parse_args()
    programs = Programs(opt.programs)

    with tempfile.TemporaryDirectory() as tmp:
        out = pathlib.Path(tmp)
        made = sorted(p.name for p in opt.packages.iterdir()) if opt.packages.is_dir() else []
        if made != sorted(opt.expect):
            return report(str(opt.packages), [f"holds {made}, want {sorted(opt.expect)} "
                                              "(the build makes them)"])
        only = ".deb" if opt.lintian else ".rpm" if opt.rpmlint or opt.rpm_install else None
        packages = [opt.packages / n for n in made if not only or n.endswith(only)]

        if opt.lintian:
            # lintian leaves a cache file (mldbm-elf-*) in TMPDIR: it goes
            # with this run's own temporary folder.
            (out / "lintian").mkdir()
            run = subprocess.run([opt.lintian, "--fail-on", "error,warning", "--pedantic",
                                  "--display-experimental", *map(str, packages)],
                                 capture_output=True, text=True, check=False,
                                 env=dict(os.environ, TMPDIR=str(out / "lintian")))
            said = [line for line in run.stdout.splitlines() if line.strip()]
            return report("lintian", [f"status {run.returncode}"] + said
                          if run.returncode or said else [])
        if opt.rpmlint:
            rpmlint, config = opt.rpmlint
            run = subprocess.run([rpmlint, "-c", config, *map(str, packages)],
                                 capture_output=True, text=True, check=False)
            said = [line for line in run.stdout.splitlines() if re.search(r": [EW]: ", line)]
            return report("rpmlint", ([f"status {run.returncode}"] + run.stdout.splitlines()
                                      if run.returncode or said else [])
                          + [p for package in packages for p in listed_problems(package, config)])
        if opt.rpm_install:
            (package,) = packages
            try:
                return report(package.name, rpm_sandbox_problems(
                    package, out / (package.name + ".root"), opt.emulator, programs))
            except CannotChangeRoot as e:
                print(f"skipped: rpm --root needs root or user namespaces: {e}")
                return 77
        status = 0
        embedded = embedded_libraries(opt.notices, opt.sources, opt.platform) \
            if opt.notices else None
        if embedded is not None:
            print("the programs embed: " + ", ".join(
                f"{l['package']} {l['version']}" for l in embedded.values()))
        for package in packages:
            status |= check(package, out, opt, embedded, programs)
        return status


if __name__ == "__main__":
    sys.exit(main())

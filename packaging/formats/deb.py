# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""The .deb, built by dpkg-deb from a private copy of the stage: the
staged tree (programs, their pages, the README, NOTICES, the changelog,
lintian's overrides) with the copyright file written here, and DEBIAN/
with the control file and md5sums. dpkg-deb lays its members out sorted
by name; the copy's modes and times are set as every package's
(formats), it is built with --root-owner-group and SOURCE_DATE_EPOCH, so
the package is the same from every stage.

The copyright file is in Debian's machine-readable format, from what the
notices found embedded: the header with the licence of the package as a
whole (the programs hold parts of the libraries), a stanza for each
library, the project's source files, then a paragraph with the text of
each licence named. The control file names the sources of what the
programs embed: Static-Built-Using all of them, Built-Using those whose
licence needs the source kept. A build without notices ships LICENSE as
its copyright file."""

import hashlib
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

from formats import entries, set_modes
import notices


# Debian's short name of each SPDX identifier SPDX_NAMES gives another
# name (SPDX's MIT is Debian's Expat).
DEBIAN_NAMES = {spdx: name for name, spdx in notices.SPDX_NAMES.items() if name != "MIT"}


def dep5_licence(spdx):
    """An SPDX expression in the short names of Debian's copyright format:
    GPL-3+, LGPL-2.1+, GPL-3+ with GCC-3.1 exception, Expat, BSD-2-clause;
    AND as "and", OR as "or". A LicenseRef- keeps its name; an exception
    that is one loses the prefix (LGPL-2.1+ with gcc-soft-fp exception)."""
    def one(name):
        if name in DEBIAN_NAMES:
            return DEBIAN_NAMES[name]
        if name.startswith("LicenseRef-"):
            return name
        licence, _, exception = name.partition(" WITH ")
        text = DEBIAN_NAMES.get(licence, licence)
        exception = exception.removeprefix("LicenseRef-").replace("-exception", "")
        return f"{text} with {exception} exception" if exception else text
    return dep5_and([" or ".join(one(n) for n in part.split(" OR "))
                     for part in notices.parts(spdx)])


def dep5_and(names):
    """Debian short names joined with "and": a disjunction first, each ended
    by a comma (in Debian's format "and" binds more tightly than "or", but
    not after a comma)."""
    alternatives = [n for n in names if " or " in n]
    others = [n for n in names if " or " not in n]
    return ", and ".join(alternatives + ([" and ".join(others)] if others else []))


def copyright_text(settings, embedded, files):
    """The copyright file, from embedded.json; files are the programs'
    installed names, in the build's order."""
    holder, body = notices.our_licence(settings["licence"])
    libraries = embedded["libraries"]
    cont = lambda lines: "\n".join(" " + (l if l.strip() else ".") for l in lines)
    names = {"Expat": body}
    for l in libraries.values():
        for spdx in notices.parts(l["spdx"]):
            text = l["licence_texts"][spdx]
            if l.get("texts") and spdx == l["declared"]:
                text = "\n".join(["On Debian systems the full text of this licence is in"] + [
                    f"{notices.COMMON_LICENSES / t}." for t in l["texts"]])
            names.setdefault(dep5_licence(spdx), text.splitlines())
    out = ["Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
           f"Upstream-Name: {settings['name']}",
           f"Upstream-Contact: {settings['contact']}",
           "License: " + dep5_and(list(names))]
    if libraries:
        listed = ", ".join(f"usr/bin/{file}" for file in files)
        out += [f"Comment: The programs ({listed}) are linked statically: each",
                f" holds {settings['name']}'s code and the parts it uses of:"]
        for l in libraries.values():
            out.append(f" {l['name']} {l['upstream_version']} (Debian package {l['package']} "
                       f"{l['version']}, source {l['source']} {l['source_version']}), "
                       f"{dep5_licence(l['spdx'])}, in {', '.join(l['programs'])}.")
        out += [" The source files of each library that they hold, with their copyright",
                f" lines and licences, are in /usr/share/doc/{settings['name']}/NOTICES."]
        copyrights = list(dict.fromkeys(
            [l["copyright"] for l in libraries.values() if l.get("copyright")]
            + [line for l in libraries.values() for o in l["objects"] for line in o["copyright"]]))
        out.append(" Their copyright holders: " + "; ".join(copyrights).rstrip(".") + ".")
    out += ["", "Files: *", f"Copyright: {holder}", "License: Expat"]
    for name, text in names.items():
        out += ["", f"License: {name}", cont(text)]
    return "\n".join(out) + "\n"


def built_using(embedded):
    """Static-Built-Using names the source of everything linked in;
    Built-Using, the sources that the licence needs kept."""
    def sources(items):
        return ", ".join(sorted({f"{l['source']} (= {l['source_version']})" for l in items}))
    libraries = embedded["libraries"].values() if embedded else []
    kept = [l for l in libraries if l["keep_source"]]
    return ([("Static-Built-Using", sources(libraries))] if libraries else []) + (
        [("Built-Using", sources(kept))] if kept else [])


def installed_size(top):
    """Installed-Size as dpkg computes it: each regular file and link in
    KiB rounded up, and 1 KiB for each other object (a folder). Counted
    from the files, not the filesystem (an empty folder's du is 4 KiB on
    ext4 and 0 on a tmpfs)."""
    total = 0
    for _, path in entries(top):
        if path.is_symlink():
            total += (len(os.readlink(path)) + 1023) // 1024
        elif path.is_dir():
            total += 1
        else:
            total += (path.stat().st_size + 1023) // 1024
    return total


def control_text(settings, root, embedded):
    description = "\n".join(" " + (line or ".") for line in settings["description"].split("\n"))
    fields = [("Package", settings["name"]), ("Version", settings["version"]),
              ("Architecture", settings["deb_architecture"]),
              ("Maintainer", settings["contact"]), ("Installed-Size", str(installed_size(root))),
              ("Section", "utils"), ("Priority", "optional"),
              # The programs are static: the package of any architecture
              # satisfies a dependency of a package of any other.
              ("Multi-Arch", "foreign")] + built_using(embedded)
    return ("".join(f"{k}: {v}\n" for k, v in fields)
            + f"Description: {settings['summary']}\n{description}\n")


def write(settings, top, epoch, out, embedded):
    dpkg_deb = shutil.which("dpkg-deb")
    if dpkg_deb is None:
        sys.exit("pack.py: dpkg-deb not found (Debian package dpkg)")
    with tempfile.TemporaryDirectory(prefix="numprompt-deb.") as tmp:
        root = pathlib.Path(tmp) / "root"
        shutil.copytree(top, root, symlinks=True)
        copyright_file = root / "usr/share/doc" / settings["name"] / "copyright"
        if embedded:
            # The programs' installed names, in the build's order.
            listed = [p["file"] for p in json.loads(
                (pathlib.Path(settings["build"]) / "programs.json").read_text())["programs"]]
            copyright_file.write_text(copyright_text(settings, embedded, listed))
        else:
            shutil.copyfile(settings["licence"], copyright_file)
        md5sums = "".join(f"{hashlib.md5(path.read_bytes()).hexdigest()}  {name}\n"
                          for name, path in entries(root)
                          if path.is_file() and not path.is_symlink())
        control = control_text(settings, root, embedded)
        (root / "DEBIAN").mkdir()
        (root / "DEBIAN/control").write_text(control)
        (root / "DEBIAN/md5sums").write_text(md5sums)
        set_modes(root, epoch)
        name = f"{settings['name']}_{settings['version']}_{settings['deb_architecture']}.deb"
        run = subprocess.run([dpkg_deb, "--root-owner-group", "-Zgzip", "-z9", "--build",
                              str(root), str(out / name)], capture_output=True, text=True,
                             check=False,
                             env=dict(os.environ, SOURCE_DATE_EPOCH=str(epoch), LC_ALL="C"))
        if run.returncode != 0:
            sys.stderr.write(run.stdout + run.stderr)
            sys.exit("pack.py: dpkg-deb --build failed")


#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Reads the table of platforms, cmake/platforms.json, for Python and the
shell, and writes what is made from it.

usage: platforms.py names                 the presets, one a line, in order
       platforms.py apt                   the Debian packages they need
       platforms.py architectures         the dpkg architectures those need
       platforms.py debian-architectures  every dpkg architecture the table uses:
                                          its rows' and those their packages need
       platforms.py musl-sources          PRESET DEBIAN VERSION SHA256 SHA256 of
                                          each platform whose musl-dev is built:
                                          musl-dev's and musl's .deb
       platforms.py gap PRESET            the compiler's known stack-clash gap on
                                          the platform's machine, if any
       platforms.py presets [--check]     writes cmake/platform-presets.json
       platforms.py readme --version V [--check]
                                          writes the lists the documents keep of
                                          the platforms (README.md's install
                                          tables, VERIFYING.md's architectures),
                                          and makes every version they name V and
                                          each installer's product code V's

presets and readme rewrite their files from the table; with --check they
change nothing and fail, naming the file, when it differs from what the
table gives. readme --check also fails on any version in README.md or
VERIFYING.md that is not V, the project's (a numprompt file name, a manual
page's footer), and when README.md lacks an installer's product code of V.
"""

import json
import pathlib
import re
import sys
import uuid

HERE = pathlib.Path(__file__).resolve().parent
TOP = HERE.parent
TABLE = HERE / "platforms.json"
PRESETS = HERE / "platform-presets.json"
README = TOP / "README.md"
VERIFYING = TOP / "VERIFYING.md"
PROJECT = "numprompt"
# The project's version, where it is decided (CMakeLists.txt's project()),
# and its programs (its numprompt_program lines), for what reads them
# before anything is configured (packaging/new-version, the release's
# check of a signatures file).
PROJECT_VERSION = re.compile(r"(\bproject\(\w+\s+VERSION\s+)(\S+)")
PROGRAM_LINE = re.compile(r"^numprompt_program\((\w+)", re.M)


def project():
    """The project's version and its programs, as CMakeLists.txt declares them."""
    text = (TOP / "CMakeLists.txt").read_text()
    return PROJECT_VERSION.search(text).group(2), PROGRAM_LINE.findall(text)


def load():
    return json.loads(TABLE.read_text())


def platforms():
    return load()["platforms"]


def platform(preset):
    """The row of a preset; stops, naming the known ones, for any other."""
    for row in platforms():
        if row["preset"] == preset:
            return row
    known = ", ".join(r["preset"] for r in platforms())
    sys.exit(f"platforms.py: no platform '{preset}' in {TABLE.name} (known: {known})")


def instruction_set(row):
    return load()["instruction_sets"][row["isa"]]


def platform_stem(row):
    """What the platform's .tar.gz or .zip is named by after the version."""
    return row.get("stem", f"{row['system']}-{row['processor']}")


def file_stem(row, version):
    """The name of the platform's .tar.gz or .zip (and .msi), without suffix."""
    return f"{PROJECT}-{version}-{platform_stem(row)}"


def archive_platform(name):
    """The row of the platform whose .tar.gz or .zip is the file name, or None."""
    for row in platforms():
        if re.fullmatch(rf"{PROJECT}-[^-]+-{re.escape(platform_stem(row))}\.(tar\.gz|zip)", name):
            return row
    return None


def deb_name(row, version):
    return f"{PROJECT}_{version}_{row['debian']}.deb" if "debian" in row else None


def rpm_name(row, version, release=1):
    return f"{PROJECT}-{version}-{release}.{row['rpm']}.rpm" if "rpm" in row else None


def guid(namespace, text):
    return "{" + str(uuid.uuid5(uuid.UUID(namespace), text)).upper() + "}"


def product_code(row, version):
    """An installer's product code: one per version, in its upgrade code's
    namespace."""
    return guid(row["msi"]["upgrade"], "product " + version)


def package_code(row, version, contents):
    """An installer's package code: its version and every byte it installs."""
    return guid(row["msi"]["upgrade"], f"package {version} {contents}")


def apt_packages():
    seen = []
    for row in platforms():
        for package in row.get("apt", []):
            if package not in seen:
                seen.append(package)
    return seen


def architectures():
    """The foreign dpkg architectures: those named with :ARCH, and those
    whose musl-dev is built here."""
    found = []
    for row in platforms():
        names = [p.partition(":")[2] for p in row.get("apt", []) if ":" in p]
        names += [row["debian"]] if "musl_source" in row else []
        found += [n for n in names if n not in found]
    return found


# ---- The presets ----

HEADER = ("Written by cmake/platforms.py presets from cmake/platforms.json: "
          "edit the table, then run it again.")


def configure_preset(row):
    if row.get("native"):
        return {"name": row["preset"],
                "displayName": "Release build for this machine: static, hardened programs, "
                               "tests and packages",
                "inherits": ["linux-native"]}
    if row["system"] == "windows":
        wine = "32-bit Wine" if row.get("wine_arch") == "win32" else "Wine"
        display = f"{row['title']} build (MinGW-w64), tested under {wine}, packages"
        base = "windows-cross"
    elif row["system"] == "wasi":
        display = (f"{row['title']} modules ({row['triplet']}), tested under Node and in "
                   "a browser, their web page, package")
        base = "wasi-cross"
    else:
        display = (f"Linux {row['debian']} ({row['title']}): static, hardened programs, "
                   f"tested under {row['emulator']}, packages")
        base = "linux-cross"
    return {"name": row["preset"], "displayName": display, "inherits": [base],
            "cacheVariables": {"NUMPROMPT_PLATFORM": row["preset"]}}


def presets_text():
    rows = platforms()
    names = [r["preset"] for r in rows]
    steps = ("configure", "build", "test")
    document = {
        "version": 6,
        "vendor": {"numprompt": {"about": HEADER}},
        "include": ["presets-common.json"],
        "configurePresets": [configure_preset(r) for r in rows],
        "buildPresets": [{"name": n, "configurePreset": n} for n in names],
        "testPresets": [{"name": n, "configurePreset": n, "inherits": ["base"]} for n in names],
        "workflowPresets": [{"name": n, "steps": [{"type": s, "name": n} for s in steps]}
                            for n in names],
    }
    return json.dumps(document, indent=2) + "\n"


# ---- the documents' lists ----

def cell_files(*names):
    return " ".join(f"`{n}`" for n in names if n)


def readme_tables(version):
    """Each list a document keeps of the platforms, as its lines, by name."""
    linux = ["| `uname -m` says | the machine | Debian, Ubuntu and their kin "
             "| Fedora, RHEL, openSUSE and other RPM systems | any other Linux |",
             "|---|---|---|---|---|"]
    windows = ["| Windows | `echo %PROCESSOR_ARCHITECTURE%` says | installer | `.zip` |",
               "|---|---|---|---|"]
    wasi = ["| runs in | modules and web page |", "|---|---|"]
    for row in platforms():
        text = row.get("readme", {})
        stem = file_stem(row, version)
        if row["system"] == "linux":
            unames = ", ".join(f"`{u}`" for u in text.get("uname", [row["processor"]]))
            linux.append(" | ".join([
                f"| {unames}", f"{text['machine']} ({row['debian']})",
                cell_files(deb_name(row, version)) + text.get("deb_note", ""),
                cell_files(rpm_name(row, version)),
                cell_files(stem + ".tar.gz") + text.get("tar_note", "")]) + " |")
        elif row["system"] == "wasi":
            wasi.append(f"| {text['machine']} ({row['triplet']}) | {cell_files(stem + '.tar.gz')} |")
        else:
            windows.append(" | ".join([
                f"| {text['machine']}", f"`{row['msi']['processor_architecture']}`",
                cell_files(stem + ".msi"), cell_files(stem + ".zip")]) + " |")
    # The command that readies a fresh Debian 12 for a rebuild: a code block
    # of its own, the blank lines around it inside the markers.
    add = ["", f"    for arch in {' '.join(architectures())}; do dpkg --add-architecture $arch; done",
           ""]
    return {"linux table": linux, "windows table": windows, "wasi table": wasi,
            "architectures line": add}


# The documents that name the project's version, and the lists each keeps;
# README alone gives the installers' product codes (to remove one).
DOCUMENTS = {README: ("linux table", "windows table", "wasi table"),
             VERIFYING: ("architectures line",)}


def marker(name, end=False):
    if end:
        return f"<!-- end of the {name} -->"
    return (f"<!-- the {name}: written by cmake/platforms.py readme "
            "from cmake/platforms.json -->")


def readme_with_tables(text, version, document=README):
    lists = readme_tables(version)
    for name in DOCUMENTS[document]:
        start, end = marker(name), marker(name, end=True)
        pattern = re.compile(re.escape(start) + r"\n.*?" + re.escape(end), re.S)
        if not pattern.search(text):
            sys.exit(f"platforms.py: {document.name} has no {start!r} ... {end!r}")
        text = pattern.sub(lambda _: "\n".join([start, *lists[name], end]), text)
    return text


# A version as the documents name one (not a Debian revision such as 2.36-9).
README_VERSION = re.compile(r"\b(\d+\.\d+\.\d+)\b(?!-\d)")


def readme_with_version(text, version):
    """Every version a document names made VERSION, and each installer's
    product code of those versions that of VERSION."""
    for old in {m.group(1) for m in README_VERSION.finditer(text)} - {version}:
        for row in platforms():
            if "msi" in row:
                text = text.replace(product_code(row, old), product_code(row, version))
    return README_VERSION.sub(version, text)


def version_problems(text, version, document=README):
    """Each version a document names is the project's; README gives each
    installer's product code of this version."""
    problems = []
    for number, line in ((m.group(1), text.count("\n", 0, m.start()) + 1)
                         for m in README_VERSION.finditer(text)):
        if number != version:
            problems.append(f"{document.name}:{line}: {number}, not the project's version {version}")
    for row in platforms():
        if document == README and "msi" in row and product_code(row, version) not in text:
            problems.append(f"README.md does not give {row['preset']}'s product code "
                            f"{product_code(row, version)} for {version}")
    return problems


def documents_for(version):
    """Each document as VERSION and the table make it, by its path."""
    return {document: readme_with_tables(readme_with_version(document.read_text(), version),
                                         version, document)
            for document in DOCUMENTS}


def main(argv):
    if not argv:
        sys.exit(__doc__)
    command, rest = argv[0], argv[1:]
    check = "--check" in rest
    if command == "names":
        print("\n".join(r["preset"] for r in platforms()))
    elif command == "apt":
        print("\n".join(apt_packages()))
    elif command == "architectures":
        print("\n".join(architectures()))
    elif command == "debian-architectures":
        used = {r["debian"] for r in platforms() if "debian" in r} | set(architectures())
        print("\n".join(sorted(used)))
    elif command == "musl-sources":
        for row in platforms():
            if "musl_source" in row:
                source = row["musl_source"]
                print(row["preset"], row["debian"], source["version"], source["sha256"],
                      source["musl_sha256"])
    elif command == "gap":
        row = platform(rest[0])
        print(instruction_set(row).get("fixed_frame_gap", "") if "isa" in row else "")
    elif command == "presets":
        text = presets_text()
        if check:
            if PRESETS.read_text() != text:
                print(f"{PRESETS.relative_to(TOP)} differs from what {TABLE.name} gives: "
                      "run cmake/platforms.py presets")
                return 1
            print(f"{PRESETS.relative_to(TOP)}: as {TABLE.name} gives it")
        else:
            PRESETS.write_text(text)
    elif command == "readme":
        if "--version" not in rest or rest.index("--version") + 1 >= len(rest):
            sys.exit("platforms.py readme: --version V is needed")
        version = rest[rest.index("--version") + 1]
        if check:
            problems = []
            for document in DOCUMENTS:
                text = document.read_text()
                if readme_with_tables(text, version, document) != text:
                    problems.append(f"{document.name}'s lists of platforms differ from what "
                                    f"{TABLE.name} gives: run cmake/platforms.py readme")
                problems += version_problems(text, version, document)
            for problem in problems:
                print(problem)
            if problems:
                return 1
            print(f"{', '.join(d.name for d in DOCUMENTS)}: lists of platforms as {TABLE.name} "
                  f"gives them, every version {version}")
        else:
            for document, text in documents_for(version).items():
                document.write_text(text)
    else:
        sys.exit(__doc__)
    return 0


if __name__ == "__main__":
    sys.dont_write_bytecode = True
    sys.exit(main(sys.argv[1:]))

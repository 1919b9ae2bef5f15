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
                                          writes README.md's install tables, and
                                          makes every version it names V and each
                                          installer's product code V's

presets and readme rewrite their file from the table; with --check they
change nothing and fail, naming the file, when it differs from what the
table gives. readme --check also fails on any version in README.md that is
not V, the project's: a numprompt file name, a manual page's footer, an
installer's product code.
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


# ---- README's tables ----

def cell_files(*names):
    return " ".join(f"`{n}`" for n in names if n)


def readme_tables(version):
    """The Linux, the Windows and the WASI install table, each as its lines."""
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
    return {"linux": linux, "windows": windows, "wasi": wasi}


def marker(name, end=False):
    if end:
        return f"<!-- end of the {name} table -->"
    return (f"<!-- the {name} table: written by cmake/platforms.py readme "
            "from cmake/platforms.json -->")


def readme_with_tables(text, version):
    for name, lines in readme_tables(version).items():
        start, end = marker(name), marker(name, end=True)
        pattern = re.compile(re.escape(start) + r"\n.*?" + re.escape(end), re.S)
        if not pattern.search(text):
            sys.exit(f"platforms.py: README.md has no {start!r} ... {end!r}")
        text = pattern.sub(lambda _: "\n".join([start, *lines, end]), text)
    return text


# A version as README names one (not a Debian revision such as 2.36-9).
README_VERSION = re.compile(r"\b(\d+\.\d+\.\d+)\b(?!-\d)")


def readme_with_version(text, version):
    """Every version README names made VERSION, and each installer's product
    code of those versions that of VERSION."""
    for old in {m.group(1) for m in README_VERSION.finditer(text)} - {version}:
        for row in platforms():
            if "msi" in row:
                text = text.replace(product_code(row, old), product_code(row, version))
    return README_VERSION.sub(version, text)


def version_problems(text, version):
    """Each version README names is the project's; each installer's product
    code is this version's."""
    problems = []
    for number, line in ((m.group(1), text.count("\n", 0, m.start()) + 1)
                         for m in README_VERSION.finditer(text)):
        if number != version:
            problems.append(f"README.md:{line}: {number}, not the project's version {version}")
    for row in platforms():
        if "msi" in row and product_code(row, version) not in text:
            problems.append(f"README.md does not give {row['preset']}'s product code "
                            f"{product_code(row, version)} for {version}")
    return problems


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
        text = README.read_text()
        if check:
            problems = version_problems(text, version)
            if readme_with_tables(text, version) != text:
                problems.insert(0, "README.md's install tables differ from what "
                                f"{TABLE.name} gives: run cmake/platforms.py readme")
            for problem in problems:
                print(problem)
            if problems:
                return 1
            print(f"README.md: install tables as {TABLE.name} gives them, every version {version}")
        else:
            README.write_text(readme_with_tables(readme_with_version(text, version), version))
    else:
        sys.exit(__doc__)
    return 0


if __name__ == "__main__":
    sys.dont_write_bytecode = True
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""packaging/new-version's own rules, on a copy of the files it reads and
writes.

usage: check_new_version.py

Each version that is not X.Y.Z, or not newer than the project's, is refused
with one line and changes no file; the next patch version is taken: it is
project()'s, the newest heading of the changelog, and every version and
product code in README and VERIFYING (cmake/platforms.py readme --check
passes for it).
"""

import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
from run_case import report

TOP = pathlib.Path(__file__).resolve().parent.parent
FILES = ["packaging/new-version", "cmake/platforms.py", "cmake/platforms.json",
         "CMakeLists.txt", "CHANGELOG.md", "README.md", "VERIFYING.md"]
WRITTEN = ["CMakeLists.txt", "CHANGELOG.md", "README.md", "VERIFYING.md"]


def main():
    current = re.search(r"\bproject\(\w+\s+VERSION\s+(\S+)", (TOP / "CMakeLists.txt").read_text())
    major, minor, patch = map(int, current.group(1).split("."))
    nxt = f"{major}.{minor}.{patch + 1}"
    # Each refused version, and the words of the line that refuses it.
    refused = [("1.0", "not a version"), (f"v{nxt}", "not a version"),
               (f"{major}.{minor}.0{patch + 1}", "not a version"), (f"{nxt}-rc1", "not a version"),
               (current.group(1), "not newer"), ("0.0.0", "not newer")]
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        tree = pathlib.Path(tmp)
        for name in FILES:
            (tree / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(TOP / name, tree / name)
        script = [sys.executable, str(tree / "packaging/new-version")]

        def before():
            return {name: (tree / name).read_bytes() for name in WRITTEN}

        for version, why in refused:
            was = before()
            run = subprocess.run(script + [version], capture_output=True, text=True, check=False)
            lines = run.stderr.splitlines()
            if run.returncode != 1 or len(lines) != 1 or why not in lines[0]:
                problems.append(f"{version}: status {run.returncode}, {run.stderr!r}; "
                                f"want 1 and one line saying '{why}'")
            if before() != was:
                problems.append(f"{version}: refused, but changed a file")

        run = subprocess.run(script + [nxt], capture_output=True, text=True, check=False)
        if run.returncode != 0:
            problems.append(f"{nxt}: status {run.returncode}, {run.stderr!r}")
        if f"VERSION {nxt}\n" not in (tree / "CMakeLists.txt").read_text():
            problems.append(f"{nxt}: not project()'s version")
        heading = re.search(r"^## (\S+) - \d{4}-\d\d-\d\d$", (tree / "CHANGELOG.md").read_text(),
                            re.M)
        if not heading or heading.group(1) != nxt:
            problems.append(f"{nxt}: the newest heading of CHANGELOG.md is "
                            f"{heading and heading.group(0)!r}")
        check = subprocess.run([sys.executable, str(tree / "cmake/platforms.py"), "readme",
                                "--check", "--version", nxt],
                               capture_output=True, text=True, check=False)
        if check.returncode != 0:
            problems.append(f"{nxt}: {(check.stdout.splitlines() or [''])[0]}")
    if not problems:
        print(f"{len(refused)} versions refused, {nxt} taken")
    return report("packaging/new-version", problems)


if __name__ == "__main__":
    sys.exit(main())

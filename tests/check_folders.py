#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""A folder whose path the build's tools cannot take is refused at once.

usage: check_folders.py CMAKE

Copies the source tree (without build/, dist/ and .git) into folders named
with each character that cmake/folder.cmake or packaging/release refuses,
and wants packaging/release there to stop within 5 s, having made nothing,
with one line on standard error naming the character; and the configure
(CMAKE -S COPY -B ...) to stop before its compiler checks, naming it, as it
does for a build folder so named. A folder whose path holds only characters
the build takes (a space, ', $, (, ), &) passes the check.
"""

import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile

TOP = pathlib.Path(__file__).resolve().parent.parent
# Each refused character, and how the refusal names it.
REFUSED = [(c, f"'{c}'") for c in ';"#<>[]|?\\'] + [("\n", "(code 10)"), ("\t", "(code 9)")]
TAKEN = "it's $(touch INJ) & (a)"


def release_problems(tree, named):
    """packaging/release in tree: a refusal in one line, within 5 s."""
    with subprocess.Popen([str(tree / "packaging/release")], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, start_new_session=True) as run:
        try:
            out, err = run.communicate(timeout=5)
        except subprocess.TimeoutExpired:
            # Not refused: it is building. Everything it started goes.
            os.killpg(run.pid, signal.SIGKILL)
            run.communicate()
            return ["packaging/release did not refuse the folder within 5 s"]
    problems = []
    if run.returncode != 2 or out or len(err.splitlines()) != 1 or named not in err:
        problems.append(f"packaging/release: status {run.returncode}, stdout {out!r}, "
                        f"stderr {err!r}; want status 2 and one line naming {named}")
    if (tree / "build").exists():
        problems.append("packaging/release made build/ before refusing")
    return problems


def configure_problems(cmake, source, build, kind, named):
    """The configure stops before its compiler checks, naming the character."""
    run = subprocess.run([cmake, "-G", "Ninja", "-S", str(source), "-B", str(build)],
                         capture_output=True, text=True)
    said = " ".join(run.stderr.split())
    folder = build if kind == "build" else source
    problems = []
    if run.returncode == 0 or f"the {kind} folder's path holds" not in said or named not in said:
        problems.append(f"configure with the {kind} folder {folder}: "
                        f"status {run.returncode}, stderr {run.stderr!r}")
    if list(build.glob("CMakeFiles/*/CMakeSystem.cmake")):
        problems.append(f"configure with the {kind} folder {folder}: went on to its compiler checks")
    shutil.rmtree(build, ignore_errors=True)
    return problems


def main():
    cmake = sys.argv[1]
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        tree = tmp / "tree"
        shutil.copytree(TOP, tree, symlinks=True,
                        ignore=lambda folder, names: [n for n in names if folder == str(TOP)
                                                      and n in ("build", "dist", ".git")])
        for character, named in REFUSED:
            folder = tmp / f"a{character}b"
            tree.rename(folder)
            tree = folder
            found = release_problems(tree, named)
            if character != "\\":
                found += configure_problems(cmake, tree, tmp / "build", "source", named)
                found += configure_problems(cmake, TOP, tmp / f"build{character}", "build", named)
            problems += [f"{character!r}: {p}" for p in found]
            # (What a release that did not refuse made goes before the next.)
            shutil.rmtree(tree / "build", ignore_errors=True)
        folder = tmp / TAKEN
        folder.mkdir()
        run = subprocess.run([cmake, "-P", str(TOP / "cmake/folder.cmake")], cwd=folder,
                             capture_output=True, text=True)
        if run.returncode != 0 or run.stdout or run.stderr:
            problems.append(f"{TAKEN!r}: refused: {run.stderr.strip()!r}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

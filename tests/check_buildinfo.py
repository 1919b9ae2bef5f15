#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""The toolchain record's own rules (packaging/buildinfo.py).

usage: check_buildinfo.py

Writes records of a build folder of its own, whose manifest names no
package and whose notices no library, and checks that a trace cut short stops the
record with one line, that an environment value with double quotes and
backslashes is written as deb-buildinfo(5) says and read back the same,
and which of several architectures' packages that own one file alike the
record names.
"""

import json
import os
import pathlib
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
HERE = pathlib.Path(__file__).resolve().parent
BUILDINFO = HERE.parent / "packaging" / "buildinfo.py"
sys.path.insert(0, str(BUILDINFO.parent))
import buildinfo  # noqa: E402

# A step that ran one program and ended, and the same trace cut where the
# disk filled up.
WHOLE = ('7  execve("/bin/true", ["true"], 0x7ffc /* 3 vars */) = 0\n'
         '7 openat(AT_FDCWD, "/etc/ld.so.cache", O_RDONLY|O_CLOEXEC) = 3\n'
         "7  +++ exited with 0 +++\n")
CUT = WHOLE[:WHOLE.index("7  +++")] + "8 open"

# owners, the architectures in order of preference, and who is named.
OWNERS = [
    ({"musl-dev:arm64", "musl-dev:amd64", "musl-dev:mips64el"}, ["arm64", "amd64"],
     {"musl-dev:arm64"}),
    ({"gcc-12-base:amd64", "gcc-12-base:i386"}, ["amd64"], {"gcc-12-base:amd64"}),
    ({"musl-dev:riscv64", "musl-dev:mips64el"}, ["amd64"],
     {"musl-dev:riscv64", "musl-dev:mips64el"}),
    ({"bash", "musl-dev:i386"}, ["amd64"], {"bash", "musl-dev:i386"}),
]


def run(*args, env=None):
    return subprocess.run([sys.executable, str(BUILDINFO), *args], capture_output=True,
                          text=True, env=env)


def main():
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        dist, build = tmp / "dist", tmp / "build"
        dist.mkdir()
        build.mkdir()
        (build / "manifest.json").write_text(json.dumps(
            {"version": "1.0.0", "packages": [], "deb_architecture": None,
             "embedded": {"libraries": {}, "toolchain": {}}}))
        for name, text in (("whole", WHOLE), ("cut", CUT)):
            (tmp / name).write_text(text)
        env = dict(os.environ, CXXFLAGS='-DWHERE="C:\\\\x" -O2')
        env.pop("SOURCE_DATE_EPOCH", None)
        cut = run("write", "--dist", str(dist), f"--trace={tmp / 'cut'}", str(build), env=env)
        if cut.returncode != 1 or len(cut.stderr.splitlines()) != 1 \
                or "not written whole" not in cut.stderr:
            problems.append(f"a trace cut short: status {cut.returncode}, stderr "
                            f"{cut.stderr!r}, want 1 and one line")
        whole = run("write", "--dist", str(dist), f"--trace={tmp / 'whole'}", str(build),
                    env=env)
        records = list(dist.glob("*.buildinfo"))
        if whole.returncode != 0 or len(records) != 1:
            problems.append(f"a whole trace: status {whole.returncode}, {whole.stderr!r}")
        else:
            text = records[0].read_text()
            if ' CXXFLAGS="-DWHERE=\\"C:\\\\\\\\x\\" -O2"\n' not in text:
                problems.append("CXXFLAGS is not written with its quotes and backslashes "
                                f"escaped: {text.partition('Environment:')[2][:120]!r}")
            same = run("compare", str(records[0]), env=env)
            env["CXXFLAGS"] = '-DWHERE="C:\\x" -O2'
            other = run("compare", str(records[0]), env=env)
            if same.returncode != 0 or "CXXFLAGS" in same.stdout:
                problems.append(f"the same CXXFLAGS reads as a difference: {same.stdout!r}")
            if other.returncode != 1 or "environment CXXFLAGS" not in other.stdout:
                problems.append(f"another CXXFLAGS is not named: {other.stdout!r}")
    for owners, arches, want in OWNERS:
        got = buildinfo.one_architecture(owners, arches)
        if got != want:
            problems.append(f"owners {sorted(owners)} for {arches}: named {sorted(got)}, "
                            f"want {sorted(want)}")
    for line in problems:
        print(line)
    print("ok" if not problems else f"{len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

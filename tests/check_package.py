#!/usr/bin/env python3
"""Builds the package, unpacks it, and runs a program from the unpacked tree.

usage: check_package.py CPACK CPACK-CONFIG [--emulator CMD]...
"""

import argparse
import pathlib
import subprocess
import sys
import tarfile
import tempfile
import zipfile

from run_case import report

PROGRAMS = ("divcheck", "tripler", "treble")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("cpack")
    ap.add_argument("config")
    ap.add_argument("--emulator", action="append", default=[])
    opt = ap.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        out = pathlib.Path(tmp)
        subprocess.run([opt.cpack, "--config", opt.config, "-B", str(out / "pkg")],
                       check=True, stdout=subprocess.DEVNULL)
        archives = [p for p in (out / "pkg").iterdir()
                    if p.name.endswith((".tar.gz", ".zip"))]
        if len(archives) != 1:
            return report(opt.config, [f"want one package, got {[p.name for p in archives]}"])
        archive = archives[0]
        unpacked = out / "unpacked"
        if archive.name.endswith(".zip"):
            with zipfile.ZipFile(archive) as z:
                z.extractall(unpacked)
        else:
            with tarfile.open(archive) as t:
                t.extractall(unpacked)
        top = unpacked / archive.name.removesuffix(".zip").removesuffix(".tar.gz")

        problems = []
        suffix = ".exe" if archive.name.endswith(".zip") else ""
        for program in PROGRAMS:
            if not (top / "bin" / (program + suffix)).is_file():
                problems.append(f"no bin/{program}{suffix}")
        if not list(top.rglob("README.md")):
            problems.append("no README.md")

        # zipfile drops the executable bit; a real unzip keeps it.
        exe = top / "bin" / ("tripler" + suffix)
        exe.chmod(0o755)
        run = subprocess.run(opt.emulator + [str(exe)], input=b"8\n",
                             capture_output=True, timeout=120, check=False)
        want = b"Unesite jedan realan broj : Vas broj pomnozen sa 3 je : 24"
        if (run.returncode, run.stdout, run.stderr) != (0, want, b""):
            problems.append(f"tripler from the package: status {run.returncode}, "
                            f"stdout {run.stdout!r}, stderr {run.stderr!r}")

        return report(archive.name, problems)


if __name__ == "__main__":
    sys.exit(main())

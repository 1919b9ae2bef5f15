#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Shows that the package check catches what a wrong NOTICES would say:
makes copies of the build's .tar.gz with a NOTICES changed in one way each,
and wants check_package.py to fail on each, naming the fault.

usage: check_notices_faults.py PACKAGES CHECK-ARGUMENT...

PACKAGES is the folder the build packed into; the CHECK-ARGUMENTs are
check_package.py's (--programs, --hardened, --notices, --sources,
--emulator) for it.
The faults:
  fallback   the first group of source files NOTICES lists left out, its
             objects said to be under the library's licence;
  licence    in the last library's groups (musl's), the licence of the
             first group whose licence is not the last group's (on 32-bit
             ARM, memcpy.S's BSD-2-Clause) left out: the group under the
             last group's licence, the heading without it;
  size       the text of the GPL, version 3, added: more than 32 KiB.
"""

import io
import pathlib
import re
import subprocess
import sys
import tarfile
import tempfile

sys.dont_write_bytecode = True
from check_package import FILES_GROUP
from run_case import report

HERE = pathlib.Path(__file__).resolve().parent
NOTICES = "/share/doc/numprompt/NOTICES"


def fallback(text):
    group = FILES_GROUP.search(text)
    return (text[:group.start()] + "The other objects: under the library's licence."
            + text[group.end():]), [r"gives \S+ \(.*\) \[\], not "]


def licence(text):
    # The groups of the last library (musl's, on Linux), which has more than
    # one licence.
    section = list(re.finditer(r"^\d+\. \S+ \S+: .*; in ", text, re.M))[-1].start()
    groups = [g for g in FILES_GROUP.finditer(text) if g.start() > section]
    last = groups[-1].group(2)
    group = next(g for g in groups if g.group(2) != last)
    left_out = group.group(2)
    text = text[:group.start()] + group.group(0).replace(f"License: {left_out}",
                                                         f"License: {last}") + text[group.end():]
    text = re.sub(rf"(^\d+\. .*){re.escape(left_out)} AND ", r"\1", text, flags=re.M)
    return text, [rf"gives \S+ \(.*\) \['{re.escape(last)}'\], not {re.escape(left_out)}$",
                  rf"heading of .* leaves out {re.escape(left_out)}$"]


def size(text):
    return text + pathlib.Path("/usr/share/common-licenses/GPL-3").read_text(), \
        [r"NOTICES is \d+ bytes, more than 32768$"]


FAULTS = {"fallback": fallback, "licence": licence, "size": size}


def doctored(archive, change, out):
    """A copy of the .tar.gz in out, its NOTICES changed."""
    out.mkdir()
    with tarfile.open(archive) as old, tarfile.open(out / archive.name, "w:gz") as new:
        for member in old.getmembers():
            data = old.extractfile(member).read() if member.isfile() else None
            if member.name.endswith(NOTICES):
                data = change(data.decode()).encode()
                member.size = len(data)
            new.addfile(member, io.BytesIO(data) if data is not None else None)


def main():
    packages, check = pathlib.Path(sys.argv[1]), sys.argv[2:]
    (archive,) = packages.glob("*.tar.gz")
    failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        for name, fault in FAULTS.items():
            want = []

            def change(text):
                changed, patterns = fault(text)
                want.extend(patterns)
                return changed
            folder = pathlib.Path(tmp) / name
            doctored(archive, change, folder)
            run = subprocess.run([sys.executable, str(HERE / "check_package.py"), str(folder),
                                  "--expect", archive.name, *check], capture_output=True,
                                 text=True, check=False)
            missed = [p for p in want if not re.search(p, run.stdout, re.M)]
            caught = run.returncode == 1 and not missed
            failed |= report(f"{name}: {archive.name}", [] if caught else [
                f"check_package.py: status {run.returncode}, want 1 with /{'/, /'.join(missed)}/; "
                f"it said {run.stdout + run.stderr!r}"])
            if caught:
                print(f"{name}: caught")
    return failed


if __name__ == "__main__":
    sys.exit(main())

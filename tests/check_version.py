#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Reads the version resource of Windows programs back and compares each
field with what the project says. Runs under Debian's Python, which has
pefile (package python3-pefile).

usage: check_version.py VERSION COPYRIGHT EXE=DESCRIPTION...
"""

import os
import re
import sys

import pefile

# The project's own modules are imported from the source tree: no bytecode
# is written beside them, so that a run leaves the tree as it was.
sys.dont_write_bytecode = True
from run_case import report


def strings(pe):
    """The StringFileInfo table and the fixed file and product versions."""
    table = {}
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            for st in getattr(entry, "StringTable", []):
                table.update({k.decode(): v.decode() for k, v in st.entries.items()})
    fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    return table, fixed


def main():
    version, copyright_line = sys.argv[1], sys.argv[2]
    major, minor, patch = (int(x) for x in version.split("."))
    status = 0
    for arg in sys.argv[3:]:
        exe, description = arg.split("=", 1)
        program = os.path.basename(exe).removesuffix(".exe")
        pe = pefile.PE(exe)
        table, fixed = strings(pe)
        want = {"ProductName": "numprompt", "FileDescription": description,
                "FileVersion": version, "ProductVersion": version,
                "OriginalFilename": program + ".exe", "InternalName": program,
                "LegalCopyright": copyright_line,
                "CompanyName": re.sub(r"^Copyright (\(c\) )?[0-9, -]+ ", "", copyright_line)}
        problems = [f"{key}: {table.get(key)!r}, want {value!r}"
                    for key, value in want.items() if table.get(key) != value]
        number = ((major << 16) | minor, patch << 16)
        if fixed is None:
            problems.append("no fixed version information")
        elif (fixed.FileVersionMS, fixed.FileVersionLS) != number or \
                (fixed.ProductVersionMS, fixed.ProductVersionLS) != number:
            problems.append(f"fixed versions {fixed.FileVersionMS:#x}.{fixed.FileVersionLS:#x}, "
                            f"want {number[0]:#x}.{number[1]:#x}")
        status |= report(exe, problems)
    return status


if __name__ == "__main__":
    sys.exit(main())

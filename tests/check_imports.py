#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Fails when a Windows program imports a DLL that is not part of Windows.

usage: check_imports.py OBJDUMP EXE...
"""

import re
import subprocess
import sys

SYSTEM = re.compile(r"^(kernel32\.dll|msvcrt\.dll|api-ms-win-.*\.dll)$", re.IGNORECASE)


def main():
    objdump, exes = sys.argv[1], sys.argv[2:]
    failed = False
    for exe in exes:
        dump = subprocess.run([objdump, "-p", exe], capture_output=True, text=True,
                              check=True).stdout
        dlls = re.findall(r"DLL Name:\s*(\S+)", dump)
        foreign = [d for d in dlls if not SYSTEM.match(d)]
        if not dlls or foreign:
            print(f"{exe}: imports {dlls}; not system DLLs: {foreign}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Lists the tests of the last ctest run that were skipped, each with its
reason: the line "skipped: REASON" it printed. Run by ctest after the tests
(CTEST_CUSTOM_POST_TEST), as ctest itself shows a skipped test's output
only when asked to be verbose.

usage: list_skipped.py LASTTEST-LOG
"""

import os
import re
import sys


def skipped(log):
    """(test, reason) for each test whose output says why it was skipped."""
    found = []
    for block in re.finditer(r"^\d+/\d+ Test: ([^\n]+)$(.*?)^<end of output>$", log, re.M | re.S):
        output = block.group(2).split("Output:\n", 1)[-1]
        for line in output.splitlines():
            if line.startswith("skipped: "):
                found.append((block.group(1), line.removeprefix("skipped: ")))
                break
    return sorted(found)


def main():
    # While ctest runs, which is when it runs this, it writes the log under
    # a temporary name and renames it at the end.
    log = sys.argv[1]
    if os.path.exists(log + ".tmp"):
        log += ".tmp"
    try:
        with open(log, encoding="utf-8", errors="replace") as f:
            found = skipped(f.read())
    except OSError:
        return 0
    if found:
        print(f"Skipped, and why ({len(found)}):")
        for test, reason in found:
            line = f"  {test}: {reason}"
            print(line if len(line) <= 100 else f"  {test}:\n      {reason}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

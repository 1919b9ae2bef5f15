#!/usr/bin/env python3
"""Fails when a Linux release program is not built as it ships: static-pie
(no program interpreter, no shared libraries), full RELRO, a stack that is
not executable and, with --code (unstripped programs), the project's own
functions built with the stack protector and _FORTIFY_SOURCE.

usage: check_elf.py [--code] PROGRAM...
"""

import argparse
import re
import subprocess
import sys

from run_case import report

# The functions of the project's own sources, as objdump -C names them.
OURS = re.compile(r"^(main|read_int|ask_int|finish_stdout|report_error|\(anonymous namespace\)::)")


def header_problems(path):
    out = subprocess.run(["readelf", "-hldW", path], capture_output=True, text=True,
                         check=True).stdout
    problems = []
    if not re.search(r"Type:\s+DYN", out) or not re.search(r"FLAGS_1.*\bPIE\b", out):
        problems.append("not a position-independent executable")
    if "INTERP" in out:
        problems.append("has a program interpreter (dynamically linked)")
    if "(NEEDED)" in out:
        problems.append("needs shared libraries: "
                        + ", ".join(re.findall(r"\(NEEDED\).*\[(.*?)\]", out)))
    if "GNU_RELRO" not in out:
        problems.append("no RELRO segment")
    if not re.search(r"\(FLAGS\).*\bBIND_NOW\b|FLAGS_1.*\bNOW\b", out):
        problems.append("no BIND_NOW: RELRO is only partial")
    stack = re.search(r"GNU_STACK(?:\s+\S+){5}\s+(\S+)", out)
    if not stack or "E" in stack.group(1):
        problems.append("executable or unmarked stack")
    return problems


def code_problems(path):
    """What the project's functions call shows the compiler's hardening."""
    out = subprocess.run(["objdump", "-dC", "--no-show-raw-insn", path], capture_output=True,
                         text=True, check=True).stdout
    calls, ours = set(), False
    for line in out.splitlines():
        func = re.match(r"^[0-9a-f]+ <(.*)>:$", line)
        if func:
            ours = bool(OURS.match(func.group(1)))
        elif ours:
            calls.update(re.findall(r"\b(?:call|jmp)\s+[0-9a-f]+ <([^+>]+)", line))
    problems = []
    if "__stack_chk_fail" not in calls:
        problems.append("no stack protector in the project's functions")
    plain = calls & {"printf", "fprintf", "_IO_printf"}
    if plain or not any(re.fullmatch(r"_*f?printf_chk", c) for c in calls):
        problems.append(f"printf-family calls not fortified (_FORTIFY_SOURCE): {sorted(plain)}")
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--code", action="store_true")
    ap.add_argument("programs", nargs="+")
    opt = ap.parse_args()
    status = 0
    for path in opt.programs:
        problems = header_problems(path) + (code_problems(path) if opt.code else [])
        status |= report(path, problems)
    return status


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Fails when a Linux release program does not carry the protections it is
built with, as read from the file, and prints what it read.

usage: check_elf.py [--machine NAME] [--code [--objdump OBJDUMP]] PROGRAM...

From the headers (stripped programs too): an ELF file for the expected
machine, static-pie (a position-independent executable with no program
interpreter and no shared libraries), full RELRO (a RELRO segment and
BIND_NOW), a stack that is not executable; and from the whole file, no GNU
C library in it (whose messages name it "glibc", in every static link of
it). With --code, from the machine code of the project's own functions
(unstripped programs, whose symbols name them): the stack protector (they
call __stack_chk_fail), stack-clash protection, which probes only a frame
as large as the guard area or of variable size: every such frame must be
probed, and the largest fixed frame is printed; and on AArch64
return-address signing (PAC) in each function that saves its return
address. The printf-family functions they call are printed as read: musl,
which the programs are linked against, has no _FORTIFY_SOURCE, so they are
the plain ones, not the checked _chk ones.

--machine is the Machine field readelf shows (e.g. AArch64); --objdump is
the objdump of the programs' architecture (the host's reads only its own).
readelf reads every architecture.
"""

import argparse
import re
import subprocess
import sys

# The project's own modules are imported from the source tree: no bytecode
# is written beside them, so that a run leaves the tree as it was.
sys.dont_write_bytecode = True
from run_case import report

# The functions of the project's own sources, as objdump -C names them.
# (A static C library may have a function of its own named read_int, shown
# without a parameter list, as the GNU C library does.)
OURS = re.compile(r"^(main$|read_int\(|ask_int\(|finish_stdout\(|report_error\(|"
                  r"\(anonymous namespace\)::)")
# A call or a tail call: x86 call/jmp, ARM and PowerPC bl/blx/b, S/390
# brasl/jg.
CALL = re.compile(r"\b(?:call|jmp|bl|blx|b|jg|brasl\s+%r\d+,)\s*[0-9a-f]+ <([^+>]+)")
# AArch64: the instructions that sign the return address, and a save of the
# return address.
SIGN = ("paciasp", "pacibsp")
SAVES_LR = re.compile(r"\b(?:stp\s+x29, x30|str\s+x30)\b")
# The instruction sets, by the Machine field readelf shows.
FAMILY = {"Advanced Micro Devices X86-64": "x86", "Intel 80386": "x86", "AArch64": "AArch64",
          "ARM": "ARM", "PowerPC64": "PowerPC", "IBM S/390": "S/390"}
# Stack clash, per instruction set: a fixed frame (its size: in hex, or in
# decimal where the disassembly writes it so, as where AArch64 saves x29
# and x30 with a pre-indexed store), one of variable size, a probe, and the
# size from which GCC must probe (AArch64: its 64 KiB guard less the 1 KiB
# a caller may use; elsewhere a page). ARM probes below the stack pointer
# through ip or lr before it moves it; PowerPC allocates with a store of
# the back chain at the new stack pointer (a frame too large for the
# instruction's offset, or of variable size, goes through a register), and
# probes with a loop of such stores of a copy of the old one (r0, r8...)
# a page at a time; S/390 probes with a compare of r0 against the
# stack.
FRAME = {"x86": re.compile(r"\bsub\s+\$0x(?P<hex>[0-9a-f]+),%[re]sp"),
         "AArch64": re.compile(r"\bsub\s+sp, sp, #0x(?P<hex>[0-9a-f]+)(?P<lsl12>, lsl #12)?"
                               r"|\bstp\s+x29, x30, \[sp, #-(?P<dec>\d+)\]!"),
         "ARM": re.compile(r"\bsub(?:\.w)?\s+sp, (?:sp, )?#(?P<dec>\d+)"),
         "PowerPC": re.compile(r"\bstdu\s+r\d+,-(?P<dec>\d+)\(r1\)"),
         "S/390": re.compile(r"\b(?:lay|aghi)\s+%r15,-(?P<dec>\d+)(?:\(%r15\))?")}
VARIABLE_FRAME = {"x86": re.compile(r"\bsub\s+%[re][a-z0-9]+,%[re]sp"),
                  "AArch64": re.compile(r"\bsub\s+sp, sp, x\d+"),
                  "ARM": re.compile(r"\bsub(?:\.w)?\s+sp, (?:sp, )?r\d+"),
                  "PowerPC": re.compile(r"\bstdux\s+r\d+,r1,r\d+"),
                  "S/390": re.compile(r"\bsgrk?\s+%r15,")}
PROBE = {"x86": re.compile(r"\bor[lq]?\s+\$0x0,(?:-?0x[0-9a-f]+)?\(%[re]sp\)"),
         "AArch64": re.compile(r"\bstr\s+xzr, \[sp"),
         "ARM": re.compile(r"\bstr(?:\.w)?\s+r0, \[(?:ip|lr)\b"),
         "PowerPC": re.compile(r"\bstdu\s+r(?!1,)\d+,-\d+\(r1\)"),
         "S/390": re.compile(r"\bcg\s+%r0,\d+\(%r15\)")}
GUARD = {"x86": 4096, "AArch64": 64 * 1024 - 1024, "ARM": 4096, "PowerPC": 4096, "S/390": 4096}


def machine_in(readelf_output):
    found = re.search(r"Machine:\s+(.*)", readelf_output)
    return found.group(1).strip() if found else None


def machine_of(path):
    return machine_in(subprocess.run(["readelf", "-hW", path], capture_output=True, text=True,
                                     check=True).stdout)


def header_problems(path, machine=None):
    out = subprocess.run(["readelf", "-hldW", path], capture_output=True, text=True,
                         check=True).stdout
    problems = []
    if machine and machine_in(out) != machine:
        problems.append(f"machine {machine_in(out)}, want {machine}")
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
    with open(path, "rb") as f:
        if b"glibc" in f.read():
            problems.append("holds the GNU C library (text naming glibc found)")
    return problems


def functions(objdump, path):
    """The project's functions as {name: [instruction, ...]}."""
    out = subprocess.run([objdump, "-dC", "--no-show-raw-insn", path], capture_output=True,
                         text=True, check=True).stdout
    found, body = {}, None
    for line in out.splitlines():
        func = re.match(r"^[0-9a-f]+ <(.*)>:$", line)
        if func:
            body = found.setdefault(func.group(1), []) if OURS.match(func.group(1)) else None
        elif body is not None and re.match(r"^\s+[0-9a-f]+:\t", line):
            body.append(line.split("\t", 1)[1].strip())
    return found


def stack_clash_problems(ours, machine):
    """Each frame that needs stack-clash probes has them; also returns the
    largest fixed frame."""
    arch = FAMILY[machine]
    problems, largest = [], 0
    for name, body in sorted(ours.items()):
        probed = any(PROBE[arch].search(insn) for insn in body)
        for insn in body:
            frame = FRAME[arch].search(insn)
            if frame:
                found = frame.groupdict()
                size = (int(found["dec"]) if found.get("dec")
                        else int(found["hex"], 16) << (12 if found.get("lsl12") else 0))
                largest = max(largest, size)
                if size >= GUARD[arch] and not probed:
                    problems.append(f"{name}: a frame of {size} bytes with no stack-clash probe")
            if VARIABLE_FRAME[arch].search(insn) and not probed:
                problems.append(f"{name}: a frame of variable size with no stack-clash probe")
    return problems, largest


def code_problems(path, machine, objdump="objdump"):
    """What the project's functions do shows the compiler's hardening, for
    the machine readelf names. Returns the problems, the largest fixed frame
    and the printf-family functions called."""
    try:
        ours = functions(objdump, path)
    except subprocess.CalledProcessError as e:
        return [f"{objdump} cannot read it: {e.stderr.strip()}"], 0, []
    if not ours:
        return ["none of the project's functions found: stripped, or a foreign objdump"], 0, []
    if machine not in FAMILY:
        return [f"machine {machine}: no instruction patterns for it here"], 0, []
    calls = {c for body in ours.values() for insn in body for c in CALL.findall(insn)}
    problems, largest = stack_clash_problems(ours, machine)
    if "__stack_chk_fail" not in calls:
        problems.append("no stack protector in the project's functions")
    printf_family = sorted(c for c in calls if re.fullmatch(r"_*[a-z]*printf(?:_chk)?", c))
    if machine == "AArch64":
        for name, body in sorted(ours.items()):
            # The signing comes before the first save; the compiler may
            # schedule other instructions ahead of it.
            saves = [i for i, insn in enumerate(body) if SAVES_LR.search(insn)]
            if saves and not any(insn.startswith(SIGN) for insn in body[:saves[0]]):
                problems.append(f"{name}: saves its return address unsigned (no PAC)")
    return problems, largest, printf_family


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--machine")
    ap.add_argument("--code", action="store_true")
    ap.add_argument("--objdump", default="objdump")
    ap.add_argument("programs", nargs="+")
    opt = ap.parse_args()
    status = 0
    for path in opt.programs:
        problems = header_problems(path, opt.machine)
        machine = machine_of(path)
        read = [f"{machine}: static-pie, full RELRO, non-executable stack, no GNU C library"]
        if opt.code:
            more, largest, printf_family = code_problems(path, machine, opt.objdump)
            problems += more
            read += ["stack protector",
                     f"stack-clash: no unprobed frame that needs probes (largest {largest} bytes)",
                     f"printf-family calls: {', '.join(printf_family) or 'none'}"
                     + ("" if any(c.endswith("_chk") for c in printf_family)
                        else " (plain: not fortified)")]
            if machine == "AArch64":
                read.append("return addresses signed (PAC)")
        if not problems:
            print(f"{path}:\n" + "".join(f"  {line}\n" for line in read), end="")
        status |= report(path, problems)
    return status


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Fails when a Linux release program does not carry the protections it is
built with, as read from the file, and prints what it read.

usage: check_elf.py --platform PRESET [--code [--objdump OBJDUMP]] PROGRAM...

From the headers (stripped programs too): an ELF file for the expected
machine, static-pie (a position-independent executable with no program
interpreter and no shared libraries), full RELRO (a RELRO segment and
BIND_NOW), a stack that is not executable; and from the whole file, no GNU
C library in it (whose messages name it "glibc", in every static link of
it). With --code, from the machine code of the project's own functions
(unstripped programs, whose symbols name them): the stack protector (they
call __stack_chk_fail), stack-clash protection, which probes only a frame
as large as the guard area or of variable size: every such frame must be
probed, and the largest fixed frame is printed (where the compiler is known
to leave large fixed frames unprobed, none may be that large); and where
the machine signs return addresses (pointer authentication), the signing in
each function that saves its return address. The printf-family functions
they call are printed as read: musl, which the programs are linked against,
has no _FORTIFY_SOURCE, so they are the plain ones, not the checked _chk
ones.

--platform is the row of cmake/platforms.json the programs are built for:
its machine as readelf shows it, and its instruction set's patterns;
--objdump is the objdump of the programs' architecture (the host's reads
only its own). readelf reads every architecture.
"""

import argparse
import pathlib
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
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "cmake"))
import platforms  # noqa: E402  (cmake/platforms.py: the table of platforms)


def machine_in(readelf_output):
    found = re.search(r"Machine:\s+(.*)", readelf_output)
    return found.group(1).strip() if found else None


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


def loaded_value(found):
    """The value a frame_load match puts in its register: an upper
    immediate (lui: 20 bits shifted up 12, sign-extended from 32 bits) or a
    whole one (li)."""
    text = found["value"]
    number = int(text, 16 if text.lstrip("-").startswith("0x") else 10)
    if found["op"] == "lui":
        number = (number << 12) & 0xFFFFFFFF
        number -= 1 << 32 if number & 0x80000000 else 0
    return number


def stack_clash_problems(ours, isa):
    """Each frame that needs stack-clash probes has them; also returns the
    largest fixed frame. Where the compiler is known to leave large fixed
    frames unprobed, such a frame is named with that gap."""
    frame, variable = re.compile(isa["frame"]), re.compile(isa["variable_frame"])
    probe = re.compile(isa["probe"])
    load = re.compile(isa.get("frame_load", "(?!)"))
    from_register = re.compile(isa.get("frame_from_register", "(?!)"))
    gap = isa.get("fixed_frame_gap")
    problems, largest = [], 0
    for name, body in sorted(ours.items()):
        probed = any(probe.search(insn) for insn in body)
        loaded = {}
        for insn in body:
            found = load.search(insn)
            if found:
                loaded[found["reg"]] = loaded_value(found)
            found, moved = frame.search(insn), from_register.search(insn)
            size = None
            if found:
                found = found.groupdict()
                size = (int(found["dec"]) if found.get("dec")
                        else int(found["hex"], 16) << (12 if found.get("lsl12") else 0))
            elif moved:
                # A size put in a register first: the stack pointer moves
                # down by a fixed amount (up, in an epilogue, is no frame).
                value = loaded.get(moved["reg"])
                size = -value if value is not None and value < 0 else None
            if size is not None:
                largest = max(largest, size)
                if size >= isa["guard"] and (gap or not probed):
                    problems.append(f"{name}: a frame of {size} bytes with no stack-clash probe"
                                    + (f": a known gap: {gap}" if gap else ""))
            elif variable.search(insn) and not probed:
                problems.append(f"{name}: a frame of variable size with no stack-clash probe")
    return problems, largest


def code_problems(path, row, objdump="objdump"):
    """What the project's functions do shows the compiler's hardening, for
    the platform's instruction set. Returns the problems, the largest fixed
    frame and the printf-family functions called."""
    try:
        ours = functions(objdump, path)
    except subprocess.CalledProcessError as e:
        return [f"{objdump} cannot read it: {e.stderr.strip()}"], 0, []
    if not ours:
        return ["none of the project's functions found: stripped, or a foreign objdump"], 0, []
    isa = platforms.instruction_set(row)
    call = re.compile(isa["call"])
    calls = {c for body in ours.values() for insn in body for c in call.findall(insn)}
    problems, largest = stack_clash_problems(ours, isa)
    if "__stack_chk_fail" not in calls:
        problems.append("no stack protector in the project's functions")
    printf_family = sorted(c for c in calls if re.fullmatch(r"_*[a-z]*printf(?:_chk)?", c))
    signing = isa.get("return_signing")
    if signing:
        sign, save = re.compile(signing["sign"]), re.compile(signing["save"])
        for name, body in sorted(ours.items()):
            # The signing comes before the first save; the compiler may
            # schedule other instructions ahead of it.
            saves = [i for i, insn in enumerate(body) if save.search(insn)]
            if saves and not any(sign.search(insn) for insn in body[:saves[0]]):
                problems.append(f"{name}: saves its return address unsigned")
    return problems, largest, printf_family


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--platform", required=True)
    ap.add_argument("--code", action="store_true")
    ap.add_argument("--objdump", default="objdump")
    ap.add_argument("programs", nargs="+")
    opt = ap.parse_args()
    row = platforms.platform(opt.platform)
    isa = platforms.instruction_set(row)
    status = 0
    for path in opt.programs:
        problems = header_problems(path, row["elf_machine"])
        read = [f"{row['elf_machine']}: static-pie, full RELRO, non-executable stack, "
                "no GNU C library"]
        if opt.code:
            more, largest, printf_family = code_problems(path, row, opt.objdump)
            problems += more
            gap = isa.get("fixed_frame_gap")
            read += ["stack protector",
                     f"stack-clash: no unprobed frame that needs probes (largest {largest} bytes)"
                     if not gap else
                     f"stack-clash: no fixed frame as large as {isa['guard']} bytes, which the "
                     f"compiler would leave unprobed (largest {largest} bytes), and no "
                     "unprobed frame of variable size",
                     f"printf-family calls: {', '.join(printf_family) or 'none'}"
                     + ("" if any(c.endswith("_chk") for c in printf_family)
                        else " (plain: not fortified)")]
            if "return_signing" in isa:
                read.append("return addresses signed")
        if not problems:
            print(f"{path}:\n" + "".join(f"  {line}\n" for line in read), end="")
        status |= report(path, problems)
    return status


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Runs one row of the case table against a real program and compares bytes.

usage: run_case.py TABLE ROW-PROGRAM CASE EXE [--name NAME] [--crlf]
                   [--emulator CMD]...

A row names its program (tripler rows are run on every program built from
that source), a case name, a fixture, the standard input, the exit status and
the exact standard output. Fields are bare words or C-escaped strings in
double quotes; a string may be repeated ("0"*1048576) and joined ("-"+"9").

Fixtures:
  -              standard input and output are pipes
  args           as -, with arguments that must change nothing
  rest="..."     standard input is a regular file; after the run, what is
                 left unread in it must be exactly these bytes
  tty="..."      standard input is a terminal: these bytes (the prompt) must
                 arrive before anything is typed, then the input is typed
                 (Enter is "\r", as a terminal sends it)
  nostdin        standard input is closed
  full           standard output is a full device: exit 1, one diagnostic
  closed         standard output is closed: exit 1, one diagnostic

Every normal run must leave standard error empty. With --crlf the expected
output has each line feed written as carriage return and line feed, as a
text-mode standard output does.
"""

import argparse
import os
import pty
import re
import select
import subprocess
import sys
import tempfile
import termios
import time

STRING = r'"(?:[^"\\]|\\.)*"(?:\*\d+)?'
VALUE = re.compile(rf'^{STRING}(?:\+{STRING})*$')
PIECE = re.compile(r'"((?:[^"\\]|\\.)*)"(?:\*(\d+))?')
ARGS = ["7", "--help", "-", "x y"]


def decode(field):
    if not VALUE.match(field):
        raise ValueError(f"not a string: {field}")
    out = b""
    for m in PIECE.finditer(field):
        raw = m.group(1).encode("latin-1").decode("unicode_escape")
        out += raw.encode("latin-1") * int(m.group(2) or 1)
    return out


def fields(line):
    """Splits a line at white space outside double quotes."""
    out, cur, quoted, i = [], "", False, 0
    while i < len(line):
        c = line[i]
        if quoted and c == "\\":
            cur += line[i:i + 2]
            i += 2
            continue
        if c == '"':
            quoted = not quoted
        if c.isspace() and not quoted:
            if cur:
                out.append(cur)
            cur = ""
        else:
            cur += c
        i += 1
    if cur:
        out.append(cur)
    return out


def find_row(table, program, case):
    with open(table, encoding="ascii") as f:
        for line in f:
            row = fields(line)
            if row and not row[0].startswith("#") and row[:2] == [program, case]:
                if len(row) != 6:
                    raise ValueError(f"{case}: expected 6 fields, got {len(row)}")
                return row
    raise ValueError(f"no case {program}/{case} in {table}")


def report(title, problems):
    """Prints every problem under title; returns the exit status."""
    if not problems:
        return 0
    print(title + ":")
    for p in problems:
        print("  " + p)
    return 1


def escaped(data):
    text = repr(data)[2:-1]
    return text if len(text) <= 200 else text[:200] + f"... ({len(data)} bytes)"


def run(cmd, fixture, stdin_bytes):
    """Returns (status, stdout, stderr, unread input or None)."""
    stdin, stdout, close_fd, unread_file = subprocess.PIPE, subprocess.PIPE, None, None
    if fixture.startswith("rest="):
        unread_file = tempfile.TemporaryFile()
        unread_file.write(stdin_bytes)
        unread_file.seek(0)
        stdin = unread_file
    elif fixture == "nostdin":
        stdin, close_fd = subprocess.DEVNULL, 0
    elif fixture == "full":
        stdout = open("/dev/full", "wb")
    elif fixture == "closed":
        stdout, close_fd = subprocess.DEVNULL, 1
    preexec = (lambda: os.close(close_fd)) if close_fd is not None else None
    feed = {"input": stdin_bytes} if stdin == subprocess.PIPE else {"stdin": stdin}
    proc = subprocess.run(cmd, stdout=stdout, stderr=subprocess.PIPE, preexec_fn=preexec,
                          timeout=120, check=False, **feed)
    unread = None
    if unread_file:
        # The program shared this open file with us, so its offset tells
        # where the next reader of the same file would start.
        unread = unread_file.read()
    return proc.returncode, proc.stdout or b"", proc.stderr, unread


def run_on_terminal(cmd, prompt, typed, console_takes_terminal):
    """Returns (status, stdout, stderr, problem) for a run whose standard
    input is a terminal; problem says what arrived if it was not the whole
    prompt before anything was typed. Typed bytes are what a terminal sends:
    Enter is a carriage return."""
    master, slave = pty.openpty()
    proc = subprocess.Popen(cmd, stdin=slave, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    os.close(slave)
    early = b""
    while len(early) < len(prompt):
        ready, _, _ = select.select([proc.stdout], [], [], 30)
        chunk = os.read(proc.stdout.fileno(), 4096) if ready else b""
        if not chunk:
            break
        early += chunk
    problem = None
    if early != prompt:
        problem = f"before typing, stdout {escaped(early)}, want {escaped(prompt)}"
    if console_takes_terminal:
        # Wine's console reads the terminal in raw mode once it has set it
        # up; what is typed before that is lost to it.
        deadline = time.monotonic() + 30
        while termios.tcgetattr(master)[3] & termios.ICANON and time.monotonic() < deadline:
            time.sleep(0.01)
    os.write(master, typed)
    try:
        rest, err = proc.communicate(timeout=120)
    finally:
        proc.kill()
        os.close(master)
    return proc.returncode, early + rest, err, problem


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("table")
    ap.add_argument("program")
    ap.add_argument("case")
    ap.add_argument("exe")
    ap.add_argument("--name", help="the program's own name (default: PROGRAM)")
    ap.add_argument("--crlf", action="store_true")
    ap.add_argument("--emulator", action="append", default=[])
    ap.add_argument("--console-takes-terminal", action="store_true",
                    help="wait for the program's console to put the terminal in raw mode "
                    "before typing")
    opt = ap.parse_args()
    name = opt.name or opt.program

    _, case, fixture, stdin_field, status_field, stdout_field = find_row(
        opt.table, opt.program, opt.case)
    stdin_bytes = decode(stdin_field)
    want_status = int(status_field)
    want_out = decode(stdout_field)
    if opt.crlf:
        want_out = want_out.replace(b"\n", b"\r\n")
    cmd = opt.emulator + [opt.exe] + (ARGS if fixture == "args" else [])

    problems = []
    if fixture.startswith("tty="):
        status, out, err, problem = run_on_terminal(cmd, decode(fixture[4:]), stdin_bytes,
                                                    opt.console_takes_terminal)
        unread = None
        if problem:
            problems.append(problem)
    else:
        status, out, err, unread = run(cmd, fixture, stdin_bytes)

    if status != want_status:
        problems.append(f"exit status {status}, want {want_status}")
    if fixture in ("full", "closed"):
        lines = err.split(b"\n")
        if len(lines) != 2 or lines[1] or not lines[0].startswith(name.encode() + b": write error"):
            problems.append(f"stderr {escaped(err)}, want one line '{name}: write error...'")
    else:
        if out != want_out:
            problems.append(f"stdout\n  got  {escaped(out)}\n  want {escaped(want_out)}")
        if err:
            problems.append(f"stderr {escaped(err)}, want empty")
    if unread is not None:
        want_unread = decode(fixture[len("rest="):])
        if unread != want_unread:
            problems.append(f"unread input {escaped(unread)}, want {escaped(want_unread)}")

    return report(f"{name}/{case}, fixture {fixture}, input {escaped(stdin_bytes)}", problems)


if __name__ == "__main__":
    sys.exit(main())

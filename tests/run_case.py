#!/usr/bin/env python3
"""Runs one row of the case table against a real program and compares bytes.

usage: run_case.py TABLE ROW-PROGRAM CASE EXE [--name NAME] [--crlf]
                   [--emulator CMD]... [--retry-silent-failure]
                   [--no-posix-fixtures] [--skip REASON]

A row names its program (tripler rows are run on every program built from
that source), a case name, its fixtures, the standard input, the exit status
and the exact standard output. Fields are bare words or C-escaped strings in
double quotes; a string may be repeated ("0"*1048576) and joined ("-"+"9").
The status is a number, or a signal's name when the program must die of it.

Fixtures, joined by commas when a row needs more than one:
  -              standard input and output are pipes
  args           arguments are given, and must change nothing
  rest="..."     standard input is a regular file; after the run, what is
                 left unread in it must be exactly these bytes
  tty="..."      standard input is a terminal: these bytes (the prompt) must
                 arrive before anything is typed, then the input is typed
                 (Enter is "\r", as a terminal sends it)
  hangup="..."   as tty, but the terminal's other side closes once the
                 prompt has arrived                          -> read error (POSIX)
  late           standard input is a non-blocking pipe; each joined piece of
                 the input is written after a pause         (POSIX)
  nostdin        standard input is closed                   -> read error
  wronly         standard input is open for writing only    -> read error (POSIX)
  dir            standard input is a directory              -> read error (POSIX)
  full           standard output is a full device           -> write error
  closed         standard output is closed                  -> write error
  fsize          standard output is a regular file that may not grow past
                 the expected output, SIGXFSZ ignored       -> write error (POSIX)
  fsize-kills    as fsize, with SIGXFSZ at its default      (POSIX)
  reader-gone    standard output is a pipe whose reader closes once it has
                 the expected output, SIGPIPE ignored       -> write error (POSIX)

Each fixture marked with an error wants one line "NAME: read error..." or
"NAME: write error..." on standard error, read error first; every other run
must leave standard error empty. Standard output is compared wherever it can
be read back. With --crlf the expected output has each line feed written as
carriage return and line feed, as a text-mode standard output does.

--retry-silent-failure runs a case once more when it failed with no output
at all, which is how a program fails that never started (Wine's start-up
fails so, rarely); the programs themselves never fail without a diagnostic.
--no-posix-fixtures skips rows that need POSIX facilities, and --skip skips
the case with the reason given; a skipped case exits with 77.
"""

import argparse
import fcntl
import os
import pty
import re
import resource
import select
import signal
import subprocess
import sys
import tempfile
import termios
import time

STRING = r'"(?:[^"\\]|\\.)*"(?:\*\d+)?'
VALUE = re.compile(rf'^{STRING}(?:\+{STRING})*$')
PIECE = re.compile(r'"((?:[^"\\]|\\.)*)"(?:\*(\d+))?')
ARGS = ["7", "--help", "-", "x y"]
SKIPPED = 77
READ_ERRORS = {"nostdin", "wronly", "dir", "hangup"}
WRITE_ERRORS = {"full", "closed", "fsize", "reader-gone"}
POSIX_ONLY = {"hangup", "late", "wronly", "dir", "fsize", "fsize-kills", "reader-gone"}
PAUSE = 0.3


def pieces(field):
    """Decodes a string field into its joined pieces."""
    if not VALUE.match(field):
        raise ValueError(f"not a string: {field}")
    out = []
    for m in PIECE.finditer(field):
        raw = m.group(1).encode("latin-1").decode("unicode_escape")
        out.append(raw.encode("latin-1") * int(m.group(2) or 1))
    return out


def decode(field):
    return b"".join(pieces(field))


def split_outside_quotes(line, is_separator):
    out, cur, quoted, i = [], "", False, 0
    while i < len(line):
        c = line[i]
        if quoted and c == "\\":
            cur += line[i:i + 2]
            i += 2
            continue
        if c == '"':
            quoted = not quoted
        if is_separator(c) and not quoted:
            if cur:
                out.append(cur)
            cur = ""
        else:
            cur += c
        i += 1
    if cur:
        out.append(cur)
    return out


def fields(line):
    """Splits a line at white space outside double quotes."""
    return split_outside_quotes(line, str.isspace)


def fixtures(field):
    """Maps each fixture of a row to its value (None when it has none)."""
    out = {}
    for item in split_outside_quotes(field, lambda c: c == ","):
        name, _, value = item.partition("=")
        if name != "-":
            out[name] = decode(value) if value else None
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


def status_value(field):
    return -getattr(signal, field) if field.startswith("SIG") else int(field)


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


def read_exactly(stream, size):
    """Reads size bytes from a pipe, or what arrives within 30 s."""
    got = b""
    while len(got) < size:
        ready, _, _ = select.select([stream], [], [], 30)
        chunk = os.read(stream.fileno(), size - len(got)) if ready else b""
        if not chunk:
            break
        got += chunk
    return got


def run(cmd, fix, stdin_pieces, want_out):
    """Returns (status, stdout or None where it cannot be read back, stderr,
    unread input or None, problems)."""
    stdin_bytes = b"".join(stdin_pieces)
    stdin, stdout, in_child, problems = subprocess.PIPE, subprocess.PIPE, [], []
    stdin_file = stdout_file = late_writer = None
    opened = []  # descriptors opened here for the program; closed once it has them
    if "rest" in fix:
        stdin = stdin_file = tempfile.TemporaryFile()
        stdin_file.write(stdin_bytes)
        stdin_file.seek(0)
    elif "nostdin" in fix:
        stdin = subprocess.DEVNULL
        in_child.append(lambda: os.close(0))
    elif "wronly" in fix:
        stdin = os.open(os.devnull, os.O_WRONLY)
        opened.append(stdin)
    elif "dir" in fix:
        stdin = os.open(tempfile.gettempdir(), os.O_RDONLY | os.O_DIRECTORY)
        opened.append(stdin)
    elif "late" in fix:
        # The flag is set on the open file, which the program shares.
        stdin, late_writer = os.pipe()
        os.set_blocking(stdin, False)

    if "full" in fix:
        stdout = os.open("/dev/full", os.O_WRONLY)
        opened.append(stdout)
    elif "closed" in fix:
        stdout = subprocess.DEVNULL
        in_child.append(lambda: os.close(1))
    elif "fsize" in fix or "fsize-kills" in fix:
        stdout = stdout_file = tempfile.TemporaryFile()
        hard = resource.getrlimit(resource.RLIMIT_FSIZE)[1]
        in_child.append(lambda: resource.setrlimit(resource.RLIMIT_FSIZE,
                                                   (len(want_out), hard)))
        if "fsize" in fix:
            in_child.append(lambda: signal.signal(signal.SIGXFSZ, signal.SIG_IGN))
    elif "reader-gone" in fix:
        in_child.append(lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN))

    def preexec():
        for step in in_child:
            step()

    proc = subprocess.Popen(cmd, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                            preexec_fn=preexec if in_child else None)
    for fd in opened:
        os.close(fd)
    if late_writer is not None:
        for piece in stdin_pieces:
            time.sleep(PAUSE)
            os.write(late_writer, piece)
        os.close(late_writer)
        if os.get_blocking(stdin):
            problems.append("standard input was left blocking; the flag is the parent's")
        os.close(stdin)
    if "reader-gone" in fix:
        out = read_exactly(proc.stdout, len(want_out))
        proc.stdout.close()
        proc.stdout = None
        proc.stdin.write(stdin_bytes)
        proc.stdin.close()
        proc.stdin = None
        err = proc.stderr.read()
        proc.wait(timeout=120)
    else:
        feed = stdin_bytes if stdin == subprocess.PIPE else None
        out, err = proc.communicate(input=feed, timeout=120)
    if stdout_file:
        stdout_file.seek(0)
        out = stdout_file.read()
    if "full" in fix or "closed" in fix:
        out = None
    # The program shared the input file with us, so its offset tells where
    # the next reader of the same file would start.
    unread = stdin_file.read() if stdin_file else None
    return proc.returncode, out, err, unread, problems


def waiting_in_read(pid):
    try:
        with open(f"/proc/{pid}/syscall", encoding="ascii") as f:
            return f.read().startswith("0 0x0 ")
    except OSError:
        return False


def run_on_terminal(cmd, prompt, typed, console_takes_terminal):
    """Returns (status, stdout, stderr, unread input (None), problems) for a
    run whose standard input is a terminal; a problem says what arrived if it
    was not the whole prompt before anything was typed. Typed bytes are what
    a terminal sends: Enter is a carriage return. With typed None the
    terminal hangs up instead."""
    master, slave = pty.openpty()
    proc = subprocess.Popen(cmd, stdin=slave, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    os.close(slave)
    early = read_exactly(proc.stdout, len(prompt))
    problems = []
    if early != prompt:
        problems.append(f"before typing, stdout {escaped(early)}, want {escaped(prompt)}")
    if console_takes_terminal:
        # Wine's console reads the terminal in raw mode once it has set it
        # up; what is typed before that is lost to it.
        deadline = time.monotonic() + 30
        while termios.tcgetattr(master)[3] & termios.ICANON and time.monotonic() < deadline:
            time.sleep(0.01)
    if typed is None:
        # A terminal that hangs up while a read waits fails the read (EIO);
        # one that hung up before it gives end of input. So the hangup
        # waits until the program waits in read(0, ...), syscall 0 on Linux.
        deadline = time.monotonic() + 30
        while not waiting_in_read(proc.pid) and time.monotonic() < deadline:
            time.sleep(0.01)
        os.close(master)
    else:
        os.write(master, typed)
    try:
        rest, err = proc.communicate(timeout=120)
    finally:
        proc.kill()
        if typed is not None:
            os.close(master)
    return proc.returncode, early + rest, err, None, problems


def check_stderr(err, name, fix):
    """Returns the problem with standard error, or None."""
    kinds = [kind for kind, cause in (("read error", READ_ERRORS), ("write error", WRITE_ERRORS))
             if cause & fix.keys()]
    lines = err.split(b"\n")
    if not kinds:
        return None if not err else f"stderr {escaped(err)}, want empty"
    if lines[-1] != b"" or len(lines) != len(kinds) + 1 or not all(
            line.startswith(f"{name}: {kind}".encode()) for line, kind in zip(lines, kinds)):
        want = " then ".join(f"'{name}: {kind}...'" for kind in kinds)
        return f"stderr {escaped(err)}, want one line each: {want}"
    return None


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
    ap.add_argument("--retry-silent-failure", action="store_true")
    ap.add_argument("--no-posix-fixtures", action="store_true")
    ap.add_argument("--skip", metavar="REASON")
    opt = ap.parse_args()
    name = opt.name or opt.program

    _, case, fixture_field, stdin_field, status_field, stdout_field = find_row(
        opt.table, opt.program, opt.case)
    fix = fixtures(fixture_field)
    if opt.skip:
        print(f"skipped: {opt.skip}")
        return SKIPPED
    if opt.no_posix_fixtures and POSIX_ONLY & fix.keys():
        print(f"skipped: fixture {fixture_field} needs POSIX facilities this target lacks")
        return SKIPPED
    stdin_pieces = pieces(stdin_field)
    want_status = status_value(status_field)
    want_out = decode(stdout_field)
    if opt.crlf:
        want_out = want_out.replace(b"\n", b"\r\n")
    cmd = opt.emulator + [opt.exe] + (ARGS if "args" in fix else [])

    def attempt():
        if "tty" in fix:
            return run_on_terminal(cmd, fix["tty"], b"".join(stdin_pieces),
                                   opt.console_takes_terminal)
        if "hangup" in fix:
            return run_on_terminal(cmd, fix["hangup"], None, opt.console_takes_terminal)
        return run(cmd, fix, stdin_pieces, want_out)

    status, out, err, unread, problems = attempt()
    if opt.retry_silent_failure and status != 0 and not out and not err:
        print(f"exit status {status} with no output at all: the program did not start; "
              "running it once more")
        status, out, err, unread, problems = attempt()

    if status != want_status:
        problems.append(f"exit status {status}, want {want_status}")
    if out is not None and out != want_out:
        problems.append(f"stdout\n  got  {escaped(out)}\n  want {escaped(want_out)}")
    problem = check_stderr(err, name, fix)
    if problem:
        problems.append(problem)
    if unread is not None and unread != fix["rest"]:
        problems.append(f"unread input {escaped(unread)}, want {escaped(fix['rest'])}")

    return report(f"{name}/{case}, fixture {fixture_field}, input "
                  f"{escaped(b''.join(stdin_pieces))}", problems)


if __name__ == "__main__":
    sys.exit(main())

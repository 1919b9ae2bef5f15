#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Runs one row of the case table against a real program and compares bytes.

usage: run_case.py TABLE ROW-PROGRAM CASE EXE [--name NAME] [--windows] [--wasi]
                   [--reasons REASONS-EXE] [--without-stdin WITHOUT-STDIN-EXE]
                   [--emulator CMD]...
                   [--retry-silent-failure] [--console-takes-terminal]
                   [--skip REASON]

A row names its program by its source's folder (it runs on every program
built from there), a case name, its fixtures, the standard input, the exit
status, the exact standard output and, where the run fails, the one line
expected on standard error after "NAME: " (no seventh field: standard error
stays empty); after those, its marks, if any (words that begin with "@",
for the checks that run the row again elsewhere; this driver ignores them).
Fields are bare words or C-escaped strings in double quotes; a string may be
repeated ("0"*1048576) and joined ("-"+"9"). The status is a number, or a
signal's name when the program must die of it. In the standard error
line, {ENAME} stands for the reason the program's C library gives for the
errno value ENAME, and {ENAME|ERROR_NAME} names as well the Win32 error
behind that failure on Windows (under Wine), whose text the system gives
there; {ENAME|ENAME2} names instead the errno value that the Windows C
runtime sets where it finds the failure itself: REASONS-EXE
(tests/reasons.cpp, built with the programs' toolchain and run through the
same emulator) prints each.

Fixtures, joined by commas when a row needs more than one:
  -              standard input and output are pipes
  args           arguments are given, and must change nothing
  rest="..."     standard input is a regular file; after the run, what is
                 left unread in it must be exactly these bytes
  tty="..."      standard input is a terminal: these bytes (the prompt) must
                 arrive before anything is typed, then the input is typed
                 (Enter is "\r", as a terminal sends it)
  hangup="..."   as tty, but once the input (if any) is typed and the
                 program waits to read more, the terminal's other side closes
  stopped        with hangup, the program is stopped (SIGSTOP) while it
                 waits, and continued (SIGCONT) once the terminal has hung
                 up: its read starts again on a terminal hung up before it
  after-read     with hangup, the terminal hangs up once the program's read has
                 taken the typed line and before the program goes on: strace
                 holds that read's return (the first read of the terminal)
                 until then
  nonblocking    with tty or hangup, the terminal is non-blocking; the input
                 is typed a second after the prompt, and a hangup comes
                 while the program waits in poll()
  late           standard input is a non-blocking pipe; each joined piece of
                 the input is written after a pause, and the pipe's writer
                 stays open until the program has ended (or LATE_OPEN
                 seconds have passed, which fails the run)
  read-would-block  standard input is a regular file, and its first two
                 read() calls and first two readv() calls fail with EAGAIN
                 (injected with strace, on that file alone), as a
                 non-blocking input's reads do before and just after a
                 wake-up
  read-fails-later  standard input is a regular file, and its second read()
                 call and second readv() call fail with EIO (injected with
                 strace, on that file alone): the read after the one that
                 took the whole input, which finds its end
  idle           the run may take no more than IDLE_CPU seconds of processor
                 time (user and system, as wait4 reports it) more than a run
                 with its input there at once, however long it waits
  poll-fails     every poll() of the program fails with ENOMEM (injected with
                 strace); with late, the input comes only once the program
                 has ended, or after 10 s, so that it must wait
  poll-interrupted  the first two poll() calls of the program fail with
                 EINTR, as two signals in a row would make them (injected
                 with strace); with late, the input comes once the program
                 waits in the third
  nostdin        standard input is closed
  nohandle       Windows only: the program is started with no standard input
                 handle at all, as a program whose parent gave it none is
                 (by WITHOUT-STDIN-EXE, tests/without_stdin.cpp, run through
                 the same emulator)
  wronly         standard input is open for writing only
  dir            standard input is a directory
  full           standard output is a full device
  closed         standard output is closed
  full-pipe      standard output is a non-blocking pipe that is already full
  fsize          standard output is a regular file that may not grow past
                 the expected output, SIGXFSZ ignored
  fsize-kills    as fsize, with SIGXFSZ at its default
  reader-gone    standard output is a pipe whose reader closes once it has
                 the expected output, SIGPIPE ignored
  close-fails    standard output is a regular file, and closing it fails
                 with EIO (injected with strace, on that file alone), as a
                 network file system reports a late write error; with fsize
                 the flush before the close fails too

Standard output is compared wherever it can be read back. A run that takes
longer than TIMEOUT seconds is killed, with its whole process group, and
fails.

--windows is for programs built for Windows: the expected output has each
line feed written as carriage return and line feed, as a text-mode standard
output does; a reason is the system's text for the row's Win32 error, or,
where the row names none, the C library's text for its errno value; and
rows whose fixtures Windows cannot express are skipped, each
with the reason. --wasi is for WASI modules, run by the emulator (Node's
WASI): rows whose fixtures such a host cannot give a module are skipped,
each with the reason. --retry-silent-failure runs a case once more
when it failed with no output at all, which is how a program fails that
never started (Wine's start-up fails so, rarely); the programs themselves
never fail without a diagnostic. --skip skips the case with the reason
given; a skipped case exits with 77.
"""

import argparse
import os
import pty
import re
import resource
import select
import shutil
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
PAUSE = 0.3
READ_HELD = 2
IDLE_CPU = 0.1
CONSOLE_SETTLE = 5
NONBLOCKING_PAUSE = 1
LATE_OPEN = 10
TIMEOUT = 120
# Fixtures that the Windows programs cannot be given, and why.
NOT_ON_WINDOWS = {
    "poll-fails": "the Windows programs do not wait with poll()",
    "poll-interrupted": "the Windows programs do not wait with poll()",
    "full-pipe": "Windows has no non-blocking pipes; a write waits for room",
    "close-fails": "Wine closes files in its server, not by close()",
    "read-would-block": "the Windows programs do not wait with poll()",
    "read-fails-later": "Wine reads a file by read() calls until it has what was asked, and "
                        "drops a failure that follows some bytes, so the program never meets it",
    "nonblocking": "the Windows programs do not wait with poll()",
    "stopped": "under Wine the console's own process reads the terminal, not the program",
    "after-read": "under Wine the console's own process reads the terminal, not the program",
}
# Fixtures that only the Windows programs can be given, and why.
ONLY_ON_WINDOWS = {
    "nohandle": "only Windows starts a program with no handle for standard input "
                "(a closed one here is nostdin)",
}
# Fixtures that a WASI host (Node's WASI, which the WASI modules run under
# here) cannot give a module as the row means them, and why.
NOT_ON_WASI = {
    "poll-fails": "Node waits for the module in libuv's epoll, not in poll(), which strace fails",
    "poll-interrupted": "Node waits for the module in libuv's epoll, not in poll(), which "
                        "strace interrupts",
    "read-would-block": "Node cannot wait for a regular file (libuv's epoll refuses one)",
    "nostdin": "Node opens /dev/null in place of a closed standard input",
    "closed": "Node opens /dev/null in place of a closed standard output",
    "dir": "Node's WASI reads a directory as a bad descriptor (EBADF), not as a directory",
    "hangup": "a WASI module has no terminal to check for a hang-up, and Node aborts on a "
              "terminal that hung up",
    "fsize-kills": "Node ignores SIGXFSZ: a write past the file size limit fails instead",
}
# Fixtures made with strace's fault injection.
STRACED = ("poll-fails", "poll-interrupted", "close-fails", "read-would-block", "read-fails-later",
           "after-read")
# A call to poll, or to ppoll, which some C libraries use for it, in strace's log.
POLL_CALL = re.compile(rb"^\d+ +p?poll\(", re.M)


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


def rows(table):
    """Each row of the table: its fields and its marks (the words after the
    fields that begin with "@"), as two lists."""
    with open(table, encoding="ascii") as f:
        for line in f:
            row = fields(line)
            if row and not row[0].startswith("#"):
                marks = []
                while len(row) > 2 and row[-1].startswith("@"):
                    marks.insert(0, row.pop())
                yield row, marks


def find_row(table, program, case):
    for row, _ in rows(table):
        if row[:2] == [program, case]:
            if len(row) not in (6, 7):
                raise ValueError(f"{case}: expected 6 or 7 fields, got {len(row)}")
            return row + ['""'] * (7 - len(row))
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


STARTED = []  # process groups of the programs started, killed if the driver is stopped


def start(cmd, in_child=(), **kwargs):
    """Starts cmd in a process group of its own, so that a run that hangs
    is killed whole, Wine's process under it included; in_child are steps
    to take in the child before cmd runs."""
    def preexec():
        os.setpgid(0, 0)
        for step in in_child:
            step()

    proc = subprocess.Popen(cmd, stderr=subprocess.PIPE, preexec_fn=preexec, **kwargs)
    STARTED.append(proc.pid)
    return proc


def kill_group(pgid):
    try:
        os.killpg(pgid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def finish(proc, problems, feed=None):
    """Waits for proc as communicate does; past TIMEOUT seconds kills its
    process group and notes that it timed out. Returns (stdout, stderr)."""
    try:
        return proc.communicate(input=feed, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        problems.append(f"timed out after {TIMEOUT} s; killed")
    kill_group(proc.pid)
    try:
        return proc.communicate(timeout=10)
    except subprocess.TimeoutExpired:
        problems.append("its output stayed open once it was killed")
        proc.wait()
        return b"", b""


def full_pipe():
    """Returns (reader, writer) of a pipe whose writer is non-blocking and
    whose buffer is full."""
    reader, writer = os.pipe()
    os.set_blocking(writer, False)
    try:
        while True:
            os.write(writer, b"x" * 65536)
    except BlockingIOError:
        pass
    return reader, writer


def under_strace(cmd, inject, log=os.devnull):
    """Returns cmd run under strace with the injections inject, and the
    environment to run it with (None: this one)."""
    env = None
    # LeakSanitizer's check at exit traces the program, which strace
    # already does.
    if "ASAN_OPTIONS" in os.environ:
        env = dict(os.environ, ASAN_OPTIONS=os.environ["ASAN_OPTIONS"] + ":detect_leaks=0")
    return ["strace", "-f", "-qq", "-o", log] + inject + cmd, env


def traced_pid(pid):
    """The process that strace (pid) traces: its only child, or -1."""
    try:
        with open(f"/proc/{pid}/task/{pid}/children", encoding="ascii") as f:
            return int(f.read().split()[0])
    except (OSError, IndexError):
        return -1


def run(cmd, fix, stdin_pieces, want_out):
    """Returns (status, stdout or None where it cannot be read back, stderr,
    unread input or None, problems)."""
    with tempfile.TemporaryDirectory() as folder:
        return run_in(folder, cmd, fix, stdin_pieces, want_out)


def run_in(folder, cmd, fix, stdin_pieces, want_out):
    """run, with folder for the files it makes."""
    stdin_bytes = b"".join(stdin_pieces)
    stdin, stdout, in_child, problems = subprocess.PIPE, subprocess.PIPE, [], []
    stdin_file = stdout_file = late_writer = None
    opened = []  # descriptors opened here for the program; closed once it has them
    if {"rest", "read-would-block", "read-fails-later"} & fix.keys():
        # Named, so that strace can tell its descriptor.
        in_path = os.path.join(folder, "stdin")
        stdin = stdin_file = open(in_path, "w+b")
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
    elif "full-pipe" in fix:
        filler, stdout = full_pipe()
        opened.append(stdout)
    elif "closed" in fix:
        stdout = subprocess.DEVNULL
        in_child.append(lambda: os.close(1))
    elif "fsize" in fix or "fsize-kills" in fix:
        # Named, so that strace can tell its descriptor (close-fails).
        out_path = os.path.join(folder, "stdout")
        stdout = stdout_file = open(out_path, "w+b")
        hard = resource.getrlimit(resource.RLIMIT_FSIZE)[1]
        in_child.append(lambda: resource.setrlimit(resource.RLIMIT_FSIZE,
                                                   (len(want_out), hard)))
        if "fsize" in fix:
            in_child.append(lambda: signal.signal(signal.SIGXFSZ, signal.SIG_IGN))
    elif "reader-gone" in fix:
        in_child.append(lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN))
    elif "close-fails" in fix:
        # A file of its own, named, so that strace can tell its descriptor.
        out_path = os.path.join(folder, "stdout")
        stdout = stdout_file = open(out_path, "w+b")

    env = None
    strace_log = os.path.join(folder, "strace.log")
    inject = []
    if "poll-fails" in fix:
        inject = ["-e", "trace=poll,ppoll", "-e", "inject=poll,ppoll:error=ENOMEM"]
    elif "poll-interrupted" in fix:
        inject = ["-e", "trace=poll,ppoll", "-e", "inject=poll,ppoll:error=EINTR:when=1..2"]
    elif "read-would-block" in fix:
        # A C library reads into its buffer with read, or with readv into
        # the caller's memory and its buffer (musl); strace counts the calls
        # of each apart.
        inject = ["-P", in_path, "-e", "trace=read,readv", "-e",
                  "inject=read,readv:error=EAGAIN:when=1..2"]
    elif "read-fails-later" in fix:
        inject = ["-P", in_path, "-e", "trace=read,readv", "-e",
                  "inject=read,readv:error=EIO:when=2"]
    elif "close-fails" in fix:
        # -P: only the calls on that file are traced, and so failed.
        inject = ["-P", out_path, "-e", "trace=close", "-e", "inject=close:error=EIO"]
    if inject:
        # The log is read only to count polls; written beside the program's
        # output, it would meet the same file size limit (fsize).
        log = strace_log if "poll-interrupted" in fix else os.devnull
        cmd, env = under_strace(cmd, inject, log)

    proc = start(cmd, in_child, stdin=stdin, stdout=stdout, env=env)
    for fd in opened:
        os.close(fd)
    if late_writer is not None:
        if "poll-fails" in fix:
            # The program must find the pipe empty and wait, however slowly
            # it starts: the input comes only once it has ended, or after a
            # while if it waits on (a wait that fails and is tried again).
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        if "poll-interrupted" in fix:
            # Interrupted twice, the program must wait a third time.
            def polls():
                try:
                    with open(strace_log, "rb") as f:
                        return len(POLL_CALL.findall(f.read()))
                except FileNotFoundError:
                    return 0
            wait_until(lambda: polls() >= 3 or proc.poll() is not None)
            if polls() < 3:
                problems.append(f"{polls()} poll calls seen, want a third after the two "
                                "interrupted ones")
        for piece in stdin_pieces:
            time.sleep(PAUSE)
            os.write(late_writer, piece)
        # With the writer open, only the input itself can end the wait.
        try:
            proc.wait(timeout=LATE_OPEN)
        except subprocess.TimeoutExpired:
            problems.append(f"still running {LATE_OPEN} s after its input came, "
                            "with the pipe's writer open")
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
        _, err = finish(proc, problems)
    else:
        feed = stdin_bytes if stdin == subprocess.PIPE else None
        out, err = finish(proc, problems, feed)
    if "full-pipe" in fix:
        # Nothing of the program's may have got past the filler.
        os.set_blocking(filler, False)
        try:
            chunk = b"x"
            while chunk:
                chunk = os.read(filler, 65536)
                if chunk.strip(b"x"):
                    problems.append("the full pipe got more than its filler")
                    break
        except BlockingIOError:
            pass
        os.close(filler)
    if stdout_file:
        stdout_file.seek(0)
        out = stdout_file.read()
    if {"full", "closed", "full-pipe"} & fix.keys():
        out = None
    # The program shared the input file with us, so its offset tells where
    # the next reader of the same file would start.
    unread = stdin_file.read() if "rest" in fix else None
    return proc.returncode, out, err, unread, problems


def wait_until(condition, seconds=30):
    """Polls condition until it holds or seconds have passed."""
    deadline = time.monotonic() + seconds
    while not condition() and time.monotonic() < deadline:
        time.sleep(0.01)


# The system calls that show the program waiting, as /proc/PID/syscall names
# them on x86-64 (where an emulated program's calls are its emulator's):
# read(0, ...), and poll or ppoll.
READ_SYSCALL = ("0 0x0 ",)
POLL_SYSCALLS = ("7 ", "271 ")


def waiting_in(pid, calls):
    try:
        with open(f"/proc/{pid}/syscall", encoding="ascii") as f:
            return f.read().startswith(calls)
    except OSError:
        return False


def reads_done(pid):
    """The number of read calls pid has made and ended, or -1."""
    try:
        with open(f"/proc/{pid}/io", encoding="ascii") as f:
            return int(re.search(r"^syscr: (\d+)", f.read(), re.M).group(1))
    except OSError:
        return -1


def process_state(pid):
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii") as f:
            return f.read().rpartition(")")[2].split()[0]
    except OSError:
        return None


def run_on_terminal(cmd, prompt, typed, fix, console_takes_terminal):
    """Returns (status, stdout, stderr, unread input (None), problems) for a
    run whose standard input is a terminal (fixtures tty or hangup, stopped,
    after-read, nonblocking); a problem says what arrived if it was not the
    whole prompt before anything was typed. Typed bytes are what a terminal
    sends: Enter is a carriage return, Ctrl+D is "\\x04"."""
    hang_up = "hangup" in fix
    master, slave = pty.openpty()
    if "nonblocking" in fix:
        # The flag is set on the open file, which the program shares.
        os.set_blocking(slave, False)
    env = None
    if "after-read" in fix:
        cmd, env = under_strace(cmd, ["-P", os.ttyname(slave), "-e", "trace=read", "-e",
                                      f"inject=read:delay_exit={READ_HELD}s:when=1"])
    proc = start(cmd, stdin=slave, stdout=subprocess.PIPE, env=env)
    os.close(slave)
    early = read_exactly(proc.stdout, len(prompt))
    pid = traced_pid(proc.pid) if "after-read" in fix else proc.pid
    problems = []
    if early != prompt:
        problems.append(f"before typing, stdout {escaped(early)}, want {escaped(prompt)}")
    if console_takes_terminal:
        # Wine's console reads the terminal in raw mode once it has set it
        # up; what is typed before that is lost to it.
        wait_until(lambda: not termios.tcgetattr(master)[3] & termios.ICANON)
    reads = reads_done(pid)
    if typed:
        if "nonblocking" in fix:
            # The program waits for the typing, and the wait must cost it
            # nothing (see idle).
            time.sleep(NONBLOCKING_PAUSE)
        os.write(master, typed)
    if hang_up:
        # A terminal that hangs up while a read waits fails the read (EIO);
        # one that hung up before the read (or before a wait in poll ended)
        # gives end of input, as Ctrl+D does. So the hangup waits until the
        # program waits: in read(0, ...) (syscall 0 on x86-64), after the
        # reads of what was typed, or, non-blocking, in poll. Under Wine the
        # console's own process reads the terminal from the start and the
        # program's read shows nowhere, so the hangup comes CONSOLE_SETTLE
        # seconds after the prompt and raw mode. With after-read, the
        # program is held (by strace: tracing stop, state t) at the end of
        # the read that took the typed line.
        def read_held():
            return (process_state(pid) == "t" and waiting_in(pid, READ_SYSCALL)
                    and reads_done(pid) > reads)

        if console_takes_terminal:
            time.sleep(CONSOLE_SETTLE)
        elif "nonblocking" in fix:
            wait_until(lambda: waiting_in(proc.pid, POLL_SYSCALLS))
        elif "after-read" in fix:
            wait_until(read_held)
        else:
            wait_until(lambda: waiting_in(proc.pid, READ_SYSCALL)
                       and (not typed or reads_done(proc.pid) > reads))
        if "stopped" in fix:
            # Stopped, the program leaves its read; continued, it reads
            # again, from a terminal that has hung up by then.
            os.kill(proc.pid, signal.SIGSTOP)
            wait_until(lambda: process_state(proc.pid) == "T")
        os.close(master)
        if "stopped" in fix:
            os.kill(proc.pid, signal.SIGCONT)
        if "after-read" in fix and not read_held():
            problems.append(f"the hangup came after the read of the line returned "
                            f"(held {READ_HELD} s)")
    rest, err = finish(proc, problems)
    if not hang_up:
        os.close(master)
    return proc.returncode, early + rest, err, None, problems


def check_stderr(err, name, want, newline):
    """Returns the problem with standard error, or None. want is the line
    (after "NAME: ") that must stand there, or empty for none."""
    if not want:
        return None if not err else f"stderr {escaped(err)}, want empty"
    line = f"{name}: {want}".encode() + newline
    if err != line:
        return f"stderr {escaped(err)}, want {escaped(line)}"
    return None


# {ENAME}, {ENAME|ERROR_NAME} or {ENAME|ENAME2} in a row's standard error line.
REASON = re.compile(r"\{(E[A-Z0-9]+)(?:\|(E[A-Z0-9_]+))?\}")


def reasons_of(cmd, names, retry):
    """Maps each errno name to the reason the program's C library gives for
    it, as cmd NAME... prints them, one line each."""
    for _ in range(2 if retry else 1):
        run = subprocess.run(cmd + names, stdin=subprocess.DEVNULL, capture_output=True,
                             timeout=TIMEOUT, check=False)
        lines = run.stdout.decode("ascii", "replace").splitlines()
        if run.returncode == 0 and len(lines) == len(names) and all(lines):
            return dict(zip(names, lines))
        if run.stdout or run.stderr:
            break
    raise SystemExit(f"{' '.join(cmd)} {' '.join(names)}: exit status {run.returncode}, "
                     f"stdout {escaped(run.stdout)}, stderr {escaped(run.stderr)}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("table")
    ap.add_argument("program")
    ap.add_argument("case")
    ap.add_argument("exe")
    ap.add_argument("--name", help="the program's own name (default: PROGRAM)")
    ap.add_argument("--windows", action="store_true",
                    help="the program is built for Windows (see above)")
    ap.add_argument("--wasi", action="store_true",
                    help="the program is a WASI module, run by a WASI host (see above)")
    ap.add_argument("--reasons", metavar="REASONS-EXE",
                    help="prints the C library's reason for each errno name given")
    ap.add_argument("--without-stdin", metavar="WITHOUT-STDIN-EXE",
                    help="runs the program given with no standard input handle (nohandle)")
    ap.add_argument("--emulator", action="append", default=[])
    ap.add_argument("--console-takes-terminal", action="store_true",
                    help="wait for the program's console to put the terminal in raw mode "
                    "before typing")
    ap.add_argument("--retry-silent-failure", action="store_true")
    ap.add_argument("--skip", metavar="REASON")
    opt = ap.parse_args()
    name = opt.name or opt.program

    _, case, fixture_field, stdin_field, status_field, stdout_field, stderr_field = find_row(
        opt.table, opt.program, opt.case)
    fix = fixtures(fixture_field)
    if opt.skip:
        print(f"skipped: {opt.skip}")
        return SKIPPED
    cannot = NOT_ON_WINDOWS if opt.windows else NOT_ON_WASI if opt.wasi else {}
    for fixture in sorted(fix.keys() & cannot.keys()):
        print(f"skipped: fixture {fixture}: {cannot[fixture]}")
        return SKIPPED
    for fixture in fix.keys() & ONLY_ON_WINDOWS.keys() if not opt.windows else ():
        print(f"skipped: fixture {fixture}: {ONLY_ON_WINDOWS[fixture]}")
        return SKIPPED
    if fix.keys() & set(STRACED) and not shutil.which("strace"):
        print("skipped: strace not found (Debian package strace)")
        return SKIPPED
    stdin_pieces = pieces(stdin_field)
    if opt.windows and b"\x04" in b"".join(stdin_pieces) and {"tty", "hangup"} & fix.keys():
        print("skipped: Ctrl+D ends no input on the Windows console")
        return SKIPPED
    want_status = status_value(status_field)
    want_out = decode(stdout_field)
    want_err = decode(stderr_field).decode("ascii")
    def reason_name(m):
        return m.group(2) if opt.windows and m.group(2) else m.group(1)

    names = [reason_name(m) for m in REASON.finditer(want_err)]
    if names:
        if not opt.reasons:
            raise SystemExit(f"{case}: the row names a reason; --reasons is needed")
        reasons = reasons_of(opt.emulator + [opt.reasons], names, opt.retry_silent_failure)
        want_err = REASON.sub(lambda m: reasons[reason_name(m)], want_err)
    if opt.windows:
        want_out = want_out.replace(b"\n", b"\r\n")
    cmd = opt.emulator + [opt.exe] + (ARGS if "args" in fix else [])
    if "nohandle" in fix:
        if not opt.without_stdin:
            raise SystemExit(f"{case}: fixture nohandle needs --without-stdin")
        # Under Wine a path relative to the current folder names the same
        # file, whatever drive the folder is on.
        cmd = opt.emulator + [opt.without_stdin, os.path.relpath(opt.exe)]

    def cpu_seconds(action):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        result = action()
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        return result, (after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)

    def attempt():
        result, cpu = cpu_seconds(run_once)
        if "idle" in fix:
            # Starting costs what it costs (an emulator's start-up too);
            # the wait may add no more than IDLE_CPU to it.
            _, ready = cpu_seconds(lambda: run(cmd, {}, stdin_pieces, want_out))
            if cpu - ready > IDLE_CPU:
                result[4].append(f"used {cpu:.3f} s of processor time, {ready:.3f} s with "
                                 f"its input there at once; want at most {IDLE_CPU} s more")
        return result

    def run_once():
        if "tty" in fix or "hangup" in fix:
            return run_on_terminal(cmd, fix["tty"] if "tty" in fix else fix["hangup"],
                                   b"".join(stdin_pieces), fix, opt.console_takes_terminal)
        return run(cmd, fix, stdin_pieces, want_out)

    status, out, err, unread, problems = attempt()
    if opt.retry_silent_failure and status != 0 and not out and not err and not problems:
        print(f"exit status {status} with no output at all: the program did not start; "
              "running it once more")
        status, out, err, unread, problems = attempt()

    if status != want_status:
        problems.append(f"exit status {status}, want {want_status}")
    if out is not None and out != want_out:
        problems.append(f"stdout\n  got  {escaped(out)}\n  want {escaped(want_out)}")
    problem = check_stderr(err, name, want_err, b"\r\n" if opt.windows else b"\n")
    if problem:
        problems.append(problem)
    if unread is not None and unread != fix["rest"]:
        problems.append(f"unread input {escaped(unread)}, want {escaped(fix['rest'])}")

    return report(f"{name}/{case}, fixture {fixture_field}, input "
                  f"{escaped(b''.join(stdin_pieces))}", problems)


if __name__ == "__main__":
    # Stopped (Ctrl-C, or ctest's time limit), the driver takes the program
    # it runs with it.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    try:
        status = main()
    except BaseException:
        for group in STARTED:
            kill_group(group)
        raise
    sys.exit(status)

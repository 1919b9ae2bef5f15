#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Measures what one run of each shipped program costs, side by side with two
empty static-pie programs: one linked against musl, as the shipped ones are,
one against the GNU C library; and what a read of huge input costs, side by
side with a plain C scanf("%d") program linked as they are, and cat.

usage: bench.py --strip STRIP --musl-empty EXE --gnu-empty EXE --scanf EXE
                [--compiler TEXT] --shipped NAME=EXE...

- size: each program stripped (as the packages hold it), by STRIP;
- instructions for one run on input "10", counted by valgrind's callgrind
  (exact, and the same on a busy machine);
- wall time of one run against the musl empty program's: PAIRS pairs of
  runs, the two commands alternating (each pair in turn empty first and
  program first), each started with posix_spawn and waited for; the ratio
  of each pair, and their median and quartiles. A slow spell of the machine
  slows both runs of a pair, so the median holds where a mean or a best
  time would not;
- huge input, from a file: spaces then "10"; the instructions of a run on
  HUGE_COUNTED bytes of them (callgrind), and the processor time (user and
  system, as wait4 reports it) of a run on HUGE_TIMED bytes, the median of
  HUGE_ROUNDS runs that take turns, against the scanf program's, with cat's
  as the floor.

It prints a line as each stage starts and, within a stage, how far it is
at least every 20 s; then the tables and the targets of each shipped
program, and exits with 1 when any target is missed.
"""

import argparse
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PAIRS = 3000
# Per shipped program: at most this many bytes stripped, this times the GNU
# empty program's instructions, this times the musl empty program's wall
# time (the median of the pairs' ratios).
TARGETS = {"size": 128 * 1024, "vs_gnu_instr": 0.12, "vs_musl_time": 1.35}
# On huge input, per shipped program: at most the scanf program's
# instructions and processor time.
HUGE_TARGETS = {"vs_scanf_instr": 1.0, "vs_scanf_cpu": 1.0}
HUGE_COUNTED = 16 << 20
HUGE_TIMED = 1 << 30
HUGE_ROUNDS = 3

# A stage says how far it is at least every 20 s: a line is due once this
# many seconds have passed, and no single step between checks takes more
# than a second.
PROGRESS_EVERY = 15
last_said = time.monotonic()


def stage(text):
    global last_said
    print(f"bench: {text}", flush=True)
    last_said = time.monotonic()


def progress(done, total, what):
    """Says how far a stage is, when nothing was said for a while."""
    if time.monotonic() - last_said >= PROGRESS_EVERY:
        stage(f"  {done} of {total} {what}")


def stripped_size(strip, exe):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "stripped")
        subprocess.run([strip, "-o", out, exe], check=True)
        return os.path.getsize(out)


def instructions(exe, path):
    with open(path, "rb") as stdin:
        run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                              exe], stdin=stdin, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True, check=True)
    return int(re.search(r"Collected : (\d+)", run.stderr).group(1))


def one_run(exe, actions):
    """Wall time (ns) of one run, started and waited for as a script does."""
    start = time.perf_counter_ns()
    pid = os.posix_spawn(exe, [exe], {}, file_actions=actions)
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter_ns() - start
    if status != 0:
        sys.exit(f"bench.py: {exe} failed")
    return elapsed


def time_ratios(empty, exe, path, what):
    """The ratio of exe's wall time to empty's in each of PAIRS pairs of
    runs on path (the two alternate which runs first), and the wall times
    (ns) of exe and of empty."""
    actions = [(os.POSIX_SPAWN_OPEN, 0, path, os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)]
    ratios, times, base_times = [], [], []
    for i in range(PAIRS):
        progress(i, PAIRS, f"pairs ({what})")
        if i % 2 == 0:
            base = one_run(empty, actions)
            this = one_run(exe, actions)
        else:
            this = one_run(exe, actions)
            base = one_run(empty, actions)
        ratios.append(this / base)
        times.append(this)
        base_times.append(base)
    return ratios, times, base_times


def white_space_file(path, spaces):
    """Writes spaces spaces, then "10" and a line feed, to path."""
    chunk = b" " * (1 << 20)
    with open(path, "wb") as f:
        for done in range(spaces // len(chunk)):
            progress(done, spaces // len(chunk), "MiB written")
            f.write(chunk)
        f.write(b" " * (spaces % len(chunk)) + b"10\n")


def cpu_time(exe, path):
    """Processor time (s, user and system) of one run of exe on path."""
    actions = [(os.POSIX_SPAWN_OPEN, 0, path, os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)]
    pid = os.posix_spawn(exe, [exe], {}, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    if status != 0:
        sys.exit(f"bench.py: {exe} failed")
    return usage.ru_utime + usage.ru_stime


def huge_input(folder, programs):
    """{name: (instructions on HUGE_COUNTED, median processor time on
    HUGE_TIMED)} for each of programs."""
    counted, timed = os.path.join(folder, "counted"), os.path.join(folder, "timed")
    stage(f"huge input: writing {HUGE_COUNTED >> 20} MiB and {HUGE_TIMED >> 20} MiB of "
          f"spaces, then 10")
    white_space_file(counted, HUGE_COUNTED)
    white_space_file(timed, HUGE_TIMED)
    stage(f"counting instructions with callgrind ({HUGE_COUNTED >> 20} MiB)")
    instr = {}
    for done, (name, exe) in enumerate(programs.items()):
        progress(done, len(programs), "programs")
        instr[name] = instructions(exe, counted)
    stage(f"processor time ({HUGE_TIMED >> 20} MiB), {HUGE_ROUNDS} runs each, taking turns")
    names = list(programs)
    times = {name: [] for name in names}
    for r in range(HUGE_ROUNDS):
        for name in names[r % len(names):] + names[:r % len(names)]:
            progress(r, HUGE_ROUNDS, "rounds")
            times[name].append(cpu_time(programs[name], timed))
    return {name: (instr[name], statistics.median(times[name])) for name in names}


def cpu_model():
    try:
        with open("/proc/cpuinfo", encoding="ascii", errors="replace") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def named(value):
    name, _, exe = value.partition("=")
    return name, exe


def verdict(value, limit, form="{:.3f}"):
    return (f"{form.format(value)} (<= {form.format(limit)}: "
            f"{'met' if value <= limit else 'MISSED'})")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--compiler", default="")
    ap.add_argument("--strip", required=True)
    ap.add_argument("--musl-empty", required=True)
    ap.add_argument("--gnu-empty", required=True)
    ap.add_argument("--scanf", required=True)
    ap.add_argument("--shipped", action="append", required=True, type=named)
    opt = ap.parse_args()
    if shutil.which("valgrind") is None:
        sys.exit("bench.py: needs valgrind (Debian package valgrind)")
    musl, gnu = "empty (musl)", "empty (GNU C library)"
    programs = {musl: opt.musl_empty, gnu: opt.gnu_empty, **dict(opt.shipped)}
    cat, scanf = "cat", "scanf (musl)"
    readers = {cat: shutil.which("cat"), scanf: opt.scanf, **dict(opt.shipped)}

    with tempfile.TemporaryDirectory() as folder:
        ten = os.path.join(folder, "ten")
        with open(ten, "wb") as f:
            f.write(b"10\n")
        results = {name: {} for name in programs}
        stage("sizes, stripped")
        for name, exe in programs.items():
            results[name]["size"] = stripped_size(opt.strip, exe)
        stage("counting instructions with callgrind (input 10)")
        for done, (name, exe) in enumerate(programs.items()):
            progress(done, len(programs), "programs")
            results[name]["instr"] = instructions(exe, ten)
        stage(f"timing each program against the musl empty one, {PAIRS} pairs of runs each")
        results[musl]["time"] = (1.0, 1.0, 1.0)
        empty_times = []
        for name, exe in programs.items():
            if name != musl:
                ratios, times, base_times = time_ratios(opt.musl_empty, exe, ten, name)
                results[name]["time"] = statistics.quantiles(ratios, n=4)
                results[name]["per_run"] = statistics.median(times)
                empty_times += base_times
        results[musl]["per_run"] = statistics.median(empty_times)
        huge = huge_input(folder, readers)

    print()
    print(f"Machine: {platform.machine()}, {os.cpu_count()} cores, {cpu_model()}")
    print(f"System: {platform.system()} {platform.release()}")
    print(f"Compiler: {opt.compiler}")
    print()
    print(f"One run on input 10: size stripped; instructions by callgrind; wall time per run "
          f"(median) and against the musl empty program's, median of {PAIRS} pairs' ratios "
          f"(quartiles)")
    print()
    print("| program | size | instructions | vs GNU empty | per run | vs musl empty |")
    print("|---|--:|--:|--:|--:|--:|")
    for name, row in results.items():
        q1, median, q3 = row["time"]
        print(f"| {name} | {row['size'] / 1024:.1f} KiB | {row['instr']:,} "
              f"| {row['instr'] / results[gnu]['instr']:.3f} | {row['per_run'] / 1e6:.3f} ms "
              f"| {median:.2f} ({q1:.2f} to {q3:.2f}) |")

    print()
    print(f"Huge input, from a file: {HUGE_COUNTED >> 20} MiB of spaces then 10, "
          f"instructions by callgrind; {HUGE_TIMED >> 20} MiB of spaces then 10, processor "
          f"time (user and system), median of {HUGE_ROUNDS} runs")
    print()
    print("| program | instructions | vs scanf | processor time | vs scanf |")
    print("|---|--:|--:|--:|--:|")
    for name, (instr, cpu) in huge.items():
        print(f"| {name} | {instr:,} | {instr / huge[scanf][0]:.3f} | {cpu:.2f} s "
              f"| {cpu / huge[scanf][1]:.3f} |")

    print()
    missed = False
    for name, _ in opt.shipped:
        row = results[name]
        figures = {"size": row["size"], "vs_gnu_instr": row["instr"] / results[gnu]["instr"],
                   "vs_musl_time": row["time"][1],
                   "vs_scanf_instr": huge[name][0] / huge[scanf][0],
                   "vs_scanf_cpu": huge[name][1] / huge[scanf][1]}
        limits = {**TARGETS, **HUGE_TARGETS}
        missed |= any(figures[k] > limits[k] for k in limits)
        print(f"{name}: size {verdict(figures['size'], TARGETS['size'], '{:,}')} bytes; "
              f"instructions {verdict(figures['vs_gnu_instr'], TARGETS['vs_gnu_instr'])} "
              f"x GNU empty; wall time {verdict(figures['vs_musl_time'], TARGETS['vs_musl_time'])}"
              f" x musl empty; huge input: instructions "
              f"{verdict(figures['vs_scanf_instr'], HUGE_TARGETS['vs_scanf_instr'])}, processor "
              f"time {verdict(figures['vs_scanf_cpu'], HUGE_TARGETS['vs_scanf_cpu'])} x scanf")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Measures what one run of each shipped program costs, side by side with two
empty static-pie programs: one linked against musl, as the shipped ones are,
one against the GNU C library.

usage: bench.py --strip STRIP --musl-empty EXE --gnu-empty EXE [--compiler TEXT]
                --shipped NAME=EXE...

- size: each program stripped (as the packages hold it), by STRIP;
- instructions for one run on input "10", counted by valgrind's callgrind
  (exact, and the same on a busy machine);
- wall time of one run against the musl empty program's: PAIRS pairs of
  runs, the two commands alternating (each pair in turn empty first and
  program first), each started with posix_spawn and waited for; the ratio
  of each pair, and their median and quartiles. A slow spell of the machine
  slows both runs of a pair, so the median holds where a mean or a best
  time would not.

It prints a line as each stage starts and, within a stage, how far it is
at least every 20 s; then the table and the targets of each shipped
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
    ap.add_argument("--shipped", action="append", required=True, type=named)
    opt = ap.parse_args()
    if shutil.which("valgrind") is None:
        sys.exit("bench.py: needs valgrind (Debian package valgrind)")
    musl, gnu = "empty (musl)", "empty (GNU C library)"
    programs = {musl: opt.musl_empty, gnu: opt.gnu_empty, **dict(opt.shipped)}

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
    missed = False
    for name, _ in opt.shipped:
        row = results[name]
        figures = {"size": row["size"], "vs_gnu_instr": row["instr"] / results[gnu]["instr"],
                   "vs_musl_time": row["time"][1]}
        missed |= any(figures[k] > TARGETS[k] for k in TARGETS)
        print(f"{name}: size {verdict(figures['size'], TARGETS['size'], '{:,}')} bytes; "
              f"instructions {verdict(figures['vs_gnu_instr'], TARGETS['vs_gnu_instr'])} "
              f"x GNU empty; wall time {verdict(figures['vs_musl_time'], TARGETS['vs_musl_time'])}"
              f" x musl empty")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())

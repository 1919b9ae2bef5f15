#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Measures what one run of each program costs, and what huge inputs cost.

usage: bench.py --data DIR [--compiler TEXT] --dynamic-empty EXE --static-empty EXE
                --scanf EXE [--other NAME=EXE]... --shipped NAME=EXE...

- instructions for one run on input "10", counted by valgrind's callgrind
  (exact, and the same on a busy machine), against both empty programs;
- wall time per run, as a script pays it: RUNS runs of every program in
  turn, started with posix_spawn and waited for, best of ROUNDS rounds;
- instructions per byte, on 1 MB versions of the two files below: what
  their wall times show, without the machine's noise;
- wall time and peak memory (the maximum resident set) on 100 MB of digits
  and on 100 MB of spaces followed by 25, the best of FILE_ROUNDS rounds.

It prints a line as each stage starts and, within a stage, how far it is
at least every 20 s; then the tables and the targets of each shipped
program, and exits with 1 when any target is missed.
"""

import argparse
import os
import platform
import re
import shutil
import subprocess
import sys
import time

TIME = "/usr/bin/time"
SIZE = 100_000_000
SMALL = 1_000_000
RUNS = 1000
ROUNDS = 5
FILE_ROUNDS = 15
INPUTS = {
    "digits": (b"7", b"\n"),
    "spaces": (b" ", b"25\n"),
}
# Per shipped program: at most these times the dynamic and the static-pie
# empty program's instructions, this times the scanf program's wall time per
# run and on each file, and this many MiB of peak over the empty program's.
TARGETS = {"vs_dynamic": 0.55, "vs_static": 1.06, "per_run": 0.75, "file_time": 1.0,
           "peak_mib": 4.0}


# A stage says how far it is at least this often (seconds).
PROGRESS_EVERY = 20
last_said = time.monotonic()


def stage(text):
    global last_said
    print(f"bench: {text}", flush=True)
    last_said = time.monotonic()


def progress(done, total, what):
    """Says how far a stage is, when nothing was said for a while."""
    if time.monotonic() - last_said >= PROGRESS_EVERY:
        stage(f"  {done} of {total} {what}")


def make_input(path, fill, tail, size):
    if os.path.exists(path) and os.path.getsize(path) == size:
        return
    chunk = fill * (1 << 20)
    with open(path, "wb") as f:
        left = size - len(tail)
        while left > 0:
            f.write(chunk[:left])
            left -= min(left, len(chunk))
        f.write(tail)


def instructions(exe, path):
    with open(path, "rb") as stdin:
        run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                              exe], stdin=stdin, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True, check=True)
    return int(re.search(r"Collected : (\d+)", run.stderr).group(1))


def per_run_times(programs, path):
    """Best mean wall time per run (s) of each program, RUNS runs a round.

    Programs take turns run by run, so a slow spell of the machine hits all
    alike. Each child opens its own input and /dev/null itself."""
    actions = [(os.POSIX_SPAWN_OPEN, 0, path, os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)]
    best = {}
    for done in range(ROUNDS):
        progress(done, ROUNDS, "rounds")
        total = dict.fromkeys(programs, 0)
        for _ in range(RUNS):
            for name, exe in programs.items():
                start = time.perf_counter_ns()
                pid = os.posix_spawn(exe, [exe], {}, file_actions=actions)
                _, status = os.waitpid(pid, 0)
                total[name] += time.perf_counter_ns() - start
                if status != 0:
                    sys.exit(f"bench.py: {name} failed on {path}")
        for name, ns in total.items():
            best[name] = min(best.get(name, ns), ns)
    return {name: ns / RUNS / 1e9 for name, ns in best.items()}


def one_file_run(exe, path):
    """Wall time (s) and peak memory (KiB) of one run on path.

    The peak comes from /usr/bin/time, not from this process's own wait:
    a child forked from Python starts out as big as Python, and its peak
    would show that. The wall time is taken here, finer than time's.
    """
    with open(path, "rb") as stdin:
        start = time.perf_counter()
        run = subprocess.run([TIME, "-f", "%M", exe], stdin=stdin,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             text=True, check=False)
        wall = time.perf_counter() - start
    return wall, int(run.stderr.split()[-1])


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


def verdict(value, limit):
    return f"{value:.3f} (<= {limit}: {'met' if value <= limit else 'MISSED'})"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--data", required=True, help="folder for the inputs")
    ap.add_argument("--compiler", default="")
    ap.add_argument("--dynamic-empty", required=True)
    ap.add_argument("--static-empty", required=True)
    ap.add_argument("--scanf", required=True)
    ap.add_argument("--other", action="append", default=[], type=named)
    ap.add_argument("--shipped", action="append", required=True, type=named)
    opt = ap.parse_args()
    if shutil.which("valgrind") is None or not os.access(TIME, os.X_OK):
        sys.exit("bench.py: needs valgrind and /usr/bin/time "
                 "(Debian packages valgrind and time)")
    programs = {"empty (dynamic)": opt.dynamic_empty, "empty (static-pie)": opt.static_empty,
                "scanf divcheck": opt.scanf, **dict(opt.other), **dict(opt.shipped)}
    dyn, static, base = list(programs)[:3]

    stage(f"making the inputs in {opt.data}")
    os.makedirs(opt.data, exist_ok=True)
    ten = os.path.join(opt.data, "ten")
    make_input(ten, b"", b"10\n", 3)
    inputs, small = {}, {}
    for kind, (fill, tail) in INPUTS.items():
        inputs[kind] = os.path.join(opt.data, kind)
        small[kind] = inputs[kind] + "-1mb"
        make_input(inputs[kind], fill, tail, SIZE)
        make_input(small[kind], fill, tail, SMALL)

    results = {name: {} for name in programs}
    stage("counting instructions with callgrind (input 10, and 1 MB of each file)")
    for done, (name, exe) in enumerate(programs.items()):
        progress(done, len(programs), "programs")
        row = results[name]
        row["instr"] = instructions(exe, ten)
        for kind, path in small.items():
            row[kind + "/byte"] = (instructions(exe, path) - row["instr"]) / SMALL

    stage(f"timing {RUNS} runs of each program in turn, best of {ROUNDS} rounds")
    for name, seconds in per_run_times(programs, ten).items():
        results[name]["per_run"] = seconds

    stage(f"timing each {SIZE // 1_000_000} MB file, best of {FILE_ROUNDS} rounds")
    for done in range(FILE_ROUNDS):
        for name, exe in programs.items():
            progress(done, FILE_ROUNDS, "rounds")
            for kind, path in inputs.items():
                wall, peak = one_file_run(exe, path)
                best = results[name].get(kind, (wall, peak))
                results[name][kind] = (min(best[0], wall), min(best[1], peak))

    print()
    print(f"Machine: {platform.machine()}, {os.cpu_count()} cores, {cpu_model()}")
    print(f"System: {platform.system()} {platform.release()}, "
          f"C library {' '.join(platform.libc_ver())}")
    print(f"Compiler: {opt.compiler}")
    print()
    print(f"One run on input 10: instructions by callgrind; wall time per run, "
          f"mean of {RUNS}, best of {ROUNDS} rounds")
    print()
    print("| program | instructions | vs dynamic empty | vs static empty "
          "| per run | vs scanf |")
    print("|---|--:|--:|--:|--:|--:|")
    for name, row in results.items():
        print(f"| {name} | {row['instr']:,} | {row['instr'] / results[dyn]['instr']:.3f} "
              f"| {row['instr'] / results[static]['instr']:.3f} "
              f"| {row['per_run'] * 1e3:.3f} ms | {row['per_run'] / results[base]['per_run']:.2f} |")
    for kind in INPUTS:
        print()
        print(f"{SIZE // 1_000_000} MB of {kind}: instructions per byte by callgrind on "
              f"1 MB; time and peak, best of {FILE_ROUNDS} rounds")
        print()
        print("| program | instr/byte | time | vs scanf | peak | vs scanf |")
        print("|---|--:|--:|--:|--:|--:|")
        for name, row in results.items():
            wall, peak = row[kind]
            bwall, bpeak = results[base][kind]
            print(f"| {name} | {row[kind + '/byte']:.1f} | {wall:.3f} s | {wall / bwall:.2f} "
                  f"| {peak / 1024:.1f} MiB | {peak / bpeak:.2f} |")

    print()
    missed = False
    for name, _ in opt.shipped:
        row = results[name]
        figures = {
            "vs_dynamic": row["instr"] / results[dyn]["instr"],
            "vs_static": row["instr"] / results[static]["instr"],
            "per_run": row["per_run"] / results[base]["per_run"],
            "file_time": max(row[k][0] / results[base][k][0] for k in INPUTS),
            "peak_mib": (row["digits"][1] - results[dyn]["digits"][1]) / 1024,
        }
        missed |= any(figures[k] > TARGETS[k] for k in TARGETS)
        print(f"{name}: instructions {verdict(figures['vs_dynamic'], TARGETS['vs_dynamic'])} "
              f"x dynamic empty, {verdict(figures['vs_static'], TARGETS['vs_static'])} "
              f"x static empty;")
        print(f"  per run {verdict(figures['per_run'], TARGETS['per_run'])} x scanf; "
              f"100 MB files {verdict(figures['file_time'], TARGETS['file_time'])} x scanf "
              f"at worst;")
        print(f"  peak on digits {verdict(figures['peak_mib'], TARGETS['peak_mib'])} MiB "
              f"over empty")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())

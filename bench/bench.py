#!/usr/bin/env python3
"""Measures the cost of one run and the behaviour on huge inputs.

usage: bench.py --data DIR [--compiler TEXT] NAME=EXE...

The first program is the floor (an empty program), the second the baseline
(the plain C library version); the rest are compared with both:

- instructions for one run on input "10", counted by valgrind's callgrind
  (exact, and the same on a busy machine), as a ratio to the floor;
- instructions per byte of input, on 1 MB versions of the two files below:
  what the wall times show, without the machine's noise;
- wall time and peak memory (the maximum resident set) on a 100 MB
  file of digits and on a 100 MB file of spaces followed by 25, the best of
  several runs, as ratios to the baseline.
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
RUNS = 15
SMALL = 1_000_000
INPUTS = {
    "digits": (b"7", b"\n"),
    "spaces": (b" ", b"25\n"),
}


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


def one_run(exe, path):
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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--data", required=True, help="folder for the 100 MB inputs")
    ap.add_argument("--compiler", default="")
    ap.add_argument("programs", nargs="+", metavar="NAME=EXE")
    opt = ap.parse_args()
    if shutil.which("valgrind") is None or not os.access(TIME, os.X_OK):
        sys.exit("bench.py: needs valgrind and /usr/bin/time "
                 "(Debian packages valgrind and time)")
    programs = [p.split("=", 1) for p in opt.programs]
    if len(programs) < 3:
        sys.exit("bench.py: give the floor, the baseline and at least one program")

    os.makedirs(opt.data, exist_ok=True)
    ten = os.path.join(opt.data, "ten")
    make_input(ten, b"", b"10\n", 3)
    inputs, small = {}, {}
    for name, (fill, tail) in INPUTS.items():
        inputs[name] = os.path.join(opt.data, name)
        small[name] = inputs[name] + "-1mb"
        make_input(inputs[name], fill, tail, SIZE)
        make_input(small[name], fill, tail, SMALL)

    results = {}
    for name, exe in programs:
        row = results[name] = {"instr": instructions(exe, ten)}
        for kind, path in small.items():
            row[kind + "/byte"] = (instructions(exe, path) - row["instr"]) / SMALL
    # Round after round over every program, so that a slow spell of the
    # machine hits them all alike; each keeps its best.
    for _ in range(RUNS):
        for name, exe in programs:
            for kind, path in inputs.items():
                wall, peak = one_run(exe, path)
                best = results[name].get(kind, (wall, peak))
                results[name][kind] = (min(best[0], wall), min(best[1], peak))

    floor, base = programs[0][0], programs[1][0]
    print(f"Machine: {platform.machine()}, {os.cpu_count()} cores, {cpu_model()}; "
          f"{platform.system()} {platform.release()}; "
          f"C library {' '.join(platform.libc_ver())}; {opt.compiler}")
    print(f"Best of {RUNS} runs on each {SIZE // 1_000_000} MB file; instructions by callgrind.")
    print()
    print("| program | instructions, input 10 | vs empty "
          "| digits: instr/byte | time | vs C lib | peak | vs C lib "
          "| spaces: instr/byte | time | vs C lib | peak | vs C lib |")
    print("|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|")
    for name, row in results.items():
        cells = [name, f"{row['instr']:,}", f"{row['instr'] / results[floor]['instr']:.3f}"]
        for kind in INPUTS:
            wall, peak = row[kind]
            bwall, bpeak = results[base][kind]
            cells += [f"{row[kind + '/byte']:.1f}", f"{wall:.3f} s", f"{wall / bwall:.2f}",
                      f"{peak / 1024:.1f} MiB", f"{peak / bpeak:.2f}"]
        print("| " + " | ".join(cells) + " |")

    print()
    floor_peak = results[floor]["digits"][1]
    for name, row in list(results.items())[2:]:
        if not name.startswith(("divcheck", "tripler", "treble")):
            continue
        instr = row["instr"] / results[floor]["instr"]
        extra = (row["digits"][1] - floor_peak) / 1024
        slower = max(row[k][0] / results[base][k][0] for k in INPUTS)
        per_byte = max(row[k + "/byte"] / results[base][k + "/byte"] for k in INPUTS)
        print(f"{name}: instructions {instr:.3f} x empty (target <= 1.10: "
              f"{'met' if instr <= 1.10 else 'missed'}); "
              f"peak on digits {extra:+.1f} MiB over empty (target <= 4: "
              f"{'met' if extra <= 4 else 'missed'}); "
              f"time {slower:.2f} x C library at worst (target <= 1: "
              f"{'met' if slower <= 1 else 'missed'}; "
              f"instructions per byte {per_byte:.2f} x C library at worst)")
    return 0


if __name__ == "__main__":
    sys.exit(main())

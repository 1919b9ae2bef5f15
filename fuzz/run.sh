#!/bin/sh
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# usage: fuzz/run.sh [SECONDS]   (default 30)
# Fuzzes the number read for a bounded time, after the sanitize preset has
# built it. New inputs go to build/sanitize/fuzz/corpus, so the checked-in
# seeds stay as they are; a finding is written beside it and fails the run.
# The time is spent in rounds of at most 20 s, each resuming from the corpus
# the earlier ones grew, with a line after each round; libFuzzer's own
# output goes to build/sanitize/fuzz/fuzz.log, and is shown on a finding.
set -eu
cd "$(dirname "$0")/.."
out=build/sanitize/fuzz
total=${1:-30}
case $total in
	'' | *[!0-9]*) echo "usage: fuzz/run.sh [SECONDS]" >&2; exit 2 ;;
esac
mkdir -p "$out/corpus"
log=$out/fuzz.log
: >"$log"
spent=0
runs=0
while [ "$spent" -lt "$total" ]; do
	round=$((total - spent))
	[ "$round" -le 20 ] || round=20
	if ! "$out/read_int_fuzz" -max_total_time="$round" -print_final_stats=1 \
			-artifact_prefix="$out/" "$out/corpus" fuzz/corpus >>"$log" 2>&1; then
		tail -n 60 "$log" >&2
		echo "fuzz: FAILED after about $spent s; the input is in $out/ (crash-*, leak-*," \
			"timeout-*), libFuzzer's output in $log" >&2
		exit 1
	fi
	spent=$((spent + round))
	done_now=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
	runs=$((runs + ${done_now:-0}))
	cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' "$log" | tail -n 1)
	inputs=$(find "$out/corpus" -type f | wc -l)
	echo "fuzz: $spent of $total s, $runs runs, coverage ${cov:-?}," \
		"$inputs inputs in the corpus, nothing found"
done

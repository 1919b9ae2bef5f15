#!/bin/sh
# usage: fuzz/run.sh [SECONDS]   (default 30)
# Fuzzes the number read for a bounded time, after the sanitize preset has
# built it. New inputs go to build/sanitize/fuzz/corpus, so the checked-in
# seeds stay as they are; a finding is written beside it and fails the run.
set -eu
cd "$(dirname "$0")/.."
out=build/sanitize/fuzz
mkdir -p "$out/corpus"
exec "$out/read_int_fuzz" -max_total_time="${1:-30}" -print_final_stats=1 \
	-artifact_prefix="$out/" "$out/corpus" fuzz/corpus

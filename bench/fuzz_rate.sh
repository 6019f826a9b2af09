#!/usr/bin/env bash
# Inputs a second of one fuzz target, run as the test script runs it: from a
# fresh copy of its corpus, for SECONDS each time.
#   bench/fuzz_rate.sh [--min N] TARGET [SECONDS] [RUNS] [BUILD_DIR]
# TARGET is the name without fuzz_ (bank_dump). Needs the fuzz build (scripts/test
# makes it in build-fuzz). Prints each run's rate, then the median; with --min,
# exits 1 when the median is below N.
set -euo pipefail
cd "$(dirname "$0")/.."
min=
if [ "${1:-}" = --min ]; then
  min=$2
  shift 2
fi
target=${1:?usage: bench/fuzz_rate.sh [--min N] TARGET [SECONDS] [RUNS] [BUILD_DIR]}
seconds=${2:-10}
runs=${3:-5}
bin=$(realpath "${4:-build-fuzz}")/bin/fuzz_$target
[ -x "$bin" ] || { echo "no $bin: build the fuzz targets first" >&2; exit 2; }
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
rates=()
for i in $(seq "$runs"); do
  rm -rf "${corpus:?}"/*
  [ -d "fuzz/corpus/$target" ] && cp -r "fuzz/corpus/$target/." "$corpus/"
  rate=$("$bin" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 "$corpus" 2>&1 |
    sed -n 's/.*DONE .*exec\/s: \([0-9]*\).*/\1/p' | tail -n 1)
  echo "run $i: ${rate:-?} inputs/s"
  rates+=("${rate:-0}")
done
median=$(printf '%s\n' "${rates[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
echo "median: $median inputs/s"
[ -z "$min" ] || [ "$median" -ge "$min" ]

#!/usr/bin/env bash
# How long the configurator takes from a click on the main window's close
# button to the end of its process, on a virtual X server (Xvfb and xdotool):
#   bench/close_time.sh [--catalog N] [--wait SECONDS] [RUNS] [BUILD_DIR]
# Each run starts on a fresh copy of the demo workspace; --catalog N adds N
# copies of the demo's description files, so the catalog is still loading when
# the click comes; --wait is the time between the window showing and the click
# (default 1). Prints one line per run, then the median.
set -euo pipefail
cd "$(dirname "$0")/.."
copies=0
wait_s=1
while [ $# -gt 0 ]; do
  case $1 in
    --catalog) copies=$2; shift 2 ;;
    --wait) wait_s=$2; shift 2 ;;
    *) break ;;
  esac
done
runs=${1:-5}
bin=$(realpath "${2:-build}")/bin/zevirovave
ws=$(mktemp -d)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$ws"
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done 2>/dev/null || sleep 1
times=()
for i in $(seq "$runs"); do
  rm -rf "${ws:?}"/*
  cp -r demo/. "$ws/"
  for c in $(seq "$copies"); do
    for f in demo/PROFINET_Catalog/GSDML-*.xml; do
      cp "$f" "$ws/PROFINET_Catalog/$(basename "${f%.xml}")-copy$c.xml"
    done
  done
  "$bin" --workspace "$ws" >/dev/null 2>&1 &
  pid=$!
  wid=$(xdotool search --sync --onlyvisible --name "Configurator SW48T15" | head -1)
  sleep "$wait_s"
  # The close button at the window's top right (50 x 50 at x = 638, y = 10).
  xdotool mousemove --window "$wid" 663 35
  t0=$(date +%s%N)
  xdotool click 1
  wait "$pid" || true
  t1=$(date +%s%N)
  pid=
  ms=$(( (t1 - t0) / 1000000 ))
  times+=("$ms")
  echo "run $i: ${ms} ms from the click to the end of the process"
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "median: ${sorted[$(( ${#sorted[@]} / 2 ))]} ms over ${#sorted[@]} runs"

#!/usr/bin/env bash
# Whole runs through the window beside tessavo-cli with the same settings on
# the same inputs: the window (window-bench: the real window, offscreen, its
# dialogs answered by hooks, timed from Start to the end of the run) and
# tessavo-cli (the whole process). Each timed run starts with no output file
# and nothing left for the kernel to write back. Prints one line per input:
#
#   INPUT window SECONDS cli SECONDS ratio R
#
# SECONDS are medians of RUNS runs (default 7); below each line, on stderr,
# the fastest and slowest runs of each and the longest the window's thread
# kept a 10 ms timer waiting during its runs.
#
#   bench/window.sh [INPUT…]     default: a 640×480×2000 and a 1920×1080×300 raw capture
#   CROP=N, PER_CHANNEL=1, RUNS=N, BUILD_DIR=DIR (default build-bench), NO_BUILD=1
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/common.sh"

BUILD_DIR="${BUILD_DIR:-$(build_dir bench)}"
if [ -z "${NO_BUILD:-}" ]; then
  build_bench "$BUILD_DIR" tessavo-cli window-bench make-sample
fi
CLI="$BUILD_DIR/cli/tessavo-cli"
WINDOW="$BUILD_DIR/bench/window-bench"
WORK="${BENCH_DIR:-$TESSAVO_ROOT/out/bench}"
RUNS="${RUNS:-7}"
mkdir -p "$WORK"

inputs=("$@")
if [ ${#inputs[@]} -eq 0 ]; then
  [ -f "$WORK/sd_raw.avi" ] || "$BUILD_DIR/tools/make-sample" -o "$WORK/sd_raw.avi" --width 640 --height 480 --frames 2000 >/dev/null
  [ -f "$WORK/hd_raw.avi" ] || "$BUILD_DIR/tools/make-sample" -o "$WORK/hd_raw.avi" --width 1920 --height 1080 --frames 300 >/dev/null
  inputs=("$WORK/sd_raw.avi" "$WORK/hd_raw.avi")
fi

# median, min, max of the numbers on stdin
stats() { sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f %.3f %.3f\n", m, v[1], v[NR] }'; }

fresh() { rm -f "$WORK"/win_out*.avi "$WORK"/cli_out*.avi; sync; }

for input in "${inputs[@]}"; do
  probe="$input"
  [ -d "$input" ] && probe="$(find "$input" -maxdepth 1 -type f \( -iname '*.png' -o -iname '*.jp*g' \) | sort | head -1)"
  width=$(ffprobe -v error -select_streams v:0 -show_entries stream=width -of csv=p=0 "$probe")
  crop="${CROP:-$([ "$width" -le 640 ] && echo 160 || echo 360)}"
  cli_args=(-q --codec raw --crop-width "$crop" --crop-height "$crop")
  win_args=("$crop")
  if [ -n "${PER_CHANNEL:-}" ]; then cli_args+=(--per-channel); win_args+=(--per-channel); fi
  win_times=() cli_times=() waits=()
  for _ in $(seq "$RUNS"); do
    fresh
    read -r seconds wait _ < <("$WINDOW" "$input" "$WORK/win_out" "${win_args[@]}")
    win_times+=("$seconds"); waits+=("$wait")
    fresh
    start=$(date +%s.%N)
    "$CLI" "$input" "${cli_args[@]}" -o "$WORK/cli_out" >/dev/null
    cli_times+=("$(echo "$(date +%s.%N) - $start" | bc -l)")
  done
  fresh
  read -r wm wmin wmax < <(printf '%s\n' "${win_times[@]}" | stats)
  read -r cm cmin cmax < <(printf '%s\n' "${cli_times[@]}" | stats)
  read -r _ _ waitmax < <(printf '%s\n' "${waits[@]}" | stats)
  echo "$input window $wm cli $cm ratio $(echo "scale=2; $wm / $cm" | bc -l)"
  echo "  $RUNS runs; window $wmin … $wmax s, cli $cmin … $cmax s; window's thread late by at most ${waitmax%.*} ms" >&2
done

#!/usr/bin/env bash
# tessavo-cli against `cat` on inputs read from storage, as a night's
# captures are: the input is evicted from the page cache
# (posix_fadvise(POSIX_FADV_DONTNEED)) before every run, the runs of `cat`
# and of tessavo-cli alternate, and each prints its median time, the ratio
# to `cat`'s, its median processor time and the bytes it read from storage
# (/proc/PID/io read_bytes) as a share of the file's size.
#
#   RUNS=5 bash bench/cold.sh          RUNS runs of each (default 5)
#   WARM=1 bash bench/cold.sh          the same with the input left in the page cache
#   OTHER_CLI=PATH bash bench/cold.sh  another build's tessavo-cli beside this one's, in the same runs
#   ONLY=ser|hd|sd                     one input
#   CLI_ARGS='--no-quality'            more options for every tessavo-cli run (the tracking and reading alone)
#
# Inputs (made once in out/bench/cold, BENCH_DIR overrides out/bench): an
# 8-bit mono SER of 1920 × 1080 × 600, a raw 24-bit AVI of 1920 × 1080 × 300
# and one of 640 × 480 × 2000; the crop is 300 px (160 px at 640 × 480),
# tracking with the default factors, raw output.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/common.sh"
ensure_packages "${TESSAVO_PACKAGES[@]}" python3

BUILD_DIR="${BUILD_DIR:-$(build_dir bench)}"
build_bench "$BUILD_DIR" tessavo-cli make-sample
CLI="$BUILD_DIR/cli/tessavo-cli"
MAKE_SAMPLE="$BUILD_DIR/tools/make-sample"
WORK="${BENCH_DIR:-$TESSAVO_ROOT/out/bench}/cold"
RUNS="${RUNS:-5}"
ONLY="${ONLY:-}"
mkdir -p "$WORK"

[ -f "$WORK/hd_mono8.ser" ] || "$MAKE_SAMPLE" -o "$WORK/hd_mono8.ser" --width 1920 --height 1080 --frames 600 \
  --colour mono --bits 8 >/dev/null
[ -f "$WORK/hd_raw.avi" ] || "$MAKE_SAMPLE" -o "$WORK/hd_raw.avi" --width 1920 --height 1080 --frames 300 >/dev/null
[ -f "$WORK/sd_raw.avi" ] || "$MAKE_SAMPLE" -o "$WORK/sd_raw.avi" --width 640 --height 480 --frames 2000 >/dev/null
# Nothing of the inputs waits to be written: eviction drops clean pages only.
sync

warm=()
[ -n "${WARM:-}" ] && warm=(--warm)

# measure NAME INPUT CROP
measure() {
  local name="$1" input="$2" crop="$3"
  [ -z "$ONLY" ] || [ "$ONLY" = "$name" ] || return 0
  local opts="-q --codec raw --crop-width $crop --crop-height $crop -o '$WORK/out' ${CLI_ARGS:-}"
  local commands=("cat=cat '$input'" "cli=$CLI '$input' $opts")
  [ -n "${OTHER_CLI:-}" ] && commands+=("other=$OTHER_CLI '$input' $opts")
  # Every run starts without the output of the one before, and with nothing
  # left to write back.
  python3 "$TESSAVO_ROOT/bench/cold/cold_runs.py" --input "$input" --runs "$RUNS" "${warm[@]}" \
    --before "rm -f '$WORK/out.avi'; sync" "${commands[@]}"
}

echo "median of $RUNS alternating runs; spread: (slowest − fastest) / median"
measure ser "$WORK/hd_mono8.ser" 300
measure hd "$WORK/hd_raw.avi" 300
measure sd "$WORK/sd_raw.avi" 160
rm -f "$WORK/out.avi"

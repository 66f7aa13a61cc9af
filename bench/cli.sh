#!/usr/bin/env bash
# tessavo-cli on 640 × 480 samples of 500 and 2000 frames: frames per second
# and peak memory. Peak memory must not grow with the frame count.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/common.sh"
ensure_packages "${TESSAVO_PACKAGES[@]}" time

BUILD_DIR="${BUILD_DIR:-$(build_dir bench)}"
build_bench "$BUILD_DIR" tessavo-cli make-sample
WORK="${BENCH_DIR:-$TESSAVO_ROOT/out/bench}"
mkdir -p "$WORK"

printf '%-8s %10s %10s %12s\n' frames seconds fps "peak MiB"
for frames in 500 2000; do
  sample="$WORK/cli_${frames}.avi"
  [ -f "$sample" ] || "$BUILD_DIR/tools/make-sample" -o "$sample" --frames "$frames" >/dev/null
  start=$(date +%s.%N)
  peak_kib=$( { /usr/bin/time -f '%M' "$BUILD_DIR/cli/tessavo-cli" "$sample" -q -o "$WORK/cli_out" \
    --crop-width 160 --crop-height 160 --search-factor 2 --drop-on-fall 2>&1 >/dev/null || true; } | tail -1)
  end=$(date +%s.%N)
  awk -v f="$frames" -v s="$start" -v e="$end" -v m="$peak_kib" \
    'BEGIN { t = e - s; printf "%-8d %10.2f %10.0f %12.1f\n", f, t, f / t, m / 1024 }'
done

#!/usr/bin/env bash
# make-sample's seeing model (tools/sample, C++) against its reference
# (sim.py) on small captures: the truth of every frame and every pixel.
#   bash bench/quality/port_check.sh
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
S="$ROOT/tools/sample"
c++ -O2 -std=c++20 -I"$ROOT/tools" "$HERE/port_check.cpp" "$S/Fft.cpp" "$S/Planets.cpp" "$S/Seeing.cpp" \
  "$S/SeeingFilters.cpp" "$S/SeeingFrames.cpp" -o "$WORK/port_check"
cd "$WORK"
# planet, diameter, crop, frames, seed, warp, bayer
for case in "jupiter 120 192 60 127 1 0" "crescent 120 192 30 227 1 0" "jupiter 120 192 30 127 1 1" \
            "jupiter 40 64 60 47 0 0"; do
  echo "== $case"
  # shellcheck disable=SC2086  # the case is words
  "$WORK/port_check" $case
  # shellcheck disable=SC2086
  /usr/bin/python3 "$HERE/compare_port.py" $case
done

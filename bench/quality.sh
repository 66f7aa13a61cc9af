#!/usr/bin/env bash
# Frame quality on captures with known seeing: make-sample --seeing draws a
# banded planet or a cratered crescent through moving air and writes each
# frame's true quality; tessavo-cli scores every frame (--frames-csv). Per
# capture, over the run's `quality` column:
#   rho     Spearman rank correlation with the truth, clear frames only
#   top10   share of the truly best 10 % among the 10 % with the highest quality
#   cloudy  share of cloudy frames among the 10 % with the highest quality
# Then the cost, on a raw 24-bit 1920×1080×300 capture with a 300 px crop,
# the three runs alternating, RUNS times each (medians):
#   default / --no-quality       (target ≤ 1.15)
#   --best 25% / --no-quality    (target ≤ 1.4)
#   peak resident memory of each (flat: --best must not hold the crops)
# FAKE=1 scores a stand-in CSV made from the truth (truth × cloud² + noise)
# instead of the run's, to try the evaluation on a build that writes no
# quality yet. FRAMES=N (default 400), RUNS=N (default 5), ONLY=pattern
# (captures whose name matches; "cost" for the cost alone), BUILD_DIR=DIR,
# CLI=PATH (another tessavo-cli, an earlier build say, in place of
# BUILD_DIR's).
# Besides the wall time, each run's processor time (user + system) is
# taken: on a machine that other work keeps busy, the wall time of a run
# that uses a second core says more about the load than about the run.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/common.sh"
ensure_packages "${TESSAVO_PACKAGES[@]}" time python3

BUILD_DIR="${BUILD_DIR:-$(build_dir bench)}"
build_bench "$BUILD_DIR" tessavo-cli make-sample
CLI="${CLI:-$BUILD_DIR/cli/tessavo-cli}"
MAKE_SAMPLE="$BUILD_DIR/tools/make-sample"
WORK="${BENCH_DIR:-$TESSAVO_ROOT/out/bench}/quality"
FRAMES="${FRAMES:-400}"
RUNS="${RUNS:-5}"
HERE="$TESSAVO_ROOT/bench/quality"
mkdir -p "$WORK"

# name, crop, the capture's file, make-sample's options (besides -o and
# --frames). Seeds as bench/quality/evaluate.py chose them: 7 + diameter,
# +100 for the crescent.
CAPTURES=(
  "J60-full-mono16|120|J60-full-mono16.ser|--seeing full --diameter 60 --seed 67 --colour mono --bits 16 --width 320 --height 240"
  "J120-full-mono8|180|J120-full-mono8.ser|--seeing full --diameter 120 --seed 127 --colour mono --bits 8 --width 480 --height 360"
  "J120-blur-mono8|180|J120-blur-mono8.ser|--seeing blur --diameter 120 --seed 127 --colour mono --bits 8 --width 480 --height 360"
  "J120-full-rggb8|180|J120-full-rggb8.ser|--seeing full --diameter 120 --seed 127 --colour rggb --bits 8 --width 480 --height 360"
  "J240-full-rgb8|312|J240-full-rgb8.avi|--seeing full --diameter 240 --seed 247 --width 800 --height 600"
  "J240-blur-mono16|312|J240-blur-mono16.avi|--seeing blur --diameter 240 --seed 247 --colour mono --bits 16 --width 800 --height 600"
  "M240-full-mono8|336|M240-full-mono8.ser|--seeing full --planet crescent --diameter 240 --seed 347 --colour mono --bits 8 --width 800 --height 600"
)

# truth_of FILE: make-sample's truth CSV beside FILE.
truth_of() { echo "${1%.*}_truth.csv"; }

evaluate() {
  printf '%-18s %5s %7s %6s %7s %10s\n' capture crop rho top10 cloudy "scored"
  local entry name crop file options input csv line
  for entry in "${CAPTURES[@]}"; do
    IFS='|' read -r name crop file options <<<"$entry"
    [[ "$name" == *${ONLY:-}* ]] || continue
    input="$WORK/$file"
    # shellcheck disable=SC2086  # the options are words
    [ -f "$input" ] || "$MAKE_SAMPLE" -o "$input" --frames "$FRAMES" $options >/dev/null
    csv="$WORK/$name.frames.csv"
    if [ "${FAKE:-0}" = 1 ]; then
      python3 "$HERE/fake_frames.py" "$(truth_of "$input")" "$csv"
    else
      rm -rf "$WORK/out_$name"*
      "$CLI" "$input" -q --frames-csv "$csv" --crop-width "$crop" --crop-height "$crop" -o "$WORK/out_$name" \
        >/dev/null || { printf '%-18s %5s  the run failed\n' "$name" "$crop"; continue; }
      rm -rf "$WORK/out_$name"*
    fi
    if line=$(python3 "$HERE/score_frames.py" "$(truth_of "$input")" "$csv" 2>&1); then
      read -r rho top10 cloudy scored <<<"$line"
      printf '%-18s %5s %7s %6s %7s %10s\n' "$name" "$crop" "$rho" "$top10" "$cloudy" "$scored"
    else
      printf '%-18s %5s  %s\n' "$name" "$crop" "$line"
    fi
  done
}

# cost: the three runs alternating on one capture; medians of wall time and
# of peak resident memory.
cost() {
  local input="$WORK/hd_seeing_raw.avi" out="$WORK/out_cost"
  [ -f "$input" ] || "$MAKE_SAMPLE" -o "$input" --frames 300 --width 1920 --height 1080 --seeing full \
    --diameter 230 --seed 237 >/dev/null
  local base=("$CLI" "$input" -q --codec raw --crop-width 300 --crop-height 300 -o "$out")
  local names=(no-quality default best25) results="$WORK/cost.tsv" r v
  local -A extra=([no-quality]="--no-quality" [default]="" [best25]="--best 25%")
  : >"$results"
  for ((r = 0; r < RUNS; ++r)); do
    for v in "${names[@]}"; do
      # Each run starts without the outputs of the one before and with
      # nothing left to write back (as in peers.sh).
      rm -rf "$out"*
      sync
      local start end peak
      start=$(date +%s.%N)
      # shellcheck disable=SC2086  # the extra option is words
      if /usr/bin/time -o "$WORK/peak.txt" -f '%M %U %S' "${base[@]}" ${extra[$v]} >/dev/null 2>"$WORK/cost_err.txt"; then
        end=$(date +%s.%N)
        peak=$(tail -1 "$WORK/peak.txt")
        printf '%s\t%s\t%s\n' "$v" "$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')" "$peak" >>"$results"
      else
        printf '%s\tfailed\t\n' "$v" >>"$results"
      fi
    done
  done
  rm -rf "$out"*
  python3 - "$results" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    name, seconds, peak = line.rstrip("\n").split("\t")
    if seconds == "failed":
        runs.setdefault(name, []).append(None)
        continue
    kib, user, system = peak.split()[-3:]
    runs.setdefault(name, []).append((float(seconds), int(kib), float(user) + float(system)))
def medians(name):
    got = [r for r in runs.get(name, []) if r]
    if len(got) < len(runs.get(name, [])) or not got:
        return None
    return (statistics.median(r[0] for r in got), statistics.median(r[1] for r in got) / 1024,
            statistics.median(r[2] for r in got))
m = {n: medians(n) for n in ("no-quality", "default", "best25")}
print("%-12s %9s %9s %9s" % ("run", "seconds", "peak MiB", "cpu s"))
for n, v in m.items():
    print("%-12s %9s %9s %9s" % (n, "%.2f" % v[0] if v else "failed", "%.1f" % v[1] if v else "",
                                 "%.2f" % v[2] if v else ""))
base = m["no-quality"]
for n, target in (("default", 1.15), ("best25", 1.4)):
    if base and m[n]:
        print("%s / no-quality: time %.2f (target <= %.2f), peak memory %.2f, processor time %.2f"
              % (n, m[n][0] / base[0], target, m[n][1] / base[1], m[n][2] / base[2]))
    else:
        print("%s / no-quality: n/a (a run failed: does this build have the option?)" % n)
PY
}

if [ "${ONLY:-}" != cost ]; then
  evaluate
fi
if [ -z "${ONLY:-}" ] || [ "${ONLY:-}" = cost ]; then
  echo
  echo "cost: 1920x1080x300 raw 24-bit, 300 px crop, $RUNS runs each, alternating"
  cost
fi

#!/usr/bin/env bash
# Whole runs of tessavo-cli beside FFmpeg on the same inputs, timed in one
# session with hyperfine (median of several runs), with each command's peak
# memory. Commands:
#   A  tessavo-cli, tracking with the default factors, crop holding the planet, raw output, -q
#   B  ffmpeg -i IN -vf crop=W:H:X:Y -c:v rawvideo OUT.avi   (a fixed crop)
#   C  ffmpeg -i IN -f null -                                 (reading only)
#   D  tessavo-cli --full-frame, into the input's own raw form (an AVI, or a
#      SER file from a SER capture); sync
#   E  ffmpeg -i IN -c:v rawvideo OUT.avi; sync               (whole frames written again)
#   K  cat IN > /dev/null                                     (the input's bytes read once)
#   P  cp -r IN OUT; sync                                     (the input copied)
# D, E and P write the whole input again: each ends with its own sync, so
# that the write-back it causes is its own cost.
# Inputs: 640×480×2000 raw, 1920×1080×300 raw, 8-bit mono SER captures of
# the same sizes, 1920×1080×300 MJPEG, and a folder of 1000 PNGs of 640×480.
# A night's captures (ONLY=night): eight raw 640×480×500 captures, run
#   S  one tessavo-cli after another (A's settings)
#   J1 one tessavo-cli with all eight inputs, --jobs 1
#   J2 the same with --jobs 2
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/common.sh"
ensure_packages "${TESSAVO_PACKAGES[@]}" hyperfine time python3

BUILD_DIR="${BUILD_DIR:-$(build_dir bench)}"
build_bench "$BUILD_DIR" tessavo-cli make-sample
CLI="$BUILD_DIR/cli/tessavo-cli"
MAKE_SAMPLE="$BUILD_DIR/tools/make-sample"
WORK="${BENCH_DIR:-$TESSAVO_ROOT/out/bench}"
RUNS="${RUNS:-5}"
mkdir -p "$WORK"
FF="ffmpeg -hide_banner -loglevel error -y"

make_inputs() {
  [ -f "$WORK/sd_raw.avi" ] || "$MAKE_SAMPLE" -o "$WORK/sd_raw.avi" --width 640 --height 480 --frames 2000 >/dev/null
  [ -f "$WORK/hd_raw.avi" ] || "$MAKE_SAMPLE" -o "$WORK/hd_raw.avi" --width 1920 --height 1080 --frames 300 >/dev/null
  [ -f "$WORK/sd_mono8.ser" ] || "$MAKE_SAMPLE" -o "$WORK/sd_mono8.ser" --width 640 --height 480 --frames 2000 \
    --colour mono --bits 8 >/dev/null
  [ -f "$WORK/hd_mono8.ser" ] || "$MAKE_SAMPLE" -o "$WORK/hd_mono8.ser" --width 1920 --height 1080 --frames 300 \
    --colour mono --bits 8 >/dev/null
  [ -f "$WORK/hd_mjpeg.avi" ] || $FF -i "$WORK/hd_raw.avi" -c:v mjpeg -q:v 3 "$WORK/hd_mjpeg.avi"
  if [ ! -f "$WORK/png/img0999.png" ]; then
    mkdir -p "$WORK/png"
    $FF -i "$WORK/sd_raw.avi" -frames:v 1000 -start_number 0 "$WORK/png/img%04d.png"
  fi
}

# peak_mib CMD...: the command's peak resident memory in MiB (one run).
peak_mib() {
  /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1 | awk '{ printf "%.1f", $1 / 1024 }'
}

make_inputs
RESULTS="$WORK/peers.tsv"
: > "$RESULTS"

# bench NAME INPUT FFMPEG_INPUT W H: the four commands on one input.
bench() {
  local name="$1" input="$2" ffin="$3" w="$4" h="$5"
  local probe="$input"
  [ -d "$input" ] && probe="$input/img0000.png"
  local dims; dims=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 "$probe")
  local fw=${dims%,*} fh=${dims#*,}
  local x=$(( (fw - w) / 2 )) y=$(( (fh - h) / 2 ))
  local a="$CLI '$input' -q --codec raw --crop-width $w --crop-height $h -o '$WORK/out_a'"
  local b="$FF $ffin -vf crop=$w:$h:$x:$y -c:v rawvideo '$WORK/out_b.avi'"
  local c="$FF $ffin -f null -"
  local dcodec=raw
  [[ "$input" == *.ser ]] && dcodec=ser
  local d="$CLI '$input' -q --codec $dcodec --full-frame -o '$WORK/out_d'; sync"
  local e="$FF $ffin -c:v rawvideo '$WORK/out_e.avi'; sync"
  local k="cat '$input'$([ -d "$input" ] && echo '/*') >/dev/null"
  local p="cp -r '$input' '$WORK/out_p'; sync"
  # Each timed run starts without the outputs of the one before: overwriting
  # a file of a few hundred MB that the previous run has just written makes
  # the open wait for that file's write-back to the disk (ext4 starts it
  # when a truncated file is closed), a cost of the benchmark's loop, not of
  # a run. For the same reason every run starts with nothing left for the
  # kernel to write back (sync): D and E write the whole video again, up to
  # 1.9 GB, and its write-back would otherwise run during the next command.
  # A, B, D and E are treated alike.
  hyperfine --style none --warmup 1 --runs "$RUNS" --export-json "$WORK/$name.json" \
    --prepare "rm -rf '$WORK/out_a.avi' '$WORK/out_b.avi' '$WORK/out_d.avi' '$WORK/out_d.ser' '$WORK/out_e.avi' '$WORK/out_p'; sync" \
    -n A "$a" -n B "$b" -n C "$c" -n D "$d" -n E "$e" -n K "$k" -n P "$p" >/dev/null
  local mem_a mem_b mem_c mem_d
  mem_a=$(eval peak_mib $a); mem_b=$(eval peak_mib $b); mem_c=$(eval peak_mib $c)
  mem_d=$(eval peak_mib "${d%; sync}")
  rm -rf "$WORK/out_d.avi" "$WORK/out_d.ser" "$WORK/out_e.avi" "$WORK/out_p"
  python3 - "$WORK/$name.json" "$name" "$mem_a" "$mem_b" "$mem_c" "$mem_d" >>"$RESULTS" <<'PY'
import json, sys
res = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
runs = {k: r["median"] for k, r in res.items()}
print("\t".join([sys.argv[2]] + ["%.3f" % runs[k] for k in "ABCDEKP"] + sys.argv[3:7] +
                ["%.2f" % (runs["A"] / runs["B"]), "%.2f" % (runs["A"] / runs["C"]),
                 "%.2f" % (runs["A"] / runs["K"]), "%.2f" % (runs["D"] / runs["E"]),
                 "%.2f" % (runs["D"] / runs["P"]),
                 " ".join("%s %.3f–%.3f" % (k, min(res[k]["times"]), max(res[k]["times"])) for k in "ADKP")]))
PY
}

# ONLY=pattern runs the inputs whose name matches it.
bench_if() { if [[ "$1" == *${ONLY:-}* ]]; then bench "$@"; fi; }
bench_if "640x480x2000 raw" "$WORK/sd_raw.avi" "-i '$WORK/sd_raw.avi'" 160 160
bench_if "1920x1080x300 raw" "$WORK/hd_raw.avi" "-i '$WORK/hd_raw.avi'" 360 360
bench_if "640x480x2000 ser mono8" "$WORK/sd_mono8.ser" "-i '$WORK/sd_mono8.ser'" 160 160
bench_if "1920x1080x300 ser mono8" "$WORK/hd_mono8.ser" "-i '$WORK/hd_mono8.ser'" 360 360
bench_if "1920x1080x300 mjpeg" "$WORK/hd_mjpeg.avi" "-i '$WORK/hd_mjpeg.avi'" 360 360
bench_if "1000 png 640x480" "$WORK/png" "-framerate 30 -i '$WORK/png/img%04d.png'" 160 160

# A night's captures: the same eight inputs one command after another, and
# in one command with one and two jobs.
bench_night() {
  local files=() i
  for i in 1 2 3 4 5 6 7 8; do
    [ -f "$WORK/night/cap$i.avi" ] || { mkdir -p "$WORK/night"; "$MAKE_SAMPLE" -o "$WORK/night/cap$i.avi" \
      --width 640 --height 480 --frames 500 --seed "$i" >/dev/null; }
    files+=("'$WORK/night/cap$i.avi'")
  done
  local opts="-q --codec raw --crop-width 160 --crop-height 160"
  local serial="for f in ${files[*]}; do $CLI \"\$f\" $opts -o '$WORK/night_out/'\$(basename \"\$f\" .avi)_crop || exit 1; done"
  local j1="$CLI ${files[*]} $opts --jobs 1 -o '$WORK/night_out'"
  local j2="$CLI ${files[*]} $opts --jobs 2 -o '$WORK/night_out'"
  mkdir -p "$WORK/night_out"
  hyperfine --style none --warmup 1 --runs "$RUNS" --export-json "$WORK/night.json" \
    --prepare "rm -f '$WORK/night_out/'*.avi; sync" -n S "$serial" -n J1 "$j1" -n J2 "$j2" >/dev/null
  python3 - "$WORK/night.json" <<'PY'
import json, sys
res = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
def spread(r): return "%.3f–%.3f" % (min(r["times"]), max(r["times"]))
print("night: 8 × 640x480x500 raw, median s (min–max):", ", ".join(
    "%s %.3f (%s)" % (k, res[k]["median"], spread(res[k])) for k in ("S", "J1", "J2")),
    "; J2/S %.2f, J1/S %.2f" % (res["J2"]["median"] / res["S"]["median"], res["J1"]["median"] / res["S"]["median"]))
PY
}
if [[ "night" == *${ONLY:-}* ]]; then NIGHT=$(bench_night); fi

echo "$(date -u +%F) on $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "median seconds of $RUNS runs; peak memory in MiB"
printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' input \
  "A s" "B s" "C s" "D s" "E s" "K s" "P s" "A MiB" "B MiB" "C MiB" "D MiB" A/B A/C A/K D/E D/P "min–max s"
printf '|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n'
while IFS=$'\t' read -r -a row; do
  printf '| %s ' "${row[@]}"; printf '|\n'
done < "$RESULTS"
[ -z "${NIGHT:-}" ] || echo "$NIGHT"

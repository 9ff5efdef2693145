#!/usr/bin/env bash
# Mixing-thread cost of feeding 16 stream outputs as a callgrind ratio: instructions of
# the thread that pulls the main mix with the broadcast source DSP feeding 16 outputs
# (bench_broadcast_dsp dsp16) against the main mix alone (... main). A figure to track.
#
#   bench/broadcast_dsp_ratio.sh [build dir (default build)]
set -euo pipefail
BUILD=${1:-build}
BENCH="$BUILD/bench/bench_broadcast_dsp"
[ -x "$BENCH" ] || { echo "build the bench_broadcast_dsp target first" >&2; exit 1; }
OUT=${CALLGRIND_OUT_DIR:-$(mktemp -d /tmp/vc_callgrind.XXXXXX)}
# Above 2 KiB glibc's memcpy switches to rep movsb, which callgrind counts once per byte;
# kept on the vector loops the count follows the work done (as in callgrind_ratio.sh).
export GLIBC_TUNABLES=${GLIBC_TUNABLES:-glibc.cpu.x86_rep_movsb_threshold=1099511627776:glibc.cpu.x86_rep_stosb_threshold=1099511627776}
declare -A IR
for mode in main dsp16; do
  rm -f "$OUT/cg.$mode"*
  # One file per thread; the first thread pulls the mix (and runs the DSP).
  valgrind --tool=callgrind --instr-atstart=no --separate-threads=yes \
    --callgrind-out-file="$OUT/cg.$mode" "$BENCH" "$mode" >"$OUT/$mode.stdout" 2>"$OUT/$mode.log"
  IR[$mode]=$(awk '/^totals:/ {print $2; exit}' "$OUT/cg.$mode-01")
done
awk -v m="${IR[main]}" -v d="${IR[dsp16]}" 'BEGIN {
  printf "main mix alone: %15.0f Ir\nwith 16 outputs: %14.0f Ir\nextra: %.2f %% (target: under 5 %%) %s\n", m, d, (d / m - 1) * 100, ((d / m - 1) * 100 < 5 ? "met" : "not met")
}'
echo "callgrind files: $OUT"

#!/usr/bin/env bash
# Loading a 10 000-item M3U into the playlist frame and painting its first screen, as a
# callgrind ratio against LoadM3UFile of the same file: instructions counted, so the figure
# holds on a loaded machine where the wall-clock ratio of bench_playlist_frame wanders.
# A figure to track, not a test: exits non-zero only when a run fails.
#
#   bench/playlist_load_callgrind.sh [build dir (default build)]
#
# Builds nothing: build the bench_playlist_frame target first. The callgrind files stay in
# $CALLGRIND_OUT_DIR (default: a new folder under /tmp, printed at the end).
set -euo pipefail

BUILD=${1:-build}
TARGET=1.5
BENCH="$BUILD/bench/bench_playlist_frame"

fail() { echo "playlist_load_callgrind: $*" >&2; exit 1; }

command -v valgrind >/dev/null || fail "valgrind is not installed (scripts/install-deps installs it)"
[ -x "$BENCH" ] || fail "$BENCH not found: build the bench_playlist_frame target in $BUILD first"

OUT=${CALLGRIND_OUT_DIR:-$(mktemp -d /tmp/vc_callgrind.XXXXXX)}
mkdir -p "$OUT"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# See callgrind_ratio.sh: keeps memcpy/memset off rep movsb/stosb, which callgrind counts per byte.
export GLIBC_TUNABLES=${GLIBC_TUNABLES:-glibc.cpu.x86_rep_movsb_threshold=1099511627776:glibc.cpu.x86_rep_stosb_threshold=1099511627776}

declare -A IR
for mode in read load; do
  file="$OUT/callgrind.$mode.out"
  rm -f "$file"
  if ! valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$file" \
      "$BENCH" "$mode" >"$OUT/$mode.stdout" 2>"$OUT/$mode.log"; then
    tail -n 20 "$OUT/$mode.log" >&2
    fail "the $mode run failed (log: $OUT/$mode.log)"
  fi
  IR[$mode]=$(awk '/^totals:/ {print $2; exit}' "$file")
  [ -n "${IR[$mode]}" ] || IR[$mode]=$(awk '/^summary:/ {print $2; exit}' "$file")
  [ -n "${IR[$mode]}" ] && [ "${IR[$mode]}" != 0 ] || fail "no figures from the $mode run ($file)"
done

awk -v r="${IR[read]}" -v l="${IR[load]}" -v target="$TARGET" 'BEGIN {
  printf "LoadM3UFile:             %15.0f Ir\n", r
  printf "load and first screen:   %15.0f Ir\n", l
  q = l / r
  printf "ratio load/read: %.3f (target: under %s) %s\n", q, target, (q < target ? "met" : "not met")
}'
echo "callgrind files: $OUT (callgrind_annotate --inclusive=yes $OUT/callgrind.load.out)"

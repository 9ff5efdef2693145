#!/usr/bin/env bash
# Playout cost of the playback controller as a callgrind ratio: instructions per
# second of played audio for a two-track crossfade loop (bench_playout_crossfade
# playout) against decoding the same audio with the audio library alone (... decode).
# A figure to track, not a test: exits non-zero only when a run fails.
#
#   bench/callgrind_ratio.sh [build dir (default build)] [loops] [mp3|flac|ogg] [seconds,seconds]
#
# Builds nothing: build the bench_playout_crossfade target first. The callgrind files
# stay in $CALLGRIND_OUT_DIR (default: a new folder under /tmp, printed at the end)
# for callgrind_annotate.
set -euo pipefail

BUILD=${1:-build}
LOOPS=${2:-3}
FORMAT=${3:-mp3}
SECONDS_ARG=${4:-24,27}
TARGET=1.15
BENCH="$BUILD/bench/bench_playout_crossfade"

fail() { echo "callgrind_ratio: $*" >&2; exit 1; }

command -v valgrind >/dev/null || fail "valgrind is not installed (scripts/install-deps installs it)"
[ -x "$BENCH" ] || fail "$BENCH not found: build the bench_playout_crossfade target in $BUILD first"

OUT=${CALLGRIND_OUT_DIR:-$(mktemp -d /tmp/vc_callgrind.XXXXXX)}
mkdir -p "$OUT"

# Above 2 KiB glibc's memcpy/memset switch to rep movsb/stosb, which callgrind counts
# once per byte; kept on the vector loops, the count follows the work done. Both
# modes run alike.
export GLIBC_TUNABLES=${GLIBC_TUNABLES:-glibc.cpu.x86_rep_movsb_threshold=1099511627776:glibc.cpu.x86_rep_stosb_threshold=1099511627776}

declare -A IR AUDIO SOURCE
for mode in decode playout; do
  file="$OUT/callgrind.$mode.out"
  rm -f "$file"
  # --instr-atstart=no: only the region between the program's start and stop
  # requests counts, in every thread (the decoders' read-ahead workers included).
  if ! valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$file" \
      "$BENCH" "$mode" "$LOOPS" "$FORMAT" "$SECONDS_ARG" >"$OUT/$mode.stdout" 2>"$OUT/$mode.log"; then
    tail -n 20 "$OUT/$mode.log" >&2
    fail "the $mode run failed (log: $OUT/$mode.log)"
  fi
  line=$(grep '^mode=' "$OUT/$mode.stdout" || true)
  AUDIO[$mode]=$(sed -n 's/.* audio_seconds=\([0-9.]*\).*/\1/p' <<<"$line")
  SOURCE[$mode]=$(sed -n 's/.* source_seconds=\([0-9.]*\).*/\1/p' <<<"$line")
  # "totals:" sums every thread; older files may carry only "summary:".
  IR[$mode]=$(awk '/^totals:/ {print $2; exit}' "$file")
  [ -n "${IR[$mode]}" ] || IR[$mode]=$(awk '/^summary:/ {print $2; exit}' "$file")
  [ -n "${AUDIO[$mode]}" ] && [ -n "${IR[$mode]}" ] && [ "${IR[$mode]}" != 0 ] ||
    fail "no figures from the $mode run (output: $OUT/$mode.stdout, $file)"
done

awk -v di="${IR[decode]}" -v da="${AUDIO[decode]}" -v pi="${IR[playout]}" -v pa="${AUDIO[playout]}" \
    -v ps="${SOURCE[playout]}" -v target="$TARGET" -v fmt="$FORMAT" -v secs="$SECONDS_ARG" 'BEGIN {
  d = di / da; p = pi / pa; r = p / d
  printf "two-track crossfade loop, %s tracks of %s s\n", fmt, secs
  printf "decode : %15.0f Ir for %9.3f s of audio = %12.0f Ir per second\n", di, da, d
  printf "playout: %15.0f Ir for %9.3f s of audio = %12.0f Ir per second\n", pi, pa, p
  if (ps > 0)
    printf "         (%.3f s of source audio decoded, the crossfade overlaps included: %.0f Ir per source second, %.3f x decode)\n", ps, pi / ps, (pi / ps) / d
  printf "ratio playout/decode: %.3f (target: under %s) %s\n", r, target, (r < target ? "met" : "not met")
}'
echo "callgrind files: $OUT (callgrind_annotate --inclusive=yes $OUT/callgrind.playout.out)"

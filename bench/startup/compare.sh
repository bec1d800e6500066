#!/usr/bin/env bash
# Measures tabulon's start-up against the smallest Qt Widgets dialog (startup_reference_dialog,
# a label and a button, built beside tabulon by bench/startup): both on the offscreen platform
# with TABULON_QUIT_AFTER_FIRST_PAINT=1, so each ends right after its first paint.
#
# - hyperfine, ROUNDS short rounds of RUNS runs each, the two programs' order turning every
#   round (on a shared machine the load drifts within seconds, so long rounds are not
#   comparable): the ratio of each round's medians and the median of those ratios (whole
#   process, start to end);
# - peak resident memory (/usr/bin/time), the median of RUNS runs of each, alternating;
# - startup_benchmark (Google Benchmark, when built): alternating pairs, the time to the line
#   each program prints at its first paint, processor time and memory.
# Both programs run from copies in a scratch folder, so no settings or kept roll of an earlier
# run take part.
#
# Usage: bench/startup/compare.sh [BUILD-DIR] [RUNS] [ROUNDS]   (defaults: build, 5, 30)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
rounds=${3:-30}
for program in tabulon startup_reference_dialog; do
  [[ -x $build/bin/$program ]] || { echo "missing $build/bin/$program: build the tabulon and startup_reference_dialog targets" >&2; exit 1; }
done
command -v hyperfine >/dev/null || { echo "missing hyperfine (scripts/setup.sh --bench installs it)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "missing /usr/bin/time (scripts/setup.sh --bench installs it)" >&2; exit 1; }

work=$(mktemp -d /tmp/varnholt-bench-startup.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$build/bin/tabulon" "$build/bin/startup_reference_dialog" "$build/bin/sandblst.bmp" "$work/"
[[ -x $build/bin/startup_benchmark ]] && cp "$build/bin/startup_benchmark" "$work/"
mkdir -p -m 700 "$work/home" "$work/runtime"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/home/.config
export XDG_DATA_HOME=$work/home/.local/share QT_QPA_PLATFORM=offscreen TABULON_QUIT_AFTER_FIRST_PAINT=1
tabulon=$work/tabulon
reference=$work/startup_reference_dialog
for program in "$tabulon" "$reference"; do
  "$program" 2>/dev/null | grep -q '^first-paint ' || { echo "$program did not report its first paint" >&2; exit 1; }
done

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "== start to end, hyperfine: $rounds rounds of $runs runs"
ratios=()
: >"$work/ours.ms"
: >"$work/theirs.ms"
for round in $(seq "$rounds"); do
  order=("$reference" "$tabulon")
  (( round % 2 == 0 )) && order=("$tabulon" "$reference")
  hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/round.json" "${order[@]}" >/dev/null 2>"$work/hyperfine.err" ||
    { cat "$work/hyperfine.err" >&2; exit 1; }
  read -r ours theirs < <(jq -r --arg t "$tabulon" '
      [(.results[] | select(.command == $t) | .median), (.results[] | select(.command != $t) | .median)]
      | map(. * 1000) | @tsv' "$work/round.json")
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.3f", a / b }')
  ratios+=("$ratio")
  printf '%s\n' "$ours" >>"$work/ours.ms"
  printf '%s\n' "$theirs" >>"$work/theirs.ms"
done
printf 'medians of the rounds: tabulon %.2f ms, reference dialog %.2f ms; median ratio %s\n' \
  "$(median <"$work/ours.ms")" "$(median <"$work/theirs.ms")" "$(printf '%s\n' "${ratios[@]}" | median)"

memory_runs=$((runs * 4))
echo "== peak resident memory, /usr/bin/time: $memory_runs runs of each, alternating"
: >"$work/ours.kb"
: >"$work/theirs.kb"
for _ in $(seq "$memory_runs"); do
  /usr/bin/time -f %M -o "$work/kb" "$tabulon" >/dev/null 2>&1
  cat "$work/kb" >>"$work/ours.kb"
  /usr/bin/time -f %M -o "$work/kb" "$reference" >/dev/null 2>&1
  cat "$work/kb" >>"$work/theirs.kb"
done
ours=$(median <"$work/ours.kb")
theirs=$(median <"$work/theirs.kb")
awk -v a="$ours" -v b="$theirs" \
  'BEGIN { printf "tabulon %.1f MiB, reference dialog %.1f MiB, ratio %.3f\n", a / 1024, b / 1024, a / b }'

if [[ -x $work/startup_benchmark ]]; then
  echo "== to the first paint, startup_benchmark: alternating pairs"
  "$work/startup_benchmark"
fi

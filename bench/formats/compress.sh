#!/usr/bin/env bash
# Measures the compressor against `gzip -6`: its stream size against the optimal parse, and its
# time on the same bytes, both figures side by side in one run.
#
# Samples from this machine: plain text (documentation under /usr/share), C headers from
# /usr/include and a shared library. The headline sample is 1 MB, a third of each kind; each kind
# also gives a sample of SAMPLE-BYTES (default 2 MB) for the optimal-parse reference, which tries
# every distance at every position and so takes a few seconds per MB.
# Timing: `varnholt-prep compress` of the 1 MB sample and of one 19 KB header file against
# `gzip -6` of the same file, both writing a new file beside it, start-up included. The two
# commands alternate in rounds of hyperfine runs; the medians of all runs' wall times give the
# ratio, and the mean processor time (user + system) is shown beside it. With VARNHOLT_BENCH_FULL=1 a 25 MB corpus of the three kinds is timed and
# checked against the reference too.
#
# Usage: bench/formats/compress.sh [BUILD-DIR] [SAMPLE-BYTES] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
sample_bytes=${2:-2000000}
rounds=${3:-10}
prep=$build/bin/varnholt-prep
reference=$build/bin/optimal_parse
for tool in "$prep" "$reference"; do
  [[ -x $tool ]] || { echo "missing $tool: build the varnholt-prep and optimal_parse targets" >&2; exit 1; }
done
for peer in hyperfine gzip python3; do
  command -v "$peer" >/dev/null || { echo "missing $peer (scripts/setup.sh --bench installs it)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/varnholt-bench-compress.XXXXXX)
trap 'rm -rf "$work"' EXIT

# take BYTES FILE...: the first BYTES of the files' contents, in the order given
take() {
  local bytes=$1
  shift
  { cat "$@" 2>/dev/null || true; } | head -c "$bytes" || true
}
find_sorted() { find "$@" -type f -print0 2>/dev/null | sort -z | xargs -0 -r printf '%s\n'; }

mapfile -t texts < <(find_sorted /usr/share/doc /usr/share/common-licenses /usr/share/vim ! -name '*.gz' \
  \( -name '*.txt' -o -name copyright -o -path '*/common-licenses/*' \))
mapfile -t headers < <(find_sorted /usr/include -name '*.h')
library=$(ls /usr/lib/*/libQt6Widgets.so.6.* 2>/dev/null | head -n1 || true)
[[ -n $library ]] || library=$(find_sorted /usr/lib -maxdepth 2 -name '*.so*' -size +7M | head -n1)
[[ -n $library ]] || { echo "no shared library of 7 MB or more under /usr/lib" >&2; exit 1; }

take 6000000 "${texts[@]}" > "$work/text.part"
take 12000000 "${headers[@]}" > "$work/headers.part"
take 7000000 "$library" > "$work/library.part"
cat "$work/text.part" "$work/headers.part" "$work/library.part" > "$work/corpus.bin"
for kind in text headers library; do head -c "$sample_bytes" "$work/$kind.part" > "$work/$kind.sample"; done
head -c 19456 "$work/headers.part" > "$work/small.h"
{ head -c 349526 "$work/text.part"; head -c 349525 "$work/headers.part"; head -c 349525 "$work/library.part"; } \
  > "$work/sample.bin"
echo "Corpus: $(stat -c %s "$work/corpus.bin") bytes (text from ${#texts[@]} files, headers, $library)"

echo
echo "Stream size against the optimal parse:"
(cd "$work" && "$reference" sample.bin text.sample headers.sample library.sample)
if [[ -n ${VARNHOLT_BENCH_FULL:-} ]]; then
  (cd "$work" && "$reference" corpus.bin)
fi

# Alternating rounds of both commands; prints the medians and ratios of wall, user + system time.
compare() {  # compare LABEL FILE RUNS-PER-ROUND
  local label=$1 file=$2 runs=$3 round
  local ours="$prep compress $file $work/OUT.BI_" peer="gzip -6 -k -f $file"
  # Both write a new file, as in a build: replacing one costs ours more, since ext4 writes out
  # the data of a file that a rename puts in another's place, while gzip unlinks the old one.
  for ((round = 0; round < rounds; ++round)); do
    hyperfine -N --style none --warmup 1 --runs "$runs" --prepare "rm -f $work/OUT.BI_ $file.gz" \
      --export-json "$work/$label.$round.json" "$ours" "$peer" > /dev/null 2>&1
  done
  python3 - "$label" "$work/$label".*.json <<'PY'
import json, statistics, sys
label, files = sys.argv[1], sys.argv[2:]
wall, cpu = [[], []], [[], []]
for name in files:
    for i, result in enumerate(json.load(open(name))["results"]):
        wall[i] += result["times"]
        cpu[i].append(result["user"] + result["system"])
w = [statistics.median(x) * 1000 for x in wall]
c = [statistics.mean(x) * 1000 for x in cpu]
print(f"{label:<26} ours {w[0]:8.2f} ms  gzip -6 {w[1]:8.2f} ms  {w[0] / w[1]:.2f}x the time"
      f"   (processor time {c[0]:.2f} / {c[1]:.2f} ms = {c[0] / c[1]:.2f}x; {len(wall[0])} runs each)")
PY
}
echo
echo "Time against gzip -6 (medians of alternating rounds):"
compare "1 MB sample" "$work/sample.bin" 3
compare "19 KB file" "$work/small.h" 10
if [[ -n ${VARNHOLT_BENCH_FULL:-} ]]; then
  rounds=2 compare "25 MB corpus" "$work/corpus.bin" 2
fi

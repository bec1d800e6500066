#!/usr/bin/env bash
# Measures the compressor: its stream size against the optimal parse, by kind of data, and its
# time against `gzip -6`, side by side with hyperfine.
#
# Samples from this machine: plain text (documentation under /usr/share), C headers from
# /usr/include and a shared library. Each kind gives a sample of SAMPLE-BYTES (default 2 MB) for
# the optimal-parse reference, which tries every distance at every position and so takes a few
# seconds per MB. The three together make a 25 MB corpus (6 MB text, 12 MB headers, 7 MB
# library), compressed whole; with VARNHOLT_BENCH_FULL=1 the reference runs on it too.
# Timing: `varnholt-prep compress` of the corpus and of one 19 KB file against `gzip -6` of the
# same file, both writing a new file beside it, medians of hyperfine's runs.
#
# Usage: bench/formats/compress.sh [BUILD-DIR] [SAMPLE-BYTES]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
sample_bytes=${2:-2000000}
prep=$build/bin/varnholt-prep
reference=$build/bin/optimal_parse
for tool in "$prep" "$reference"; do
  [[ -x $tool ]] || { echo "missing $tool: build the varnholt-prep and optimal_parse targets" >&2; exit 1; }
done
for peer in hyperfine gzip; do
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
echo "Corpus: $(stat -c %s "$work/corpus.bin") bytes (text from ${#texts[@]} files, headers, $library)"

echo
echo "Stream size against the optimal parse, samples of $sample_bytes bytes:"
(cd "$work" && "$reference" text.sample headers.sample library.sample)
echo
"$prep" compress "$work/corpus.bin" "$work/CORPUS.BI_"
packed=$(( $(stat -c %s "$work/CORPUS.BI_") - 25 ))
echo "25 MB corpus: stream of $packed bytes"
if [[ -n ${VARNHOLT_BENCH_FULL:-} ]]; then
  (cd "$work" && "$reference" corpus.bin)
fi

# median of one command in a hyperfine CSV export
median() { awk -F, -v n="$2" 'NR > 1 && $1 == n { print $4 }' "$1"; }
compare() {  # compare LABEL FILE RUNS
  local label=$1 file=$2 runs=$3 csv=$work/$1.csv
  local ours="$prep compress $file $work/OUT.BI_" peer="gzip -6 -k -f $file"
  # Both write a new file, as in a build: replacing one costs ours more, since ext4 writes out
  # the data of a file that a rename puts in another's place, while gzip unlinks the old one.
  hyperfine -N --warmup 2 --runs "$runs" --prepare "rm -f $work/OUT.BI_ $file.gz" --export-csv "$csv" \
    "$ours" "$peer" > /dev/null
  local a b
  a=$(median "$csv" "$ours")
  b=$(median "$csv" "$peer")
  awk -v l="$label" -v a="$a" -v b="$b" \
    'BEGIN { printf "%-34s %9.1f ms  gzip -6 %9.1f ms  %.2fx the time, %.2fx the throughput\n", l, a * 1000, b * 1000, a / b, b / a }'
}
echo
echo "Time against gzip -6 (medians):"
compare "compress of one 19 KB file" "$work/small.h" 40
compare "compress of the 25 MB corpus" "$work/corpus.bin" 5

#!/usr/bin/env bash
# Measures expanding, compressing, joining and copying distribution files against gzip,
# cp and cat on one corpus of at least 20 MB (C headers as text, shared libraries as binary data)
# and prints the ratios with their targets.
# Usage: bench/formats/compare.sh [BUILD-DIR]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bench=$build/bin/formats_bench
prep=$build/bin/varnholt-prep
for tool in "$bench" "$prep"; do
  [[ -x $tool ]] || { echo "missing $tool: build the formats_bench and varnholt-prep targets" >&2; exit 1; }
done
for peer in gzip cp cat; do
  command -v "$peer" >/dev/null || { echo "missing $peer (scripts/setup.sh --bench installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

take() {  # take BYTES DIR PATTERN: the first BYTES of the matching files, in name order
  { find "$2" -type f -name "$3" -print0 2>/dev/null | sort -z | xargs -0 cat 2>/dev/null || true; } |
    head -c "$1" || true
}
take 12000000 /usr/include '*.h' > "$work/text.part"
take 10000000 /usr/lib '*.so*' > "$work/binary.part"
cat "$work/text.part" "$work/binary.part" > "$work/corpus.bin"
corpus_size=$(stat -c %s "$work/corpus.bin")
if (( corpus_size < 20000000 )); then
  echo "corpus is only $corpus_size bytes; the generated corpus of the benchmark is used instead"
  rm "$work/corpus.bin"
fi

echo "Corpus: $corpus_size bytes ($(stat -c %s "$work/text.part") text, $(stat -c %s "$work/binary.part") binary)"

[[ -f $work/corpus.bin ]] && export VARNHOLT_BENCH_CORPUS=$work/corpus.bin

"$bench" --benchmark_format=csv --benchmark_min_time=1 > "$work/results.csv" 2> "$work/bench.log" ||
  { cat "$work/bench.log" >&2; exit 1; }

time_of() {  # real time in ms of one benchmark
  awk -F, -v name="\"$1/real_time\"" '$1 == name { print $3 }' "$work/results.csv"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
check() {  # check LABEL VALUE OP TARGET
  local verdict
  verdict=$(awk -v v="$2" -v t="$4" -v op="$3" 'BEGIN { ok = (op == ">=") ? v >= t : v <= t; print ok ? "ok" : "MISSED" }')
  printf '%-58s %8s   (target %s %s)  %s\n' "$1" "$2" "$3" "$4" "$verdict"
}

expand=$(time_of BM_ExpandFile)
gunzip=$(time_of BM_GzipDecompress)
copy_cmd=$(time_of BM_CpCommand)
compress=$(time_of BM_CompressFile)
gzip6=$(time_of BM_Gzip6)
join=$(time_of BM_JoinSplitFile)
cat_cmd=$(time_of BM_CatCommand)
copy_disk=$(time_of BM_CopyDiskFile)

printf '\nTimes (ms, real): ExpandFile %s, gzip -d %s, cp %s, compress %s, gzip -6 %s, JoinSplitFile %s, cat %s%s\n\n' \
  "$expand" "$gunzip" "$copy_cmd" "$compress" "$gzip6" "$join" "$cat_cmd" "${copy_disk:+, CopyDiskFile $copy_disk}"
check "ExpandFile throughput / gzip -d throughput" "$(ratio "$gunzip" "$expand")" ">=" 2
check "ExpandFile time / cp time" "$(ratio "$expand" "$copy_cmd")" "<=" 10
check "compress throughput / gzip -6 throughput" "$(ratio "$gzip6" "$compress")" ">=" 0.5
check "JoinSplitFile time / cat time" "$(ratio "$join" "$cat_cmd")" "<=" 2
if [[ -n $copy_disk ]]; then
  check "CopyDiskFile time / cp time" "$(ratio "$copy_disk" "$copy_cmd")" "<=" 2
fi

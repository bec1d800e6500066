#!/usr/bin/env bash
# Measures an unattended installation against unpacking and copying the same files.
#
# Builds a distribution from files found on this machine: about 1,500 C headers from
# /usr/include and 40 shared libraries, under 8.3 names in one folder, mostly compressed, some
# plain, the largest libraries compressed and split. `varnholt-prep mkdist` makes it once on one
# 100 MB disk and once on 1.44 MB disks; `varnholt-install --answers` installs each into a fresh
# application directory. Side by side with hyperfine: the installation against `tar xzf` of a
# tarball of the same files and `cp -r` of them, and `mkdist` against `tar czf`. The memory peak
# comes from /usr/bin/time -v, for the whole distribution and for a quarter of it.
#
# The small distribution ("small" as the third argument) has 173 files, about 5.6 MB: the first
# 160 C headers and 13 shared libraries of at most 400 KB, every second file plain, the rest
# compressed, none split. For it the start-up counts as much as the copying.
#
# Usage: bench/install/compare.sh [BUILD-DIR] [RUNS] [large|small]   (defaults: build, 5, large)
# VARNHOLT_BENCH_KEEP=DIR keeps the work files in DIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
size=${3:-large}
case $size in
  large) header_count=1500 plain_every=20 small_library_cap=1400000 split_libraries=9 whole_libraries=31 ;;
  small) header_count=160 plain_every=2 small_library_cap=400000 split_libraries=0 whole_libraries=13 ;;
  *) echo "unknown distribution size $size: large or small" >&2; exit 2 ;;
esac
install=$build/bin/varnholt-install
prep=$build/bin/varnholt-prep
for tool in "$install" "$prep"; do
  [[ -x $tool ]] || { echo "missing $tool: build the install_program and varnholt-prep targets" >&2; exit 1; }
done
for peer in hyperfine tar gzip cp strace; do
  command -v "$peer" >/dev/null || { echo "missing $peer (scripts/setup.sh --bench installs it)" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "missing /usr/bin/time (scripts/setup.sh --bench installs it)" >&2; exit 1; }

if [[ -n ${VARNHOLT_BENCH_KEEP:-} ]]; then
  work=$VARNHOLT_BENCH_KEEP
  rm -rf "$work"
  mkdir -p "$work"
else
  work=$(mktemp -d /tmp/varnholt-bench-install.XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi
floppy=1457664
split_above=1400000
big_disk=104857600
prefix=$work/prefix
drive_c=$prefix/drive_c
src=$work/source
app=$drive_c/BENCH

# 1. The files: headers as H0001.H ..., libraries as L001.SO ...; every 20th file plain, the
# libraries larger than a 1.44 MB disk compressed and split, the rest compressed.
mkdir -p "$src" "$drive_c"
find /usr/include -name '*.h' -type f -size +0 2>/dev/null | LC_ALL=C sort | awk -v n=$header_count 'NR <= n' > "$work/headers.txt"
# Large: 9 libraries too large for one 1.44 MB disk, 31 that fit one, the largest of each kind.
find /usr/lib /usr/lib64 -maxdepth 2 -name '*.so*' -type f -size +300k -printf '%s %p\n' 2>/dev/null |
  sort -k1,1nr -k2 > "$work/all-libraries.txt"
{
  awk -v cap=$split_above '$1 > cap && $1 <= 3500000' "$work/all-libraries.txt" | awk -v n=$split_libraries 'NR <= n'
  awk -v cap=$small_library_cap '$1 <= cap' "$work/all-libraries.txt" | awk -v n=$whole_libraries 'NR <= n'
} | cut -d' ' -f2- > "$work/libraries.txt"
lines=$work/files.txt   # NAME STORAGE
: > "$lines"
n=0
while IFS= read -r f; do
  n=$((n + 1))
  name=$(printf 'H%04d.H' "$n")
  cp "$f" "$src/$name"
  storage=C
  ((n % plain_every == 0)) && storage=-
  echo "$name $storage" >> "$lines"
done < "$work/headers.txt"
m=0
while IFS= read -r f; do
  m=$((m + 1))
  name=$(printf 'L%03d.SO' "$m")
  cp "$f" "$src/$name"
  size=$(stat -c %s "$f")
  storage=C
  ((m % plain_every == 0)) && storage=-
  ((size > split_above)) && storage=SC
  echo "$name $storage" >> "$lines"
done < "$work/libraries.txt"
file_count=$(wc -l < "$lines")
source_bytes=$(du -sb "$src" | cut -f1)
count_of() { awk -v s="$1" '$2 == s' "$lines" | wc -l; }

# write_script OUT DISK-COUNT [PLAN]: the installation script; PLAN holds "NAME DISK" per file
# (every file on disk 1 without it).
write_script() {
  local out=$1 disks=$2 plan=${3:-}
  {
    printf '[APPLICATION]\r\nVERSION=2.0\r\nTITLE=Bench Setup\r\nNAME=Bench\r\nDIRECTORY=C:\\BENCH\r\n'
    printf 'BACKGROUND=DITHERED\r\n\r\n[DISKS]\r\n'
    for ((d = 1; d <= disks; ++d)); do printf '%d=Bench Disk %d\r\n' "$d" "$d"; done
    printf '\r\n[FILES]\r\n'
    if [[ -n $plan ]]; then
      awk 'NR == FNR { disk[$1] = $2; next } { printf "F%04d=%s 0 0 A 0 %d 0 %s A\r\n", FNR, $1, disk[$1], $2 }' "$plan" "$lines"
    else
      awk '{ printf "F%04d=%s 0 0 A 0 1 0 %s A\r\n", NR, $1, $2 }' "$lines"
    fi
  } > "$out"
}

# 2. One 100 MB disk, straight into C:\ONE of the prefix.
write_script "$work/one.inf" 1
"$prep" mkdist "$work/one.inf" "$src" "$drive_c/ONE" --disk-size "$big_disk" > /dev/null

# 3. 1.44 MB disks, planned from the sizes on the big disk: files in script order, each on the
# first disk with room; a split file starts on a fresh disk and takes as many as its pieces need.
for name in $(cut -d' ' -f1 "$lines"); do
  stem=${name%.*} ext=${name##*.}
  stored=$drive_c/ONE/disk1/$name
  [[ -f $stored ]] || stored=$drive_c/ONE/disk1/$stem.${ext:0:2}_
  [[ -f $stored ]] || stored=$(compgen -G "$drive_c/ONE/disk1/$stem.*0" | awk 'NR == 1')
  [[ -f $stored ]] || { echo "no file for $name on the big disk" >&2; exit 1; }
  echo "$name $(stat -c %s "$stored")"
done > "$work/sizes.txt"
awk -v cap="$floppy" -v first=262144 '
  NR == FNR { storage[$1] = $2; next }
  {
    size = $2 + 64
    if (storage[$1] == "SC") {
      if (used > 0) { disk++; used = 0 }
      if (disk == 0) { disk = 1; used = first }
      print $1, disk
      left = size - (cap - 64 - used)
      while (left > 0) { disk++; left -= cap - 64 }
      disk++; used = 0
      next
    }
    if (disk == 0) { disk = 1; used = first }
    if (used + size > cap) { disk++; used = 0 }
    used += size
    print $1, disk
  }
  END { print "#", disk }' "$lines" "$work/sizes.txt" > "$work/plan.txt"
floppies=$(awk '$1 == "#" { print $2 }' "$work/plan.txt")
sed -i '/^#/d' "$work/plan.txt"
write_script "$work/floppy.inf" "$floppies" "$work/plan.txt"
"$prep" mkdist "$work/floppy.inf" "$src" "$drive_c/FLOPPY" --disk-size "$floppy" > /dev/null
floppies=$(find "$drive_c/FLOPPY" -mindepth 1 -maxdepth 1 -type d -name 'disk*' -printf '%f\n' | tr -dc '0-9\n' | sort -n | tail -n1)

# A quarter of the files, for the memory peak's growth: the big disk's files under a script
# that names the first quarter of its lines.
mkdir -p "$drive_c/QUARTER"
cp -al "$drive_c/ONE/disk1" "$drive_c/QUARTER/disk1"
"$prep" unscramble "$drive_c/ONE/disk1/INSTALL.INF" "$work/one-plain.inf"
awk -v keep=$((file_count / 4)) '/^\[/ { files = ($0 ~ /^\[FILES\]/) } !files || !/=/ || ++n <= keep' \
  "$work/one-plain.inf" > "$work/quarter.inf"
rm "$drive_c/QUARTER/disk1/INSTALL.INF"
"$prep" scramble "$work/quarter.inf" "$drive_c/QUARTER/disk1/INSTALL.INF"

# 4. Answers files and the peers' inputs.
answers() {  # answers OUT DISK-DIR DISK-COUNT
  {
    printf '[Install]\nDirectory=C:\\BENCH\nComponents=all\nSkipGroup=yes\nReplace=yes\n[Disks]\n'
    for ((d = 2; d <= $3; ++d)); do printf '%d=C:\\%s\\DISK%d\n' "$d" "$2" "$d"; done
  } > "$1"
}
answers "$work/one.ini" ONE 1
answers "$work/floppy.ini" FLOPPY "$floppies"
answers "$work/quarter.ini" QUARTER 1
tar czf "$work/source.tar.gz" -C "$work" source

export VARNHOLT_PREFIX=$prefix XDG_DATA_HOME=$work/xdg/data XDG_CONFIG_HOME=$work/xdg/config
unset DISPLAY WAYLAND_DISPLAY
run_install() {  # run_install DISK-DIR ANSWERS
  (cd "$drive_c/$1/disk1" && "$install" --answers "$2")
}
export -f run_install
export install drive_c

# 5. One installation checked against the source files (names are compared without case).
rm -rf "$drive_c/BENCH" "$drive_c/bench"
run_install ONE "$work/one.ini" 2> "$work/check.err" ||
  { cat "$work/check.err" >&2; echo "the installation from one disk failed" >&2; exit 1; }
installed=$(find "$app" -type f ! -iname INSTALL.LOG ! -iname UNINSTAL.DAT | wc -l)
((installed == file_count)) || { echo "$installed files installed, $file_count expected" >&2; exit 1; }
for f in "$src"/*; do
  name=$(basename "$f")
  cmp -s "$f" "$app/${name,,}" || { echo "$name differs after the installation" >&2; exit 1; }
done
rm -rf "$drive_c/BENCH" "$drive_c/bench"
run_install FLOPPY "$work/floppy.ini" 2> "$work/check.err" ||
  { cat "$work/check.err" >&2; echo "the installation from $floppies disks failed" >&2; exit 1; }
for f in "$src"/*; do
  name=$(basename "$f")
  cmp -s "$f" "$app/${name,,}" || { echo "$name differs after the installation from disks" >&2; exit 1; }
done

# 6. System calls of one installation from the big disk, per installed file, and the most
# frequent ones.
rm -rf "$drive_c/BENCH" "$drive_c/bench"
(cd "$drive_c/ONE/disk1" && strace -f -c -o "$work/strace.txt" "$install" --answers "$work/one.ini")
awk -v files="$file_count" '
  $1 ~ /^[0-9.]+$/ && NF >= 5 { calls[$NF] = $4; if ($NF == "total") total = $4 }
  END {
    printf "System calls: %d for %d files, %.1f per installed file (strace -c -f)\n", total, files, total / files
    print "| Call | Calls | Per file |"
    print "|---|---|---|"
    n = 0
    for (c in calls) if (c != "total") order[++n] = c
    for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (calls[order[j]] + 0 > calls[order[i]] + 0) { t = order[i]; order[i] = order[j]; order[j] = t }
    for (i = 1; i <= n && i <= 12; ++i) printf "| %s | %d | %.1f |\n", order[i], calls[order[i]], calls[order[i]] / files
  }' "$work/strace.txt"
((runs > 0)) || exit 0

# 7. Side by side.
fresh="rm -rf '$drive_c/BENCH' '$drive_c/bench' '$work/untar' '$work/copy' && mkdir '$work/untar'"
hyperfine --shell bash --style basic --warmup 1 --runs "$runs" --prepare "$fresh" --export-csv "$work/install.csv" \
  -n install-one-disk "run_install ONE '$work/one.ini'" \
  -n install-floppies "run_install FLOPPY '$work/floppy.ini'" \
  -n tar-xzf "tar xzf '$work/source.tar.gz' -C '$work/untar'" \
  -n cp-r "cp -r '$src' '$work/copy'" > "$work/install.log"
hyperfine --style basic --runs "$(( (runs + 1) / 2 ))" --prepare "rm -rf '$work/dist' '$work/src.tgz'" \
  --export-csv "$work/mkdist.csv" \
  -n mkdist "'$prep' mkdist '$work/one.inf' '$src' '$work/dist' --disk-size $big_disk" \
  -n tar-czf "tar czf '$work/src.tgz' -C '$work' source" > "$work/mkdist.log"
# The headline ratios again in alternating pairs (ours, peer, ours, peer, ...), which a loaded
# machine disturbs less; start-up alone compared with another program that loads no display library.
pairs=$root/bench/pairs.py
pair_install=$("$pairs" --runs "$runs" --prepare "$fresh" --cwd-a "$drive_c/ONE/disk1" --name-a install --name-b tar-xzf -- \
  "$install" --answers "$work/one.ini" --- tar xzf "$work/source.tar.gz" -C "$work/untar")
pair_mkdist=$("$pairs" --runs "$(( (runs + 1) / 2 ))" --warmup 1 --prepare "rm -rf '$work/dist' '$work/src.tgz'" \
  --name-a mkdist --name-b tar-czf -- "$prep" mkdist "$work/one.inf" "$src" "$work/dist" --disk-size "$big_disk" --- \
  tar czf "$work/src.tgz" -C "$work" source)
pair_version=$("$pairs" --runs $((runs * 20)) --warmup 5 --name-a install-version --name-b prep-version -- \
  "$install" --version --- "$prep" --version)

# 8. Memory peaks.
peak_kib() {  # peak_kib DISK-DIR ANSWERS
  rm -rf "$drive_c/BENCH" "$drive_c/bench"
  (cd "$drive_c/$1/disk1" && /usr/bin/time -v "$install" --answers "$2") 2>&1 |
    awk -F': ' '/Maximum resident set size/ { print $2 }'
}
peak_one=$(peak_kib ONE "$work/one.ini")
peak_floppy=$(peak_kib FLOPPY "$work/floppy.ini")
peak_quarter=$(peak_kib QUARTER "$work/quarter.ini")

median() {  # median CSV NAME: seconds
  awk -F, -v n="$2" '$1 == n { print $4 }' "$1"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
one=$(median "$work/install.csv" install-one-disk)
floppy_time=$(median "$work/install.csv" install-floppies)
untar=$(median "$work/install.csv" tar-xzf)
copy=$(median "$work/install.csv" cp-r)
mkdist=$(median "$work/mkdist.csv" mkdist)
pair() { awk -v i="$2" '{ print $i }' <<<"$1"; }  # pair LINE FIELD
targz=$(median "$work/mkdist.csv" tar-czf)

echo "Distribution: $file_count files, $source_bytes bytes ($(count_of C) compressed, $(count_of -) plain," \
  "$(count_of SC) split and compressed); one disk of $big_disk bytes or $floppies disks of $floppy bytes"
echo "Medians of $runs runs (mkdist: $(( (runs + 1) / 2 ))), seconds:"
printf '| %-44s | %8s | %-22s | %8s | %-16s | %-18s |\n' Figure Ours Peer 'Peer' Ratio Goal
printf '|%s|%s|%s|%s|%s|%s|\n' ---------------------------------------------- ---------- ------------------------ ---------- ------------------ --------------------
row() { printf '| %-44s | %8.3f | %-22s | %8.3f | %-16s | %-18s |\n' "$@"; }
row '`varnholt-install --answers`, one 100 MB disk' "$one" '`tar xzf`' "$untar" "$(ratio "$one" "$untar")x" 'at most 1.0x'
row '' "$one" '`cp -r`' "$copy" "$(ratio "$one" "$copy")x" ''
row "same, $floppies disks of 1.44 MB" "$floppy_time" '`tar xzf`' "$untar" "$(ratio "$floppy_time" "$untar")x" 'at most 1.0x'
row '' "$floppy_time" '`cp -r`' "$copy" "$(ratio "$floppy_time" "$copy")x" ''
row '`varnholt-prep mkdist`, one 100 MB disk' "$mkdist" '`tar czf`' "$targz" "$(ratio "$mkdist" "$targz")x" 'at most 1.0x'
echo "Alternating pairs (medians of $runs pairs; mkdist $(( (runs + 1) / 2 )); --version $((runs * 20))), seconds:"
row '`varnholt-install --answers`, one disk' "$(pair "$pair_install" 2)" '`tar xzf`' "$(pair "$pair_install" 4)" "$(pair "$pair_install" 6)x" 'at most 1.0x'
row '`varnholt-prep mkdist`, one disk' "$(pair "$pair_mkdist" 2)" '`tar czf`' "$(pair "$pair_mkdist" 4)" "$(pair "$pair_mkdist" 6)x" 'at most 1.0x'
row '`varnholt-install --version`' "$(pair "$pair_version" 2)" '`varnholt-prep --version`' "$(pair "$pair_version" 4)" "$(pair "$pair_version" 6)x" ''
echo "Memory peak (maximum resident set): one disk $(mib "$peak_one") MiB, $floppies disks $(mib "$peak_floppy") MiB," \
  "a quarter of the files $(mib "$peak_quarter") MiB (goal: at most 32 MiB, flat in the number of files)"

#!/usr/bin/env bash
# Runs every benchmark, one after the other, and prints their figures: first the Google
# Benchmark programs that bench/*/CMakeLists.txt builds, then every script bench/*/*.sh, which
# compares whole programs with their peers side by side. Each script is called with the build
# folder as its first argument (its other arguments keep their defaults).
#
# Usage: bench/run.sh [BUILD-DIR] [--build]   (default: build)
#   --build   builds the programs the benchmarks need first (cmake --build BUILD-DIR --target ...)
# A failed benchmark does not stop the others; the run ends with status 1 when any failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
rebuild=0
for argument in "$@"; do
  case $argument in
    --build) rebuild=1 ;;
    -h | --help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "bench/run.sh: unknown option $argument" >&2; exit 2 ;;
    *) build=$argument ;;
  esac
done
[[ -d $build ]] || { echo "bench/run.sh: no build folder $build" >&2; exit 2; }
build=$(cd "$build" && pwd)

mapfile -t programs < <(sed -n 's/^ *varnholt_add_benchmark(\([A-Za-z0-9_-]*\).*/\1/p' "$root"/bench/*/CMakeLists.txt | sort -u)
if ((rebuild)); then
  cmake --build "$build" --target "${programs[@]}" varnholt-prep install_program optimal_parse ||
    { echo "bench/run.sh: the build failed" >&2; exit 1; }
fi

failed=()
step() {  # step NAME COMMAND...
  local name=$1
  shift
  echo
  echo "=== $name"
  "$@" || failed+=("$name")
}
for program in "${programs[@]}"; do
  if [[ -x $build/bin/$program ]]; then
    step "$program" "$build/bin/$program"
  else
    echo "=== $program: not built (Google Benchmark missing?), left out"
  fi
done
for script in "$root"/bench/*/*.sh; do
  [[ -x $script ]] || continue
  step "${script#"$root"/}" "$script" "$build"
done
echo
if ((${#failed[@]})); then
  echo "bench/run.sh: failed: ${failed[*]}" >&2
  exit 1
fi
echo "bench/run.sh: every benchmark ran"

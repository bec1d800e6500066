#!/usr/bin/env bash
# The installation benchmark on the small distribution (173 files, about 5.6 MB), where the
# program's start-up weighs as much as the copying. Usage: bench/install/small.sh [BUILD-DIR] [RUNS]
exec "$(dirname "$0")/compare.sh" "${1:-}" "${2:-10}" small

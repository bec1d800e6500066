#!/usr/bin/env bash
# The calculator program as users start it: its command line, and where it keeps its files
# when it runs from its own folder and when it is an installed copy (<prefix>/bin/tabulon beside
# <prefix>/share/tabulon/tabulon.hlp), including the tally roll kept from one run to the next.
#   bash tabulon_program_test.sh TABULON RESOURCE-DIR
set -euo pipefail
tabulon="${1:?usage: tabulon_program_test.sh TABULON RESOURCE-DIR}"
resources="${2:?usage: tabulon_program_test.sh TABULON RESOURCE-DIR}"
work="$(mktemp -d /tmp/tabulon-program.XXXXXX)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

fail() {
  echo "tabulon_program_test: $*" >&2
  exit 1
}

# Runs the calculator with keys typed; prints its display line.
type_keys() {
  local program="$1" keys="$2"
  shift 2
  env "$@" TABULON_TYPE_KEYS="$keys" timeout 60 "$program" 2>"$work/stderr" || {
    cat "$work/stderr" >&2
    fail "$program ended with a failure"
  }
}

# 1. Command line: --help and --version answer without a display; other options are refused.
QT_QPA_PLATFORM=none "$tabulon" --help | grep -q '^Usage: tabulon' || fail "--help"
[[ "$(QT_QPA_PLATFORM=none "$tabulon" --version)" =~ ^tabulon\ [0-9] ]] || fail "--version"
status=0
"$tabulon" --nonsense >"$work/out" 2>"$work/err" || status=$?
[[ $status -eq 2 && ! -s "$work/out" ]] && grep -q -- "--nonsense" "$work/err" || fail "--nonsense gave status $status"

# 2. Run from its own folder: everything beside the program.
own="$work/own"
mkdir -p "$own"
cp "$tabulon" "$own/tabulon"
cp "$resources/sandblst.bmp" "$own/"
[[ "$(type_keys "$own/tabulon" '2+3=' HOME="$work/home1")" == "display: 5" ]] || fail "own folder: display"
[[ -f "$own/Tabulon.ini" && -f "$own/Tabulon.roll" ]] || fail "own folder: Tabulon.ini and Tabulon.roll beside the program"
[[ ! -e "$work/home1" ]] || fail "own folder: the program wrote under HOME"

# 3. An installed copy: settings under XDG_CONFIG_HOME, roll under XDG_DATA_HOME, nothing in bin.
prefix="$work/prefix"
mkdir -p "$prefix/bin" "$prefix/share/tabulon"
cp "$tabulon" "$prefix/bin/tabulon"
cp "$resources/sandblst.bmp" "$resources/tabulon.hlp" "$prefix/share/tabulon/"
home="$work/home"
[[ "$(type_keys "$prefix/bin/tabulon" '2+3=' -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$home")" == "display: 5" ]] ||
  fail "installed: display"
[[ "$(ls -A "$prefix/bin")" == "tabulon" ]] || fail "installed: files appeared beside the program: $(ls -A "$prefix/bin")"
settings="$home/.config/tabulon/Tabulon.ini"
[[ -f "$settings" ]] || fail "installed: no $settings"
[[ "$(grep -c '' "$settings")" -eq 28 ]] || fail "installed: the settings file does not have 28 lines"
grep -q "^Bitmap for backgound=$(realpath "$prefix/share/tabulon")/sandblst.bmp"$'\r'"\$" "$settings" ||
  fail "installed: the default bitmap is not the installed one: $(grep Bitmap "$settings")"
[[ -s "$work/stderr" ]] && grep -q "Bitmap not found" "$work/stderr" && fail "installed: bitmap not found"
roll="$home/.local/share/tabulon/Tabulon.roll"
[[ -f "$roll" ]] || fail "installed: no kept roll in $roll"
grep -q '^=,5'$'\r''$' "$roll" || fail "installed: the kept roll lacks =,5"

# The XDG variables move both places.
type_keys "$prefix/bin/tabulon" '7+' HOME="$home" XDG_CONFIG_HOME="$work/cfg" XDG_DATA_HOME="$work/data" >/dev/null
[[ -f "$work/cfg/tabulon/Tabulon.ini" && -f "$work/data/tabulon/Tabulon.roll" ]] || fail "installed: XDG variables"

echo "ok"

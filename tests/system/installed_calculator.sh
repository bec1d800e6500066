#!/usr/bin/env bash
# `cmake --install` into a fresh prefix puts the five programs, the calculator's data, menu
# entry, icons, metadata and manual pages in their places and nothing else; the calculator
# started from <prefix>/bin keeps Tabulon.ini under XDG_CONFIG_HOME and writes nothing into
# the prefix.
#   bash tests/system/installed_calculator.sh BUILD-DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: installed_calculator.sh BUILD-DIR}" && pwd)"
work="$(mktemp -d /tmp/tabulon-installed.XXXXXX)"
trap 'rm -rf "$work"' EXIT
source "$here/run_calculator.sh"
app_id=io.github.varnholt.Tabulon
fail() {
  echo "installed_calculator: $*" >&2
  exit 1
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.out" || { cat "$work/install.out" >&2; fail "cmake --install failed"; }

expected=(
  bin/tabulon bin/varnholt-install bin/varnholt-prep bin/progman bin/tabulon-replay
  libexec/varnholt/varnholt-install-window
  share/tabulon/sandblst.bmp share/tabulon/tabulon.hlp
  "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml"
  share/doc/tabulon/copyright share/doc/tabulon/changelog.gz
  share/man/man5/varnholt-script.5.gz include/varnholt/install_hook.h
)
for size in 16 24 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x$size/apps/$app_id.png"); done
for page in tabulon varnholt-install varnholt-prep progman tabulon-replay; do expected+=("share/man/man1/$page.1.gz"); done
printf '%s\n' "${expected[@]}" | sort >"$work/expected.txt"
(cd "$prefix" && find . -type f -printf '%P\n' | sort) >"$work/installed.txt"
diff -u "$work/expected.txt" "$work/installed.txt" || fail "the installed files differ from the list above"
for program in tabulon varnholt-install varnholt-prep progman tabulon-replay; do
  [[ -x "$prefix/bin/$program" ]] || fail "bin/$program is not executable"
done
[[ "$("$prefix/bin/varnholt-install" --help | head -n 1)" == "Usage: varnholt-install [SCRIPT]" ]] ||
  fail "the installed varnholt-install does not answer --help"

# The calculator's first start: its settings go to the XDG folders, never beside the program.
(cd "$prefix" && find . -printf '%P %y %s %m %T@\n' | sort) >"$work/before.txt"
home="$work/home"
run_installed_calculator "$prefix/bin/tabulon" "$home" || fail "the installed calculator did not run"
(cd "$prefix" && find . -printf '%P %y %s %m %T@\n' | sort) >"$work/after.txt"
diff -u "$work/before.txt" "$work/after.txt" || fail "the calculator changed its installation (above)"

settings="$home/config/tabulon/Tabulon.ini"
[[ -f "$settings" ]] || fail "no Tabulon.ini under XDG_CONFIG_HOME ($(cd "$home" && find . -type f | tr '\n' ' '))"
[[ "$(head -n 1 "$settings" | tr -d '\r')" == "[Tabulon]" ]] || fail "Tabulon.ini does not start with [Tabulon]"
grep -qx "Bitmap for backgound=$prefix/share/tabulon/sandblst.bmp" <(tr -d '\r' <"$settings") ||
  fail "the new Tabulon.ini does not name the installed bitmap"
echo "installed_calculator: installed into $prefix, settings in $settings"

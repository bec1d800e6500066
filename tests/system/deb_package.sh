#!/usr/bin/env bash
# The Debian package: cpack builds it from the build folder; its dependencies come from the
# binaries plus the run-time pieces Qt loads; it holds the five programs and no test program;
# unpacked into a temporary root, its calculator runs from there; lintian finds no error.
#   bash tests/system/deb_package.sh BUILD-DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: deb_package.sh BUILD-DIR}" && pwd)"
work="$(mktemp -d /tmp/tabulon-deb.XXXXXX)"
trap 'rm -rf "$work"' EXIT
source "$here/run_calculator.sh"
fail() {
  echo "deb_package: $*" >&2
  exit 1
}

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out") >"$work/cpack.out" 2>&1 ||
  { cat "$work/cpack.out" >&2; fail "cpack failed"; }
deb="$(find "$work/out" -maxdepth 1 -name 'tabulon_*.deb' -print -quit)"
[[ -n "$deb" ]] || { cat "$work/cpack.out" >&2; fail "cpack made no tabulon_*.deb"; }

depends="$(dpkg-deb -f "$deb" Depends)"
depends_names="$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/ .*//')"
for package in libc6 libstdc++6 libqt6core6 libqt6widgets6 libqt6printsupport6 libqt6network6 \
  qt6-qpa-plugins qt6-wayland fonts-liberation2; do
  grep -Fqx "$package" <<<"$depends_names" || fail "Depends lacks $package: $depends"
done

programs="$(dpkg-deb -c "$deb" | awk '{print $NF}' | grep '^\./usr/bin/.' | sort | tr '\n' ' ')"
[[ "$programs" == "./usr/bin/progman ./usr/bin/tabulon ./usr/bin/tabulon-replay ./usr/bin/varnholt-install ./usr/bin/varnholt-prep " ]] ||
  fail "unexpected programs in the package: $programs"

root="$work/root"
dpkg-deb -x "$deb" "$root"
[[ -f "$root/usr/share/tabulon/tabulon.hlp" && -f "$root/usr/share/tabulon/sandblst.bmp" ]] ||
  fail "the calculator's data is not in /usr/share/tabulon"
file "$root/usr/bin/tabulon" | grep -q ', stripped' || fail "the packaged calculator is not stripped"
run_installed_calculator "$root/usr/bin/tabulon" "$work/home" || fail "the packaged calculator did not run"
[[ -f "$work/home/config/tabulon/Tabulon.ini" ]] || fail "the packaged calculator wrote no Tabulon.ini under XDG_CONFIG_HOME"

# Errors fail the check; warnings are printed for the log.
lintian --fail-on error --display-level '>=warning' "$deb" >"$work/lintian.out" 2>&1 ||
  { cat "$work/lintian.out" >&2; fail "lintian reports errors"; }
cat "$work/lintian.out"
echo "deb_package: $(basename "$deb") built, runs unpacked, lintian without errors"

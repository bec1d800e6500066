#!/usr/bin/env bash
# The worked example of the README's "Ship your own application", as an author follows it:
# check examples/hello/hello.inf, make its disks with one command, install them unattended
# into a fresh prefix, start the program as its menu entry says, and remove it again.
#   bash tests/e2e/example_e2e.sh BUILD-DIR
set -euo pipefail
source "$(dirname "$0")/e2e_common.sh" example_e2e "$@"
example="$root/examples/hello"
make_work hello-e2e

export VARNHOLT_PREFIX="$work/prefix" HOME="$work/home" QT_QPA_PLATFORM=offscreen
private_xdg
mkdir -p "$HOME" "$VARNHOLT_PREFIX/drive_c"

# 1. The script is clean, and the disks are made in one command (into the prefix's C:\DISKS,
# so that the installer reaches them by short names).
"$bin/varnholt-prep" check "$example/hello.inf" "$example/files" >"$work/check.out" ||
  { cat "$work/check.out" >&2; fail "varnholt-prep check finds errors"; }
[[ ! -s "$work/check.out" ]] || { cat "$work/check.out" >&2; fail "varnholt-prep check has findings"; }
disks="$VARNHOLT_PREFIX/drive_c/DISKS"
"$bin/varnholt-prep" mkdist "$example/hello.inf" "$example/files" "$disks" --disk-size 1457664 \
  >"$work/mkdist.out" 2>"$work/mkdist.err" || { cat "$work/mkdist.err" >&2; fail "mkdist failed"; }
[[ ! -s "$work/mkdist.err" ]] || { cat "$work/mkdist.err" >&2; fail "mkdist printed warnings"; }
[[ -f "$disks/disk1/INSTALL.INF" ]] || fail "no INSTALL.INF on disk 1"

# 2. Unattended installation of every component.
status=0
(cd "$disks/disk1" && env -u DISPLAY -u WAYLAND_DISPLAY "$bin/varnholt-install" --answers "$example/answers.ini") \
  >"$work/install.out" 2>"$work/install.err" || status=$?
[[ $status -eq 0 ]] || { cat "$work/install.err" >&2; fail "varnholt-install --answers ended with status $status"; }
appdir="$(find "$VARNHOLT_PREFIX/drive_c" -maxdepth 1 -type d -iname hello -print -quit)"
[[ -n "$appdir" ]] || fail "no application directory C:\\HELLO"
installed() {  # the host file of a path below the application directory, any case
  find "$appdir" -ipath "$appdir/$1" -type f -print -quit
}
for name in HELLO README.TXT GREET.TXT DOCS/MANUAL.TXT; do
  file="$(installed "$name")"
  [[ -n "$file" ]] || fail "$name was not installed"
  cmp -s "$file" "$example/files/$name" || fail "$name differs from the file of the example"
done
hello_ini="$(find "$VARNHOLT_PREFIX/drive_c" -maxdepth 2 -ipath '*/windows/hello.ini' -print -quit)"
[[ -n "$hello_ini" ]] && grep -qi '^Directory=c:\\hello' "$hello_ini" || fail "HELLO.INI lacks Directory=c:\\hello"

# 3. The menu entry of the program group starts the installed program.
desktop="$(grep -l '^Name=Hello$' "$XDG_DATA_HOME/applications"/varnholt-*.desktop 2>/dev/null | head -n 1)"
[[ -n "$desktop" ]] || fail "no menu entry named Hello"
exec_line="$(sed -n 's/^Exec=//p' "$desktop")"
eval "set -- $exec_line"
[[ "$1" -ef "$(installed HELLO)" ]] || fail "the menu entry does not start the installed program: $exec_line"
output="$(cd "$appdir" && timeout 60 "$@")" || fail "the program failed: $exec_line"
expected="$(printf 'Hello from %s\nGreetings from the optional component 2.' "$appdir")"
[[ "$output" == "$expected" ]] || fail "the program printed '$output'"

# 4. Removal: the application directory, its menu entry and the INI entry go.
status=0
"$bin/varnholt-install" --uninstall 'C:\HELLO' --yes >"$work/remove.out" 2>"$work/remove.err" || status=$?
[[ $status -eq 0 ]] || { cat "$work/remove.err" >&2; fail "varnholt-install --uninstall ended with status $status"; }
[[ ! -e "$appdir" ]] || fail "the application directory is still there: $(ls -R "$appdir")"
! grep -qs '^Name=Hello$' "$XDG_DATA_HOME/applications"/varnholt-*.desktop || fail "the menu entry is still there"
! grep -qis '^Directory=' "$hello_ini" || fail "HELLO.INI still holds the directory"
echo "example_e2e: installed into $appdir, ran from its menu entry, removed"

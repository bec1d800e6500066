#!/usr/bin/env bash
# End-to-end check of removal: makes the Tabulon distribution, installs it unattended into a
# fresh prefix, then removes it with the command line of its "Remove Tabulon" menu entry (in
# its unattended form). The prefix's tree, WIN.INI, PROGMAN.INI and the menu folders must be
# byte for byte as before the installation; a second removal must change nothing.
#   bash tests/e2e/uninstall_e2e.sh BUILD-DIR
set -euo pipefail
source "$(dirname "$0")/e2e_common.sh" uninstall_e2e "$@"
make_work tabulon-uninstall-e2e

make_prefix_with_disks 163840 DIST
xdg="$work/xdg"
private_xdg
run() {  # varnholt-install without a display; its status is printed, its messages kept
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY "$bin/varnholt-install" "$@" >"$work/out" 2>"$work/err" || status=$?
  echo "$status"
}

# Nothing installed yet: refused, and the prefix is made on the way.
[[ "$(run --uninstall 'C:\TABULON' --yes)" == 4 ]] || fail "removal without an installation did not end with status 4"
grep -q "holds no uninstall record" "$work/err" || { cat "$work/err" >&2; fail "no message for a missing record"; }
# The menu folders a desktop has.
mkdir -p "$xdg/data/applications" "$xdg/data/desktop-directories" "$xdg/config/menus/applications-merged" \
  "$xdg/data/icons/hicolor/32x32/apps"

snapshot() {  # every entry of the prefix and the menu folders, with the content of every file
  (cd "$work" && find prefix xdg -printf '%y %p\n' | sort && find prefix xdg -type f -print0 | sort -z |
    xargs -0 sha256sum)
}
snapshot >"$work/before"

answers="$work/answers.ini"
write_answers "$answers" all
status="$(cd "$disks/disk1" && run --answers "$answers")"
[[ "$status" == 0 ]] || { cat "$work/err" >&2; fail "installation ended with status $status"; }
appdir="$prefix/drive_c/TABULON"
[[ ! -e "$appdir/UNINSTAL.DAT" ]] || fail "an uninstall record in the application directory"
compgen -G "$prefix/records/*.rec" >/dev/null || fail "no uninstall record in the prefix's record store"
[[ "$(stat -c %a "$prefix/records")" == 700 ]] || fail "the record store is not private"
cmp "$appdir/INSTALL.LOG" "$here/expected-install.log" || fail "INSTALL.LOG differs from tests/e2e/expected-install.log"

# The group's extra item starts this very program on the installed directory.
entry="$(grep -l '^Name=Remove Tabulon$' "$xdg/data/applications"/varnholt-*.desktop | head -n 1)"
[[ -n "$entry" ]] || fail "no desktop entry \"Remove Tabulon\""
exec_line="$(sed -n 's/^Exec=//p' "$entry")"
[[ "$exec_line" == *"$bin/varnholt-install --uninstall "* ]] || fail "the entry does not start the uninstaller: $exec_line"
directory="${exec_line##* }"
[[ "$directory" -ef "$appdir" ]] || fail "the entry names $directory, not the application directory"

# Removal by the host path, as the menu gives it.
status="$(run --uninstall "$directory" --yes)"
[[ "$status" == 0 ]] || { cat "$work/err" >&2; fail "removal ended with status $status"; }
snapshot >"$work/after"
diff "$work/before" "$work/after" >&2 || fail "the prefix or the menu folders differ from before the installation"

# A second removal is refused and changes nothing.
[[ "$(run --uninstall 'C:\TABULON' --yes)" == 4 ]] || fail "a second removal did not end with status 4"
snapshot >"$work/again"
diff "$work/after" "$work/again" >&2 || fail "a second removal changed something"
echo "uninstall_e2e: installed from $disk_count disks and removed without a trace"

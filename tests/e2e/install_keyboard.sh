#!/usr/bin/env bash
# The windowed installer under a virtual X server, driven by the keyboard alone, as a user without
# a mouse would: Enter on each dialog's default button (Full Install, Create, OK) and Escape to
# close the readme. The Tabulon distribution must be installed and the program must end with
# status 0. A second run, left with Escape at its first dialog, must end with status 1.
#   bash tests/e2e/install_keyboard.sh BUILD-DIR
# Needs Xvfb and xdotool (scripts/setup.sh --test); without them the test is skipped (status 77).
set -euo pipefail
source "$(dirname "$0")/e2e_common.sh" install_keyboard "$@"

require_tools Xvfb xdotool
make_work tabulon-keys
e2e_show_errors=1
start_xvfb
export QT_QPA_PLATFORM=xcb
make_prefix_with_disks 33554432 DIST
private_xdg

# 1. The whole installation. Dialog sizes: two pixels per dialog unit of install.rc.
start_installer
press directory 480 236 Return
press "program group" 440 168 Return
press readme 560 360 Escape
press completion 400 128 Return
wait_installer 1200
status="$installer_exit"
[[ "$status" == 0 ]] || fail "a complete installation ended with status $status"

appdir="$(find "$prefix/drive_c" -maxdepth 1 -type d -iname tabulon -print -quit)"
[[ -n "$appdir" ]] || fail "no application directory under $prefix/drive_c"
listing="$(cd "$appdir" && ls | tr '[:upper:]' '[:lower:]' | sort | tr '\n' ' ')"
[[ "$listing" == "install.log readme.txt sandblst.bmp tabulon.exe tabulon.hlp tabulon.ico " ]] ||
  fail "unexpected files in $appdir: $listing"
grep -qi '^PM Group created=Tabulon' "$(find "$appdir" -maxdepth 1 -iname install.log)" ||
  fail "INSTALL.LOG names no program group"

# 2. Escape at the first dialog cancels: nothing is installed and the status is 1.
rm -rf "$appdir"
start_installer
press directory 480 236 Escape
wait_installer 1200
status="$installer_exit"
[[ "$status" == 1 ]] || fail "a cancelled installation ended with status $status"
[[ -z "$(find "$prefix/drive_c" -maxdepth 1 -type d -iname tabulon -print -quit)" ]] ||
  fail "a cancelled installation left an application directory"
echo "install_keyboard: installed by keyboard into $appdir; cancelled run ended with 1"

#!/usr/bin/env bash
# The windowed installer under a virtual X server, driven by the keyboard alone, as a user without
# a mouse would: Enter on each dialog's default button (Full Install, Create, OK) and Escape to
# close the readme. The Tabulon distribution must be installed and the program must end with
# status 0. A second run, left with Escape at its first dialog, must end with status 1.
#   bash tests/e2e/install_keyboard.sh BUILD-DIR
# Needs Xvfb and xdotool (scripts/setup.sh --test); without them the test is skipped (status 77).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:?usage: install_keyboard.sh BUILD-DIR}" && pwd)"
bin="$build/bin"

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "install_keyboard: $tool is not installed; skipped"; exit 77; }
done

work="$(mktemp -d /tmp/tabulon-keys.XXXXXX)"
xvfb_pid=""
installer_pid=""
cleanup() {
  [[ -n "$installer_pid" ]] && kill "$installer_pid" 2>/dev/null || true
  # Every X client of the display, the program manager started by the installer among them,
  # ends with the server.
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "install_keyboard: $*" >&2
  [[ -f "$work/install.err" ]] && cat "$work/install.err" >&2
  exit 1
}

# A display of our own: the server picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
xvfb_pid=$!
for ((i = 0; i < 100; ++i)); do
  [[ -s "$work/display" ]] && break
  sleep 0.1
done
[[ -s "$work/display" ]] || fail "Xvfb did not start: $(cat "$work/xvfb.err")"
export DISPLAY=":$(head -n 1 "$work/display")"
export QT_QPA_PLATFORM=xcb

prefix="$work/prefix"
mkdir -p "$prefix/drive_c"
bash "$root/scripts/make-dist.sh" "$build" "$work/stage" 33554432 "$prefix/drive_c/DIST" >"$work/mkdist.out"
export VARNHOLT_PREFIX="$prefix"
export XDG_DATA_HOME="$work/xdg/data" XDG_CONFIG_HOME="$work/xdg/config"

start_installer() {
  (cd "$prefix/drive_c/DIST/disk1" && exec "$bin/varnholt-install") >"$work/install.out" 2>"$work/install.err" &
  installer_pid=$!
}

# The id of the installer's visible window of this size in pixels (the dialogs differ in size).
find_window() {  # WIDTH HEIGHT
  local wid
  for wid in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    if [[ "$(xdotool getwindowgeometry "$wid" 2>/dev/null | awk '/Geometry:/ {print $2}')" == "$1x$2" ]]; then
      echo "$wid"
      return 0
    fi
  done
  return 1
}

# Waits for the dialog, gives it the keyboard focus, types the key and waits until it is gone.
press() {  # WHAT WIDTH HEIGHT KEY
  local what="$1" wid="" i
  for ((i = 0; i < 600; ++i)); do
    wid="$(find_window "$2" "$3")" && break
    kill -0 "$installer_pid" 2>/dev/null || fail "the installer ended before the $what dialog"
    sleep 0.1
  done
  [[ -n "$wid" ]] || fail "the $what dialog did not appear"
  xdotool windowfocus --sync "$wid"
  sleep 0.3
  xdotool key --clearmodifiers "$4"
  for ((i = 0; i < 100; ++i)); do
    find_window "$2" "$3" >/dev/null || return 0
    sleep 0.1
  done
  fail "$4 did not close the $what dialog"
}

# Waits for the installer to end and sets installer_exit to its status. It runs in this shell,
# not in a command substitution: only the shell that started the installer can wait for it.
installer_status() {
  local i
  for ((i = 0; i < 1200; ++i)); do
    kill -0 "$installer_pid" 2>/dev/null || break
    sleep 0.1
  done
  installer_exit=0
  wait "$installer_pid" || installer_exit=$?
  installer_pid=""
}

# 1. The whole installation. Dialog sizes: two pixels per dialog unit of install.rc.
start_installer
press directory 480 236 Return
press "program group" 440 168 Return
press readme 560 360 Escape
press completion 400 128 Return
installer_status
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
installer_status
status="$installer_exit"
[[ "$status" == 1 ]] || fail "a cancelled installation ended with status $status"
[[ -z "$(find "$prefix/drive_c" -maxdepth 1 -type d -iname tabulon -print -quit)" ]] ||
  fail "a cancelled installation left an application directory"
echo "install_keyboard: installed by keyboard into $appdir; cancelled run ended with 1"

#!/usr/bin/env bash
# The programs as a screen reader reads them, through the accessibility bus under a virtual X
# server: the calculator's display and tally roll after typing 12+30=, and the installer's meter
# during a windowed installation of the Tabulon distribution.
#   bash tests/e2e/screen_reader_e2e.sh BUILD-DIR
# Needs Xvfb, xdotool, dbus-run-session, at-spi2-core and python3-pyatspi
# (scripts/setup.sh --test); without them the test is skipped (status 77).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:?usage: screen_reader_e2e.sh BUILD-DIR}" && pwd)"
bin="$build/bin"

skip() {
  echo "screen_reader_e2e: $* is not installed; skipped"
  exit 77
}
for tool in Xvfb xdotool dbus-run-session; do
  command -v "$tool" >/dev/null || skip "$tool"
done
registry=""
for candidate in /usr/libexec/at-spi2-registryd /usr/lib/at-spi2-core/at-spi2-registryd; do
  [[ -x "$candidate" ]] && registry="$candidate" && break
done
[[ -n "$registry" && -x "$(dirname "$registry")/at-spi-bus-launcher" ]] || skip "at-spi2-core"
# The Debian package puts the module into the system's Python, which another python3 first in
# PATH would not see.
py=""
for candidate in /usr/bin/python3 python3; do
  "$candidate" -c 'import pyatspi' 2>/dev/null && py="$candidate" && break
done
[[ -n "$py" ]] || skip "python3-pyatspi"

# Everything below runs on a session bus of its own, which ends with this script.
if [[ -z "${SCREEN_READER_E2E_SESSION:-}" ]]; then
  exec env SCREEN_READER_E2E_SESSION=1 dbus-run-session -- bash "$0" "$@"
fi

work="$(mktemp -d /tmp/tabulon-reader.XXXXXX)"
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "screen_reader_e2e: $*" >&2
  local log
  for log in "$work"/*.err; do
    [[ -s "$log" ]] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
  done
  exit 1
}

# A display of our own: the server picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
pids+=($!)
for ((i = 0; i < 100; ++i)); do
  [[ -s "$work/display" ]] && break
  sleep 0.1
done
[[ -s "$work/display" ]] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0

# The accessibility bus (its launcher is started on the session bus by the first request for its
# address) and its registry, as a desktop session starts them.
for ((i = 0; i < 100; ++i)); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>"$work/bus.err" && break
  sleep 0.1
done
"$registry" >"$work/registry.out" 2>"$work/registry.err" &
pids+=($!)
export XDG_DATA_HOME="$work/xdg/data" XDG_CONFIG_HOME="$work/xdg/config"

# The visible window whose title is exactly NAME.
wait_window() {  # NAME
  local wid="" i
  for ((i = 0; i < 300; ++i)); do
    wid="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)" && [[ -n "$wid" ]] && break
    sleep 0.1
  done
  [[ -n "$wid" ]] || return 1
  echo "$wid"
}

# 1. The calculator, run from a folder of its own so that its files stay there.
mkdir -p "$work/calc"
cp "$bin/tabulon" "$bin/tabulon.hlp" "$root/calculator/resources/sandblst.bmp" "$work/calc/"
"$work/calc/tabulon" >"$work/tabulon.out" 2>"$work/tabulon.err" &
tabulon_pid=$!
pids+=("$tabulon_pid")
wid="$(wait_window Tabulon)" || fail "the calculator's window did not appear"
xdotool windowfocus --sync "$wid"
sleep 0.5
xdotool type --delay 60 '12+30='
sleep 0.5
"$py" "$here/atspi_read.py" calculator >"$work/calculator.txt" 2>"$work/reader.err" ||
  fail "the calculator could not be read: $(cat "$work/calculator.txt")"
grep -qx 'display=42' "$work/calculator.txt" || fail "the display reads: $(cat "$work/calculator.txt")"
grep -q '^last-roll-line=.*42$' "$work/calculator.txt" ||
  fail "the last tally line reads: $(cat "$work/calculator.txt")"
kill "$tabulon_pid" 2>/dev/null || true
echo "screen_reader_e2e: calculator: $(tr '\n' ' ' <"$work/calculator.txt")"

# 2. A windowed installation of the Tabulon distribution on two 160 KB disks. While the installer
# asks for disk 2, its progress dialog stays open behind the prompt: its meter is read there.
prefix="$work/prefix"
mkdir -p "$prefix/drive_c"
bash "$root/scripts/make-dist.sh" "$build" "$work/stage" 163840 "$prefix/drive_c/DISKS" >"$work/mkdist.out" ||
  fail "make-dist failed"
[[ -d "$prefix/drive_c/DISKS/disk2" ]] || fail "the distribution fits on one disk; the meter cannot be read"
export VARNHOLT_PREFIX="$prefix"
(cd "$prefix/drive_c/DISKS/disk1" && exec "$bin/varnholt-install") >"$work/install.out" 2>"$work/install.err" &
installer_pid=$!
pids+=("$installer_pid")

# The installer's visible window of this size in pixels (the dialogs differ in size).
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
wait_dialog() {  # WHAT WIDTH HEIGHT
  local wid="" i
  for ((i = 0; i < 600; ++i)); do
    wid="$(find_window "$2" "$3")" && break
    kill -0 "$installer_pid" 2>/dev/null || fail "the installer ended before the $1 dialog"
    sleep 0.1
  done
  [[ -n "$wid" ]] || fail "the $1 dialog did not appear"
  xdotool windowfocus --sync "$wid"
  sleep 0.3
}
# Dialog sizes: two pixels per dialog unit of install.rc.
wait_dialog directory 480 236
xdotool key --clearmodifiers Return
wait_dialog "disk 2" 440 220
"$py" "$here/atspi_read.py" meter >"$work/meter.txt" 2>"$work/meter-reader.err" ||
  fail "the meter could not be read: $(cat "$work/meter.txt")"
value="$(sed -n 's/^meter-value=//p' "$work/meter.txt")"
grep -qx 'meter-name=Progress' "$work/meter.txt" || fail "the meter reads: $(cat "$work/meter.txt")"
# Where disk 1 ends depends on the size of the build's calculator, so the prompt may come before
# the meter has moved: any value short of the end shows the meter is read mid-copy.
[[ "$value" =~ ^[0-9]+$ ]] && ((value < 100)) ||
  fail "the meter's value during the copy is not below 100: $(cat "$work/meter.txt")"
# The sanitized calculator is larger and may need a third disk: each prompt gets its disk.
disks=$(find "$prefix/drive_c/DISKS" -maxdepth 1 -type d -name 'disk*' | wc -l)
for ((disk = 2; disk <= disks; ++disk)); do
  ((disk == 2)) || wait_dialog "disk $disk" 440 220
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 30 "C:\DISKS\DISK$disk"
  xdotool key --clearmodifiers Return
done
wait_dialog "program group" 440 168
xdotool key --clearmodifiers Return
wait_dialog readme 560 360
xdotool key --clearmodifiers Escape
wait_dialog completion 400 128
xdotool key --clearmodifiers Return
for ((i = 0; i < 300; ++i)); do
  kill -0 "$installer_pid" 2>/dev/null || break
  sleep 0.1
done
installer_exit=0
wait "$installer_pid" || installer_exit=$?
[[ "$installer_exit" == 0 ]] || fail "the windowed installation ended with status $installer_exit"
echo "screen_reader_e2e: installer: meter read at $value% while disk 2 was asked for"

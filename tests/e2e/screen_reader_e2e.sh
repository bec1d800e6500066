#!/usr/bin/env bash
# The programs as a screen reader reads them, through the accessibility bus under a virtual X
# server: the calculator's display and tally roll after typing 12+30=, and the installer's meter
# during a windowed installation of the Tabulon distribution.
#   bash tests/e2e/screen_reader_e2e.sh BUILD-DIR
# Needs Xvfb, xdotool, dbus-run-session, at-spi2-core and python3-pyatspi
# (scripts/setup.sh --test); without them the test is skipped (status 77).
set -euo pipefail
source "$(dirname "$0")/e2e_common.sh" screen_reader_e2e "$@"

require_tools Xvfb xdotool dbus-run-session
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

make_work tabulon-reader
e2e_show_errors=1
start_xvfb
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0

# The accessibility bus (its launcher is started on the session bus by the first request for its
# address) and its registry, as a desktop session starts them.
for ((i = 0; i < 100; ++i)); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>"$work/bus.err" && break
  sleep 0.1
done
"$registry" >"$work/registry.out" 2>"$work/registry.err" &
e2e_pids+=("$!")
private_xdg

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

# Reads the calculator through the accessibility bus into calculator.txt until every pattern
# matches a line of it, for at most 30 seconds.
read_calculator_until() {  # PATTERN...
  local deadline=$((SECONDS + 30)) pattern missing
  while ((SECONDS < deadline)); do
    if "$py" "$here/atspi_read.py" calculator >"$work/calculator.txt" 2>"$work/reader.err"; then
      missing=0
      for pattern in "$@"; do
        grep -q -- "$pattern" "$work/calculator.txt" || missing=1
      done
      ((missing == 0)) && return 0
    fi
    sleep 0.1
  done
  return 1
}

# 1. The calculator, run from a folder of its own so that its files stay there.
mkdir -p "$work/calc"
cp "$bin/tabulon" "$bin/tabulon.hlp" "$root/calculator/resources/sandblst.bmp" "$work/calc/"
"$work/calc/tabulon" >"$work/tabulon.out" 2>"$work/tabulon.err" &
tabulon_pid=$!
e2e_pids+=("$tabulon_pid")
wid="$(wait_window Tabulon)" || fail "the calculator's window did not appear"
xdotool windowfocus --sync "$wid"
# A reader sees the calculator before the keys come.
read_calculator_until '^display=' ||
  fail "the calculator could not be read: $(cat "$work/calculator.txt" "$work/reader.err")"
xdotool type --delay 60 '12+30='
read_calculator_until '^display=42$' '^last-roll-line=.*42$' ||
  fail "the display and the last tally line read: $(cat "$work/calculator.txt")"
kill "$tabulon_pid" 2>/dev/null || true
echo "screen_reader_e2e: calculator: $(tr '\n' ' ' <"$work/calculator.txt")"

# 2. A windowed installation of the Tabulon distribution on two 160 KB disks. While the installer
# asks for disk 2, its progress dialog stays open behind the prompt: its meter is read there.
make_prefix_with_disks 163840 DISKS
[[ -d "$disks/disk2" ]] || fail "the distribution fits on one disk; the meter cannot be read"
start_installer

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
for ((disk = 2; disk <= disk_count; ++disk)); do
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
wait_installer 300
[[ "$installer_exit" == 0 ]] || fail "the windowed installation ended with status $installer_exit"
echo "screen_reader_e2e: installer: meter read at $value% while disk 2 was asked for"

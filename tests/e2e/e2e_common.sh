# Helpers of the end-to-end scripts in this folder. A script sources it right after
# `set -euo pipefail`, with its own name and its arguments:
#   source "$(dirname "$0")/e2e_common.sh" install_e2e "$@"
# which sets here (this folder), root (the source tree), build (the BUILD-DIR argument) and bin.
# shellcheck shell=bash

e2e_name="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${2:?usage: $e2e_name.sh BUILD-DIR}" && pwd)"
bin="$build/bin"

work=""
e2e_pids=()          # processes ended with the script, the last started first
e2e_show_errors=0    # 1: a failure also shows the end of every *.err file in the work folder
installer_pid=""
installer_exit=0

fail() {
  echo "$e2e_name: $*" >&2
  if ((e2e_show_errors)) && [[ -n "$work" ]]; then
    local log
    for log in "$work"/*.err; do
      [[ -s "$log" ]] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
    done
  fi
  exit 1
}

skip() {
  echo "$e2e_name: $* is not installed; skipped"
  exit 77
}

# Skips the test (status 77) unless every tool is on the PATH.
require_tools() {  # TOOL...
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || skip "$tool"
  done
}

e2e_cleanup() {
  local i
  for ((i = ${#e2e_pids[@]} - 1; i >= 0; --i)); do kill "${e2e_pids[i]}" 2>/dev/null || true; done
  if [[ -n "$work" ]]; then rm -rf "$work"; fi
}

# The work folder /tmp/LABEL.XXXXXX, removed at the end together with the processes the
# script started.
make_work() {  # LABEL
  work="$(mktemp -d "/tmp/$1.XXXXXX")"
  trap e2e_cleanup EXIT
}

forget_pid() {  # PID
  local kept=() pid
  for pid in "${e2e_pids[@]}"; do [[ "$pid" == "$1" ]] || kept+=("$pid"); done
  e2e_pids=("${kept[@]}")
}

# Menus, icons and settings of the programs go into the work folder.
private_xdg() {
  export XDG_DATA_HOME="$work/xdg/data" XDG_CONFIG_HOME="$work/xdg/config"
}

# A virtual X server of our own, which picks a free display number and writes it to fd 3.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
  e2e_pids+=("$!")
  local i
  for ((i = 0; i < 100; ++i)); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
  done
  [[ -s "$work/display" ]] || fail "Xvfb did not start: $(cat "$work/xvfb.err")"
  local number
  number="$(head -n 1 "$work/display")"
  export DISPLAY=":$number"
}

# A fresh prefix, $work/prefix, made the installer's, with the Tabulon distribution on disks of
# DISK-SIZE bytes in its C:\FOLDER (short names throughout, as the installer sees every folder by
# its 8.3 name). Sets prefix, disks (the host folder) and disk_count.
make_prefix_with_disks() {  # DISK-SIZE FOLDER
  prefix="$work/prefix"
  disks="$prefix/drive_c/$2"
  e2e_disk_folder="$2"
  mkdir -p "$prefix/drive_c"
  bash "$root/scripts/make-dist.sh" "$build" "$work/stage" "$1" "$disks" >"$work/mkdist.out" ||
    fail "make-dist failed"
  disk_count=$(find "$disks" -mindepth 1 -maxdepth 1 -type d -name 'disk*' | wc -l)
  export VARNHOLT_PREFIX="$prefix"
}

# An answers file for the distribution of make_prefix_with_disks: C:\TABULON, the group Tabulon,
# the components given and the folder of every disk after the first.
write_answers() {  # FILE COMPONENTS
  local n
  {
    printf '[Install]\nDirectory=C:\\TABULON\nComponents=%s\nGroup=Tabulon\nReplace=yes\n[Disks]\n' "$2"
    for ((n = 2; n <= disk_count; ++n)); do printf '%d=C:\\%s\\DISK%d\n' "$n" "$e2e_disk_folder" "$n"; done
  } >"$1"
}

# The windowed installer started in the folder of disk 1; sets installer_pid.
start_installer() {
  (cd "$disks/disk1" && exec "$bin/varnholt-install") >"$work/install.out" 2>"$work/install.err" &
  installer_pid=$!
  e2e_pids+=("$installer_pid")
}

# Waits up to TENTHS tenths of a second for the installer to end, then for its status, which
# goes into installer_exit. Runs in this shell, not in a command substitution: only the shell
# that started the installer can wait for it.
# shellcheck disable=SC2034  # installer_exit is read by the scripts
wait_installer() {  # TENTHS
  local i
  for ((i = 0; i < $1; ++i)); do
    kill -0 "$installer_pid" 2>/dev/null || break
    sleep 0.1
  done
  installer_exit=0
  wait "$installer_pid" || installer_exit=$?
  forget_pid "$installer_pid"
  installer_pid=""
}

# The id of a visible window of this size in pixels (the installer's dialogs differ in size).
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

# Waits for the installer's dialog of this size and gives it the keyboard focus.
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

# Waits for the dialog, types the key and waits until the dialog is gone.
press() {  # WHAT WIDTH HEIGHT KEY
  local i
  wait_dialog "$1" "$2" "$3"
  xdotool key --clearmodifiers "$4"
  for ((i = 0; i < 100; ++i)); do
    find_window "$2" "$3" >/dev/null || return 0
    sleep 0.1
  done
  fail "$4 did not close the $1 dialog"
}

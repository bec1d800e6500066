#!/usr/bin/env bash
# The example distribution (examples/hello) installed unattended onto a drive C: that has room
# for less and less: for each free-space figure the installation either ends with status 0 and
# everything in place (files, HELLO.INI, the group in PROGMAN.INI, its menu entry, INSTALL.LOG),
# or with status 1, the step that could not write named with "disk full", and no group file
# that PROGMAN.INI does not list. Across the table each step is seen to fail at least once.
#   bash tests/e2e/disk_full_e2e.sh BUILD-DIR
set -euo pipefail
source "$(dirname "$0")/e2e_common.sh" disk_full_e2e "$@"
example="$root/examples/hello"
make_work disk-full-e2e
export HOME="$work/home" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"

# The disks, outside every prefix: drive D: of each run reaches them.
disks="$work/disks"
"$bin/varnholt-prep" mkdist "$example/hello.inf" "$example/files" "$disks" --disk-size 1457664 \
  >"$work/mkdist.out" 2>"$work/mkdist.err" || { cat "$work/mkdist.err" >&2; fail "mkdist failed"; }

# One installation into a fresh prefix whose drive C: reports (and enforces) FREE bytes.
# Sets status, and prefix and err for the checks.
install_with_free() {  # FREE
  prefix="$work/prefix-$1"
  err="$work/install-$1.err"
  mkdir -p "$prefix/drive_c"
  printf '[C]\npath=drive_c\ntype=fixed\nfree=%s\n\n[D]\npath=%s\ntype=fixed\n' "$1" "$disks" >"$prefix/drives.ini"
  status=0
  (cd "$disks/disk1" && VARNHOLT_PREFIX="$prefix" XDG_DATA_HOME="$prefix/xdg/data" \
    XDG_CONFIG_HOME="$prefix/xdg/config" env -u DISPLAY -u WAYLAND_DISPLAY \
    "$bin/varnholt-install" --answers "$example/answers.ini") >/dev/null 2>"$err" || status=$?
}

windows_file() {  # NAME: the host file in C:\WINDOWS, any case
  find "$prefix/drive_c" -maxdepth 2 -ipath "*/windows/$1" -type f -print -quit
}

# Every group file in C:\WINDOWS is listed in PROGMAN.INI.
no_orphaned_group() {
  local grp name
  while IFS= read -r grp; do
    name="$(basename "$grp")"
    grep -qi "=C:\\\\WINDOWS\\\\$name" "$(windows_file PROGMAN.INI)" 2>/dev/null || return 1
  done < <(find "$prefix/drive_c" -maxdepth 2 -ipath '*/windows/*.grp' -type f)
}

everything_in_place() {
  local app
  app="$(find "$prefix/drive_c" -maxdepth 1 -type d -iname hello -print -quit)"
  [[ -n "$app" ]] || return 1
  for name in HELLO README.TXT GREET.TXT DOCS/MANUAL.TXT INSTALL.LOG; do
    [[ -n "$(find "$app" -ipath "$app/$name" -type f -print -quit)" ]] || return 1
  done
  grep -qi '^Directory=c:\\hello' "$(windows_file HELLO.INI)" 2>/dev/null || return 1
  grep -qi '^Group[0-9]*=C:\\WINDOWS\\HELLO.GRP' "$(windows_file PROGMAN.INI)" 2>/dev/null || return 1
  grep -qs '^Name=Hello$' "$prefix/xdg/data/applications"/varnholt-*.desktop || return 1
}

declare -A steps_seen=()
succeeded=0
# From no room for the files to room for everything, in steps small enough to stop in each
# of the later writes (the INI file, PROGMAN.INI and the log are a few dozen to a few hundred
# bytes each).
for ((free = 1024; free <= 6144; free += 24)); do
  install_with_free "$free"
  if [[ $status -eq 0 ]]; then
    everything_in_place || fail "free=$free: status 0 but not everything is in place: $(cat "$err")"
    ((++succeeded))
  else
    [[ $status -eq 1 ]] || fail "free=$free: status $status: $(cat "$err")"
    grep -q 'disk full (' "$err" || fail "free=$free: no disk full named: $(cat "$err")"
    grep -q 'bytes free on drive C:)' "$err" || fail "free=$free: the drive is not named: $(cat "$err")"
    grep -q 'The application has not been properly set up' "$err" || fail "free=$free: no failure text: $(cat "$err")"
    ! grep -q 'The installation is complete' "$err" || fail "free=$free: failed yet reported complete: $(cat "$err")"
    if grep -q 'cannot copy' "$err"; then steps_seen[files]=1; fi
    if grep -q ': INI items: cannot write ' "$err"; then steps_seen[ini]=1; fi
    if grep -q ': program group: cannot write .*PROGMAN.INI' "$err"; then steps_seen[group]=1; fi
    if grep -q ': install log: cannot write .*INSTALL.LOG' "$err"; then steps_seen[log]=1; fi
  fi
  no_orphaned_group || fail "free=$free: a group file that PROGMAN.INI does not list: $(cat "$err")"
  rm -rf "$prefix"
done

((succeeded > 0)) || fail "no free-space figure was enough"
for step in files ini group log; do
  [[ -n "${steps_seen[$step]:-}" ]] || fail "no free-space figure made the $step step fail"
done
echo "disk_full_e2e: every step failed with its name and disk full, and $succeeded runs succeeded whole"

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

# One installation into a fresh prefix whose drive C: reports (and enforces) FREE bytes, into
# the application directory on drive LETTER: (E: has room; the Windows directory stays on C:).
# Sets status, and prefix and err for the checks.
install_with_free() {  # LETTER FREE
  prefix="$work/prefix-$1-$2"
  err="$work/install-$1-$2.err"
  mkdir -p "$prefix/drive_c" "$prefix/drive_e"
  printf '[C]\npath=drive_c\ntype=fixed\nfree=%s\n\n[D]\npath=%s\ntype=fixed\n\n[E]\npath=drive_e\ntype=fixed\n' \
    "$2" "$disks" >"$prefix/drives.ini"
  sed "s/^Directory=C:/Directory=$1:/" "$example/answers.ini" >"$work/answers.ini"
  status=0
  (cd "$disks/disk1" && VARNHOLT_PREFIX="$prefix" XDG_DATA_HOME="$prefix/xdg/data" \
    XDG_CONFIG_HOME="$prefix/xdg/config" env -u DISPLAY -u WAYLAND_DISPLAY \
    "$bin/varnholt-install" --answers "$work/answers.ini") >/dev/null 2>"$err" || status=$?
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

everything_in_place() {  # LETTER
  local app drive
  drive="$prefix/drive_$(tr 'CE' 'ce' <<<"$1")"
  app="$(find "$drive" -maxdepth 1 -type d -iname hello -print -quit)"
  [[ -n "$app" ]] || return 1
  for name in HELLO README.TXT GREET.TXT DOCS/MANUAL.TXT INSTALL.LOG; do
    [[ -n "$(find "$app" -ipath "$app/$name" -type f -print -quit)" ]] || return 1
  done
  grep -qi "^Directory=$1:\\\\hello" "$(windows_file HELLO.INI)" 2>/dev/null || return 1
  grep -qi '^Group[0-9]*=C:\\WINDOWS\\HELLO.GRP' "$(windows_file PROGMAN.INI)" 2>/dev/null || return 1
  grep -qs '^Name=Hello$' "$prefix/xdg/data/applications"/varnholt-*.desktop || return 1
}

# Application drive, bytes free on C:, and the step that cannot write its file (none: all fits).
# The files themselves (887 bytes) always fit: the space check asks for a whole kilobyte. A full
# drive in the copy step is named the same way (unattended_test FailuresNameTheirCause).
cases=(
  "C 1024 install log"
  "C 1200 -"
  "E 0 INI items"
  "E 40 program group"
  "E 100 -"
)
for row in "${cases[@]}"; do
  read -r letter free step <<<"$row"
  what="application on $letter:, $free bytes free on C:"
  install_with_free "$letter" "$free"
  if [[ "$step" == - ]]; then
    [[ $status -eq 0 ]] || fail "$what: status $status: $(cat "$err")"
    everything_in_place "$letter" || fail "$what: status 0 but not everything is in place: $(cat "$err")"
  else
    [[ $status -eq 1 ]] || fail "$what: status $status, not 1: $(cat "$err")"
    grep -q ": $step: cannot write .*: disk full ([0-9]* bytes free on drive C:)" "$err" ||
      fail "$what: the $step step and the full drive are not named: $(cat "$err")"
    grep -q 'The application has not been properly set up' "$err" || fail "$what: no failure text: $(cat "$err")"
    ! grep -q 'The installation is complete' "$err" || fail "$what: failed yet reported complete: $(cat "$err")"
  fi
  no_orphaned_group || fail "$what: a group file that PROGMAN.INI does not list: $(ls "$prefix/drive_c/WINDOWS")"
done
echo "disk_full_e2e: each step that cannot write is named with the full drive, status 1 and no orphaned group"

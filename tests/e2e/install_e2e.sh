#!/usr/bin/env bash
# End-to-end check of a build tree: makes the Tabulon distribution on 160 KB disks (so the
# calculator is split across disks), installs it unattended into a fresh prefix, compares the
# installed tree and INSTALL.LOG with what the script asks for, then starts the installed
# calculator offscreen, types 2+3= and checks its display and settings file.
#   bash tests/e2e/install_e2e.sh BUILD-DIR
set -euo pipefail
source "$(dirname "$0")/e2e_common.sh" install_e2e "$@"
make_work tabulon-e2e

# 1. Distribution disks, made straight into C:\DIST of a fresh prefix.
make_prefix_with_disks 163840 DIST
[[ -f "$disks/disk1/INSTALL.INF" ]] || fail "no INSTALL.INF on disk 1"
[[ -d "$disks/disk2" ]] || fail "the calculator was not split across disks"

# 2. Unattended installation into a fresh prefix. Only the help file is chosen: the background
# bitmap, which the calculator's first start uses, belongs to the base installation.
answers="$work/answers.ini"
write_answers "$answers" 1
private_xdg
status=0
(cd "$disks/disk1" && env -u DISPLAY -u WAYLAND_DISPLAY "$bin/varnholt-install" --answers "$answers") \
  >"$work/install.out" 2>"$work/install.err" || status=$?
[[ $status -eq 0 ]] || { cat "$work/install.err" >&2; fail "varnholt-install --answers ended with status $status"; }

# 3. The installed tree: every file of the distribution with the staged bytes, and the log.
appdir="$(find "$prefix/drive_c" -maxdepth 1 -type d -iname tabulon -print -quit)"
[[ -n "$appdir" ]] || fail "no application directory under $prefix/drive_c"
installed() {  # the host file of a DOS name in the application directory, any case
  find "$appdir" -maxdepth 1 -type f -iname "$1" -print -quit
}
for name in TABULON.EXE TABULON.HLP SANDBLST.BMP TABULON.ICO README.TXT; do
  file="$(installed "$name")"
  [[ -n "$file" ]] || fail "$name was not installed"
  cmp -s "$file" "$work/stage/source/$name" || fail "$name differs from the distributed file"
done
listing="$(cd "$appdir" && ls | tr '[:upper:]' '[:lower:]' | sort | tr '\n' ' ')"
[[ "$listing" == "install.log readme.txt sandblst.bmp tabulon.exe tabulon.hlp tabulon.ico " ]] ||
  fail "unexpected files in the application directory: $listing"
[[ -x "$(installed TABULON.EXE)" ]] || fail "the installed calculator is not executable"
cmp "$(installed INSTALL.LOG)" "$here/expected-install.log" ||
  { cat -A "$(installed INSTALL.LOG)" >&2; fail "INSTALL.LOG differs from tests/e2e/expected-install.log"; }

# The INI item and the program group.
win_ini="$(find "$prefix/drive_c" -maxdepth 2 -ipath '*/windows/win.ini' -print -quit)"
grep -q '^\[Tabulon\]' "$win_ini" && grep -qi '^Directory=c:\\tabulon' "$win_ini" ||
  fail "WIN.INI lacks [Tabulon] Directory=c:\\tabulon"
progman_ini="$(find "$prefix/drive_c" -maxdepth 2 -ipath '*/windows/progman.ini' -print -quit)"
grep -qi '^GROUP[0-9]*=.*TABULON.GRP' "$progman_ini" || fail "PROGMAN.INI does not list the Tabulon group"
desktop="$(grep -l '^Name=Tabulon$' "$work/xdg/data/applications"/varnholt-*.desktop 2>/dev/null | head -n 1)"
[[ -n "$desktop" ]] || fail "no desktop entry for the group's item"
grep -q "^Exec=.*$(basename "$(installed TABULON.EXE)")" "$desktop" || fail "the desktop entry does not start the calculator"
icon_name="$(sed -n 's/^Icon=//p' "$desktop")"
[[ -n "$icon_name" && -f "$work/xdg/data/icons/hicolor/32x32/apps/$icon_name.png" ]] ||
  fail "the desktop entry has no icon in the user's icon theme (Icon=$icon_name)"

# 4. First start of the installed calculator.
output="$(QT_QPA_PLATFORM=offscreen TABULON_TYPE_KEYS='2+3=' TABULON_SNAPSHOT="$work/shot.png" \
  timeout 120 "$(installed TABULON.EXE)" 2>"$work/tabulon.err")" || { cat "$work/tabulon.err" >&2; fail "tabulon failed"; }
[[ "$output" == "display: 5" ]] || fail "display after 2+3= is '$output', not 5"
settings="$(installed TABULON.INI)"
[[ -n "$settings" ]] || fail "the first start wrote no settings file"
[[ "$(head -n 1 "$settings" | tr -d '\r')" == "[Tabulon]" ]] || fail "settings file does not start with [Tabulon]"
grep -qx "Bitmap for backgound=$appdir/sandblst.bmp" <(tr -d '\r' <"$settings") ||
  fail "settings file does not name the installed bitmap"
grep -qx "Use bitmap=Yes" <(tr -d '\r' <"$settings") || fail "settings file does not use the bitmap"
if command -v identify >/dev/null; then
  [[ "$(identify -format '%wx%h' "$work/shot.png")" == "644x224" ]] || fail "the window snapshot is not 644x224"
  # The display is black with the result drawn in the display colour, green.
  convert "$work/shot.png" -crop 146x22+338+8 +repage -format %c histogram:info: >"$work/display.txt"
  grep -q '#000000' "$work/display.txt" && grep -q '#00FF00' "$work/display.txt" ||
    fail "the snapshot's display is not green on black"
fi
echo "install_e2e: $disk_count disks, installed into $appdir, display 5"

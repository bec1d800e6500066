#!/usr/bin/env bash
# The calculator's window names its menu entry the way desktops match them: under a virtual X
# server its WM_CLASS instance is the entry's file name and its class is the entry's
# StartupWMClass; the same file name is compiled in as the Wayland app_id.
#   bash tests/system/desktop_identity.sh BUILD-DIR
# Needs Xvfb, xdotool and xprop; without them the test is skipped (status 77).
set -euo pipefail
source "$(dirname "$0")/../e2e/e2e_common.sh" desktop_identity "$@"
app_id=io.github.varnholt.Tabulon
entry="$root/packaging/$app_id.desktop"

wm_class="$(sed -n 's/^StartupWMClass=//p' "$entry")"
[[ -n "$wm_class" ]] || fail "$entry names no StartupWMClass"
grep -qF "$app_id" "$bin/tabulon" || fail "the program does not carry $app_id as its desktop file name"

require_tools Xvfb xdotool xprop
make_work tabulon-identity
start_xvfb
export QT_QPA_PLATFORM=xcb
unset RESOURCE_NAME
# Run from a folder of its own, so that its files stay there.
mkdir -p "$work/calc"
cp "$bin/tabulon" "$root/calculator/resources/sandblst.bmp" "$work/calc/"
"$work/calc/tabulon" >"$work/tabulon.out" 2>"$work/tabulon.err" &
e2e_pids+=("$!")
wid=""
for ((i = 0; i < 300; ++i)); do
  wid="$(xdotool search --onlyvisible --name '^Tabulon$' 2>/dev/null | head -n 1)" && [[ -n "$wid" ]] && break
  sleep 0.1
done
[[ -n "$wid" ]] || fail "the calculator's window did not appear: $(cat "$work/tabulon.err")"
seen="$(xprop -id "$wid" WM_CLASS)"
expected="WM_CLASS(STRING) = \"$app_id\", \"$wm_class\""
[[ "$seen" == "$expected" ]] || fail "the window has $seen, not $expected"
echo "desktop_identity: $seen"

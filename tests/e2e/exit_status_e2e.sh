#!/usr/bin/env bash
# The exit statuses of varnholt-install, one case each, through the real program and the
# example distribution: 0 done, 1 failed, 2 usage, 3 another installation runs, 4 nothing to
# remove.
#   bash tests/e2e/exit_status_e2e.sh BUILD-DIR
set -euo pipefail
source "$(dirname "$0")/e2e_common.sh" exit_status_e2e "$@"
example="$root/examples/hello"
make_work exit-status-e2e
export HOME="$work/home" QT_QPA_PLATFORM=offscreen VARNHOLT_PREFIX="$work/prefix"
private_xdg
mkdir -p "$HOME" "$VARNHOLT_PREFIX/drive_c"
disks="$work/disks"
"$bin/varnholt-prep" mkdist "$example/hello.inf" "$example/files" "$disks" --disk-size 1457664 \
  >"$work/mkdist.out" 2>"$work/mkdist.err" || { cat "$work/mkdist.err" >&2; fail "mkdist failed"; }

drives() {  # [FREE]: drive C: (with that many bytes free), the disks on D:
  printf '[C]\npath=drive_c\ntype=fixed\n%s\n[D]\npath=%s\ntype=fixed\n' "${1:+free=$1}" "$disks" \
    >"$VARNHOLT_PREFIX/drives.ini"
}

# Runs the installer without a display; `expect STATUS WHAT ARGS...`.
expect() {
  local want="$1" what="$2" status=0
  shift 2
  (cd "$disks/disk1" && env -u DISPLAY -u WAYLAND_DISPLAY "$bin/varnholt-install" "$@") \
    >"$work/out" 2>"$work/err" || status=$?
  [[ $status -eq $want ]] || fail "$what: status $status, not $want: $(cat "$work/err")"
}

drives
expect 2 "an unknown option" --no-such-option
expect 4 "removing what was never installed" --uninstall 'C:\' --yes
grep -q 'nothing to remove' "$work/err" || fail "status 4 without saying why: $(cat "$work/err")"

# Another installation holds the prefix's lock: both an installation and a removal wait.
mkdir -p -m 700 "$VARNHOLT_PREFIX/run"
exec {lock}>"$VARNHOLT_PREFIX/run/install.lock"
flock -n "$lock" || fail "cannot take the installation lock"
expect 3 "an installation while another runs" --answers "$example/answers.ini"
expect 3 "a removal while an installation runs" --uninstall 'C:\HELLO' --yes
[[ -z "$(find "$VARNHOLT_PREFIX/drive_c" -iname hello)" ]] || fail "a refused run wrote something"
exec {lock}>&-

drives 1024
expect 1 "an installation onto a full drive" --answers "$example/answers.ini"
grep -q 'disk full (' "$work/err" || fail "status 1 without the full drive named: $(cat "$work/err")"
expect 0 "removing the failed installation" --uninstall 'C:\HELLO' --yes

drives
expect 0 "an installation" --answers "$example/answers.ini"
expect 0 "its removal" --uninstall 'C:\HELLO' --yes
expect 4 "a second removal" --uninstall 'C:\HELLO' --yes
echo "exit_status_e2e: 0, 1, 2, 3 and 4 as documented"

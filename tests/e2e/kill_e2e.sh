#!/usr/bin/env bash
# An installation killed outright (SIGKILL) at a random moment, then removed: the removal ends
# with status 0 only when the application folder is gone and no temporary of the installer is
# left on the drive; otherwise what stays is named ("Kept ...") and the status is not 0.
# A few rounds with a seeded random, so that a failure can be replayed:
#   bash tests/e2e/kill_e2e.sh BUILD-DIR [SEED]
set -euo pipefail
source "$(dirname "$0")/e2e_common.sh" kill_e2e "$1"
seed="${2:-$(date +%s)}"
RANDOM=$seed
make_work kill-e2e
export HOME="$work/home" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"

# A distribution of many plain and compressed files, large enough that a kill lands inside
# the copy steps.
src="$work/src"
mkdir -p "$src"
{
  printf '[APPLICATION]\nVERSION=2.0\nTITLE=Big Setup\nNAME=Big\nDIRECTORY=C:\\BIG\n\n[DISKS]\n1=Big Disk 1\n\n[FILES]\n'
  for ((i = 0; i < 24; ++i)); do
    head -c $((200000 + i * 4096)) /dev/urandom >"$src/FILE$i.DAT"
    storage=-; ((i % 3 == 0)) && storage=C
    printf 'File %d=FILE%d.DAT 0 0 A 0 1 0 %s A\n' "$i" "$i" "$storage"
  done
  printf '\n[INI ITEMS]\nBig directory=0 BIG.INI Big Directory %%d\n'
} >"$work/big.inf"
"$bin/varnholt-prep" mkdist "$work/big.inf" "$src" "$work/disks" --disk-size 100000000 \
  >"$work/mkdist.out" 2>"$work/mkdist.err" || { cat "$work/mkdist.err" >&2; fail "mkdist failed"; }
printf '[Install]\nDirectory=C:\\BIG\nSkipGroup=yes\n' >"$work/answers.ini"

new_prefix() {  # ROUND
  export VARNHOLT_PREFIX="$work/prefix-$1" XDG_DATA_HOME="$work/xdg-$1/data" XDG_CONFIG_HOME="$work/xdg-$1/config"
  mkdir -p "$VARNHOLT_PREFIX/drive_c"
  printf '[C]\npath=drive_c\ntype=fixed\n\n[D]\npath=%s\ntype=fixed\n' "$work/disks" >"$VARNHOLT_PREFIX/drives.ini"
}

install() {
  (cd "$work/disks/disk1" && exec env -u DISPLAY -u WAYLAND_DISPLAY "$bin/varnholt-install" --answers "$work/answers.ini")
}

# How long a whole installation takes here, in milliseconds.
new_prefix timing
start=$(date +%s%N)
install >/dev/null 2>"$work/timing.err" || { cat "$work/timing.err" >&2; fail "the installation failed"; }
whole_ms=$((($(date +%s%N) - start) / 1000000 + 1))

# Marked temporaries (an extended attribute naming the installer) anywhere on drive C:.
marked_temporaries() {
  python3 - "$VARNHOLT_PREFIX/drive_c" <<'EOF'
import os, sys
for folder, dirs, files in os.walk(sys.argv[1]):
    for name in files + dirs:
        path = os.path.join(folder, name)
        try:
            if any(a.startswith("user.") and b"varnholt-install" in os.getxattr(path, a, follow_symlinks=False)
                   for a in os.listxattr(path, follow_symlinks=False)):
                print(path)
        except OSError:
            pass
EOF
}

for round in 1 2 3 4; do
  new_prefix "$round"
  delay_ms=$((RANDOM % whole_ms))
  # The subshell becomes the installer, so that $! is the installer itself.
  (cd "$work/disks/disk1" && exec env -u DISPLAY -u WAYLAND_DISPLAY "$bin/varnholt-install" \
    --answers "$work/answers.ini") >/dev/null 2>"$work/install-$round.err" &
  pid=$!
  e2e_pids+=("$pid")
  sleep "$((delay_ms / 1000)).$(printf '%03d' $((delay_ms % 1000)))"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  forget_pid "$pid"

  status=0
  "$bin/varnholt-install" --uninstall 'C:\BIG' --yes >/dev/null 2>"$work/remove-$round.err" || status=$?
  app="$VARNHOLT_PREFIX/drive_c/BIG"
  what="seed $seed round $round (killed after ${delay_ms} ms of ${whole_ms})"
  case $status in
    0)
      [[ ! -e "$app" ]] || fail "$what: status 0 but the folder stays: $(ls -R "$app")"
      [[ -z "$(marked_temporaries)" ]] || fail "$what: status 0 but temporaries stay: $(marked_temporaries)"
      ;;
    4)
      # Killed before anything was recorded: nothing of it may be in the folder.
      [[ -z "$(find "$app" -type f 2>/dev/null)" ]] || fail "$what: nothing to remove, yet files stay: $(ls -R "$app")"
      ;;
    *)
      grep -q 'Kept \|Could not' "$work/remove-$round.err" ||
        fail "$what: status $status without naming what stays: $(cat "$work/remove-$round.err")"
      ;;
  esac
  # Whatever stays on disk in the folder is named.
  if [[ -d "$app" ]]; then
    while IFS= read -r left; do
      name="$(basename "$left")"
      grep -qi "$name" "$work/remove-$round.err" || fail "$what: $left stays unnamed: $(cat "$work/remove-$round.err")"
    done < <(find "$app" -type f)
  fi
done
echo "kill_e2e: seed $seed, 4 rounds killed and removed, nothing left unnamed"

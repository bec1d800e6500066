#!/usr/bin/env bash
# Sets up a fresh machine, builds everything, makes the Tabulon distribution disks and runs the
# installer on them in a fresh prefix (a new emulated C: drive under /tmp).
#   bash scripts/demo.sh [DISK-SIZE]     (default 1457664; try 163840 to be asked for disk 2)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh

prefix="$(mktemp -d /tmp/tabulon-demo.XXXXXX)"
mkdir -p "$prefix/drive_c"
# The disks go onto the new C: drive, where the installer finds them as C:\DISKS\DISK1, DISK2, ...
bash scripts/make-dist.sh build build/dist "${1:-1457664}" "$prefix/drive_c/DISKS"

export VARNHOLT_PREFIX="$prefix"
# The demo's program group goes to a menu of its own, not to the desktop's applications menu.
export XDG_DATA_HOME="$prefix/xdg/data" XDG_CONFIG_HOME="$prefix/xdg/config"
echo "Fresh prefix: $prefix (drive C: is $prefix/drive_c)"
echo "When the installer asks for another disk, enter C:\\DISKS\\DISK2 (and so on)."
status=0
(cd "$prefix/drive_c/DISKS/disk1" && "$OLDPWD/build/bin/varnholt-install") || status=$?
installed="$(find "$prefix/drive_c" -maxdepth 2 -iname tabulon.exe -print -quit)"
if [[ -n "$installed" ]]; then
  echo "Installed. Start the calculator with: $installed"
  echo "Remove the demo with: rm -rf $prefix"
fi
exit "$status"

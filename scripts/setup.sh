#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Safe to run again:
# it calls apt-get only when something is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libssl-dev
  qt6-base-dev qt6-qpa-plugins fonts-liberation2
)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(xvfb xdotool imagemagick poppler-utils desktop-file-utils clang libclang-rt-14-dev)
  # The screen-reader test: a session bus, the accessibility bus and its Python client.
  packages+=(dbus at-spi2-core python3-pyatspi)
fi
if [[ "${1:-}" == "--bench" ]]; then
  packages+=(gzip hyperfine time strace)
fi

# The manual pages are built from scdoc sources. The packaging and printing checks of the test
# suite need the metadata validators, the manual page renderer, the Debian package tools and a
# print server with a PDF queue.
packages+=(scdoc)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(appstream groff-base dpkg-dev file lintian cups printer-driver-cups-pdf)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

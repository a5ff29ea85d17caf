#!/usr/bin/env bash
# Installs what the build and the tests need (Debian 12), builds everything and
# runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ qt6-base-dev qt6-serialport-dev zlib1g-dev curl python3-pyftpdlib)
# Tests on a real display: a virtual X server (xvfb-run needs xauth, which xvfb
# only recommends), and xdotool and xwininfo to drive and measure the program.
packages+=(xvfb xauth xdotool x11-utils)
with_display() { xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; }
missing=()
for p in "${packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
cmake -S . -B build-tests -G Ninja -DBUILD_TESTING=ON
cmake --build build-tests -j "$jobs"

runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
cd build-tests
with_display ctest --output-on-failure -j "$jobs"

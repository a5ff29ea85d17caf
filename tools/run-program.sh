#!/usr/bin/env bash
# Installs what the build needs (Debian 12), builds the Q9 Utility and the
# simulated Q9 (build/bin/q9sim) and starts the Utility.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ qt6-base-dev qt6-serialport-dev zlib1g-dev libxcb1-dev)
# --no-install-recommends keeps the GTK theme out; it would swap in dialogs of its own.
missing=()
for p in "${packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DBUILD_TESTING=OFF
cmake --build build --target q9utility q9sim
exec ./build/bin/q9utility

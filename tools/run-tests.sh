#!/usr/bin/env bash
# Installs what the build and the tests need (Debian 12), builds everything and
# runs the whole test suite twice: in a plain build, then in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer. The sanitized build runs
# even when the plain one failed; the exit status is non-zero when either did,
# and the last line names the builds that failed.
#
#   bash tools/run-tests.sh            both builds
#   bash tools/run-tests.sh plain      the plain build only
#   bash tools/run-tests.sh sanitized  the sanitized build only
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
which_trees=${1:-all}
case "$which_trees" in
  all | plain | sanitized) ;;
  *) echo "usage: bash tools/run-tests.sh [plain|sanitized]" >&2; exit 2 ;;
esac

packages=(cmake ninja-build g++ qt6-base-dev qt6-serialport-dev zlib1g-dev libxcb1-dev curl python3-pyftpdlib)
# Tests on a real display: a virtual X server (xvfb-run needs xauth, which xvfb
# only recommends), xdotool and xwininfo to drive and measure the program,
# openbox, fluxbox and icewm to frame its windows as a desktop does, and Xlib
# for the stand-in window manager that frames them late.
packages+=(xvfb xauth xdotool x11-utils openbox fluxbox icewm libx11-dev)
# -noreset: the server would reset whenever its last client leaves, and a
# window manager a test starts just then would find no server.
with_display() { xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"; }
missing=()
for p in "${packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"

# build_tree DIR [cmake options...]
build_tree() {
  local dir=$1
  shift
  # Chained: called as a condition, the function would not stop at a failure.
  cmake -S . -B "$dir" -G Ninja -DBUILD_TESTING=ON "$@" &&
    cmake --build "$dir" -j "$jobs"
}

# run_suite DIR: the whole suite in one build tree, on the virtual display.
run_suite() {
  (cd "$1" && with_display ctest --output-on-failure -j "$jobs")
}

sanitize=(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

failed=()

if [ "$which_trees" = all ] || [ "$which_trees" = plain ]; then
  build_tree build-tests && run_suite build-tests || failed+=("plain build (build-tests)")
fi

if [ "$which_trees" = all ] || [ "$which_trees" = sanitized ]; then
  # -O1 keeps the sanitized tests fast enough and the stacks readable.
  # Any report fails the test that made it. The two leaks left alone lie
  # inside system libraries, with no frame of ours: fontconfig's font cache
  # and, on the X display, a read buffer of D-Bus (tools/lsan.supp).
  build_tree build-asan -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DCMAKE_CXX_FLAGS="${sanitize[*]}" \
    -DCMAKE_EXE_LINKER_FLAGS="${sanitize[*]}" \
    -DCMAKE_SHARED_LINKER_FLAGS="${sanitize[*]}" &&
    ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    LSAN_OPTIONS=suppressions="$root/tools/lsan.supp":print_suppressions=0 \
    run_suite build-asan ||
    failed+=("sanitized build (build-asan)")
fi

if [ ${#failed[@]} -gt 0 ]; then
  printf 'run-tests.sh: the %s failed\n' "${failed[@]}" >&2
  exit 1
fi
echo "run-tests.sh: every build passed"

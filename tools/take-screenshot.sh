#!/usr/bin/env bash
# Takes the README's pictures of the five pages: the program's start-up under
# Xvfb with a simulated Q9, each page grabbed from the window.
# Needs xvfb and xauth, and the test build (bash tools/run-tests.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs}
cmake --build build-tests --target page_screenshots
xvfb-run -a -s "-screen 0 1024x768x24" ./build-tests/bin/page_screenshots "$out"

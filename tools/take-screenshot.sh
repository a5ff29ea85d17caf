#!/usr/bin/env bash
# Takes the README's picture of the main window: the program under Xvfb with a
# simulated Q9, the whole screen grabbed and cut to the window.
# Needs xvfb xauth x11-apps imagemagick.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/main-window.png}
home=$(mktemp -d)
export HOME="$home" XDG_CONFIG_HOME="$home/.config"
xvfb-run -a -s "-screen 0 800x700x24" bash -c '
  ./build/bin/q9utility & app=$!
  sleep 3
  xwd -root -silent | /usr/bin/convert xwd:- -trim "'"$out"'"
  kill $app
'
rm -rf "$home"
echo "wrote $out"

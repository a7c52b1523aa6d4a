#!/usr/bin/env bash
# The run command's install step: copies the built program into local/ at the
# top of the repository and the object tree definitions of demo/ObjectTree
# beside it. The program keeps its settings, history, favourites and saved
# connections beside itself, so they live in local/, which no rebuild
# (rm -rf build) touches and git ignores. A tree folder of your own in
# local/ObjectTree stays; the shipped ones are brought up to date.
#   scripts/install.sh [BUILT-PROGRAM]   (build/release/shell/Zintavor by default)
set -euo pipefail
cd "$(dirname "$0")/.."
src=${1:-build/release/shell/Zintavor}
[ -x "$src" ] || { echo "install: $src has not been built" >&2; exit 1; }
mkdir -p local/ObjectTree
# The copy keeps the build's time: the same size and time is the same program.
if [ "$(stat -c '%s %.9Y' "$src")" != "$(stat -c '%s %.9Y' local/Zintavor 2>/dev/null)" ]; then
  # put in place by a rename: a copy of the program still running keeps its file
  cp -p "$src" local/.Zintavor.new
  mv -f local/.Zintavor.new local/Zintavor
fi
cp -r demo/ObjectTree/. local/ObjectTree/
# Earlier run commands started the program inside the build folder: what it
# kept there comes along once, and is never copied over a file of local/.
for f in Zintavor.Environment Zintavor.History Zintavor.Connection; do
  if [ -f "$(dirname "$src")/$f" ] && [ ! -e "local/$f" ]; then
    cp -p "$(dirname "$src")/$f" "local/$f"
    echo "install: $f copied from $(dirname "$src") to local/"
  fi
done

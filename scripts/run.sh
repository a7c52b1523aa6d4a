#!/usr/bin/env bash
# The run command: installs what is missing, builds the program, makes the
# demo's sample database when it is missing (scripts/make-demo.sh remakes it),
# puts the program into local/ (scripts/install.sh), where its settings,
# history and saved connections outlive any rebuild, and starts it from there.
# Without arguments it starts in demo/, whose Hello.Script connects to the
# sample database; without a display the demo runs offscreen instead: a query
# of the sample database is saved as text and printed, and the program exits.
# Arguments go to the program, which then starts in the folder run.sh was
# started from (a relative "@script" is one of that folder), offscreen when
# there is no display (its exit code is run.sh's). A display that is set but
# cannot be opened counts as none: the program itself then runs a script
# offscreen, and says so.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release Zintavor
bash scripts/make-demo.sh --if-missing
bash scripts/install.sh
program=$PWD/local/Zintavor
display=yes
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  display=""
  . scripts/offscreen-env.sh
fi
if [ $# -gt 0 ]; then
  cd "$caller"
  # The program looks for a relative script name beside itself, in local/:
  # the script named here is the one in the folder run.sh was started from.
  args=("$@")
  case "${args[0]}" in
    @/*) ;;
    @?*) args[0]="@$caller/${args[0]#@}" ;;
  esac
  exec "$program" "${args[@]}"
fi
cd demo
if [ -n "$display" ]; then
  # A display that is set but cannot be opened (a lapsed "ssh -X"): the
  # program says so and ends with code 2, and the demo runs without it.
  code=0
  "$program" || code=$?
  [ "$code" = 2 ] || exit "$code"
  echo "run: the display could not be opened; the demo runs without it"
  . ../scripts/offscreen-env.sh
  display=""
fi
if [ -z "$display" ]; then
  rm -f demo-result.txt
  "$program" "@$PWD/offscreen-demo.sql"
  echo "run: no display; the demo's result (demo/demo-result.txt):"
  iconv -f CP932 -t UTF-8 demo-result.txt
  exit 0
fi

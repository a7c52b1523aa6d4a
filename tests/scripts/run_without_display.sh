#!/usr/bin/env bash
# The run command with a display that is set but cannot be opened (a lapsed
# "ssh -X"): the demo runs offscreen as with no display at all, and a script
# named on the command line runs without windows; neither ends in the
# toolkit's abort.
#   run_without_display.sh PROGRAM
set -euo pipefail
. "$(dirname "$0")/temp-clone.sh"
make_clone "$1"
cd "$clone"
fail=0
# a display number nobody serves
n=97
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
export DISPLAY=:$n
unset QT_QPA_PLATFORM   # a platform the user names is taken as it is
code=0
bash scripts/run.sh >demo.log 2>&1 || code=$?
[ "$code" = 0 ] || { echo "the demo ended with $code:"; cat demo.log; fail=1; }
grep -qF '画面を開けませんでした（DISPLAY=:'"$n"' に接続できません）。' demo.log ||
  { echo "the program did not say that the display could not be opened:"; cat demo.log; fail=1; }
grep -qF "run: no display; the demo's result" demo.log || { echo "the demo did not run offscreen:"; cat demo.log; fail=1; }
grep -q 'qt.qpa' demo.log && { echo "the toolkit's own words:"; cat demo.log; fail=1; }

printf '#Print ran;\n#SaveToFile ./ran.txt;\n' | iconv -f UTF-8 -t CP932 >check.sql
code=0
bash scripts/run.sh @./check.sql >script.log 2>&1 || code=$?
[ "$code" = 0 ] || { echo "the script ended with $code:"; cat script.log; fail=1; }
[ -f ran.txt ] || { echo "the script did not run:"; cat script.log; fail=1; }
grep -qF "画面（DISPLAY=:$n）に接続できないため、画面なしで実行します。" script.log ||
  { echo "the program did not say that it runs without the display:"; cat script.log; fail=1; }
exit $fail

#!/usr/bin/env bash
# The run command keeps the program's files where a rebuild never reaches:
# a run without a display turns "SQLEcho" on (a toggle of the settings file,
# off in a fresh start) and leaves its script in the history; after
# "rm -rf build" the next run, built from scratch, still has both.
#   run_keeps_user_files.sh PROGRAM
set -euo pipefail
. "$(dirname "$0")/temp-clone.sh"
make_clone "$1"
cd "$clone"
fail=0
cp932() { iconv -f UTF-8 -t CP932; }
printf '#SQLEcho;\n#SaveToFile ./echo.txt;\n' | cp932 >check.sql
printf '#SQLEcho ON;\n' | cp932 >survives-a-rebuild.sql

# saved connections that an earlier run command kept beside the built program
mkdir -p build/release/shell
printf 'saved-before\r\n' >build/release/shell/Zintavor.Connection
bash scripts/run.sh @./check.sql >run0.log 2>&1 || { echo "first run failed:"; cat run0.log; exit 1; }
iconv -f CP932 -t UTF-8 echo.txt | grep -q 'SQLEcho は OFF です。' || { echo "a fresh start does not have SQLEcho off:"; iconv -f CP932 -t UTF-8 echo.txt; fail=1; }
bash scripts/run.sh @survives-a-rebuild.sql >run1.log 2>&1 || { echo "second run failed:"; cat run1.log; exit 1; }
grep -q 'survives-a-rebuild' local/Zintavor.History || { echo "the run left nothing in local/Zintavor.History"; fail=1; }
grep -q 'saved-before' local/Zintavor.Connection || { echo "the saved connections of the build folder were not taken along"; fail=1; }

rm -rf build
rm -f echo.txt
bash scripts/run.sh @./check.sql >run2.log 2>&1 || { echo "the run after the rebuild failed:"; cat run2.log; exit 1; }
[ -x build/release/shell/Zintavor ] || { echo "the run did not build the program again"; fail=1; }
iconv -f CP932 -t UTF-8 echo.txt | grep -q 'SQLEcho は ON です。' ||
  { echo "the settings were lost with the build folder:"; iconv -f CP932 -t UTF-8 echo.txt; fail=1; }
grep -q 'survives-a-rebuild' local/Zintavor.History || { echo "the history was lost with the build folder"; fail=1; }
grep -q 'saved-before' local/Zintavor.Connection || { echo "the saved connections were lost with the build folder"; fail=1; }
# nothing of the user's is left in the build folder
leftover=$(ls build/release/shell | grep -v '^Zintavor$' || true)
[ -z "$leftover" ] || { echo "files beside the built program: $leftover"; fail=1; }
exit $fail

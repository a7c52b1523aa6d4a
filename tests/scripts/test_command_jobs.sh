#!/usr/bin/env bash
# ZINTAVOR_JOBS limits the test command's test runs as it limits its build:
# both runs of ctest get it as their number of jobs (nproc without it).
# The build, the server and the benchmarks are stand-ins here.
#   test_command_jobs.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/zintavor-jobs.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/bin"
cp "$here/scripts/test.sh" "$here/scripts/offscreen-env.sh" "$work/scripts/"
for s in install-deps.sh build.sh bench.sh; do printf '#!/usr/bin/env bash\n' >"$work/scripts/$s"; done
printf 'pg_start() { :; }\npg_stop() { :; }\n' >"$work/scripts/pg.sh"
cat >"$work/bin/ctest" <<'FAKE'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do
  if [ "$1" = -j ]; then echo "$2" >>"$LOG"; fi
  shift
done
FAKE
chmod +x "$work/bin/ctest"
export LOG=$work/log PATH=$work/bin:$PATH
fail=0
for jobs in 2 ""; do
  rm -f "$LOG"
  ZINTAVOR_JOBS=$jobs bash "$work/scripts/test.sh" >"$work/out" 2>&1 || { cat "$work/out"; exit 1; }
  want=${jobs:-$(nproc)}
  got=$(tr '\n' ' ' <"$LOG")
  [ "$got" = "$want $want " ] || { echo "ZINTAVOR_JOBS='$jobs': ctest ran with -j $got, not $want twice"; fail=1; }
done
exit $fail

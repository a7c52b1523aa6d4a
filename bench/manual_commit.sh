#!/usr/bin/env bash
# Small INSERTs on PostgreSQL in manual-commit mode (#Begin ... #Commit: each
# statement a step with a savepoint of its own) against the same in
# auto-commit mode, through the program's driver and ODBC layer
# (manual_commit_bench), each side a fresh process per run, taking turns;
# cold: the first 20 statements of a process; warm: the N after them.
# Usage: bench/manual_commit.sh smoke|full   (smoke: 100 statements; full: 2,000; three runs)
set -euo pipefail
. "$(dirname "$0")/lib/common.sh" smoke "$@"
case "$mode" in
  smoke) n=100; runs=3; flag=smoke ;;
  full)  n=2000; runs=3; flag= ;;
esac
bench_build manual_commit_bench
bench_pg
trap bench_pg_done EXIT
"$PWD/$build/bench/manual_commit_bench" "$conn" "$n" "$runs" $flag

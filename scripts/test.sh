#!/usr/bin/env bash
# The test command: installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, starts a private PostgreSQL server, runs every
# test, runs the benchmarks in their short smoke mode first, and stops the server.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh asan

. scripts/pg.sh
trap pg_stop EXIT
pg_start
export ZINTAVOR_REQUIRE_DB=1   # database tests fail instead of skipping when a server is missing

. scripts/offscreen-env.sh
bash scripts/bench.sh --smoke
# ZINTAVOR_JOBS limits the tests as it limits the build.
jobs=${ZINTAVOR_JOBS:-$(nproc)}
ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 1200
# Once more with freed memory handed out again at once, as the optimised build
# does: a test that passes only while the sanitizer holds freed blocks back
# (a stale pointer then never meets a new object at its address) fails here.
# Both quarantines are off: the global one alone still delays reuse.
ASAN_OPTIONS=quarantine_size_mb=0:thread_local_quarantine_size_kb=0 ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 1200

#!/usr/bin/env bash
# Makes the demo's sample database afresh: demo/sample.sqlite from
# demo/sample.sql, and demo/sample.udl (scripts/make-udl.sh) naming it.
#   scripts/make-demo.sh              remakes the database: what was typed into it is gone
#   scripts/make-demo.sh --if-missing keeps an existing database (the run command's way)
# The UDL file is written each time, so that it names the database where it is now.
set -euo pipefail
cd "$(dirname "$0")/../demo"
if [ "${1:-}" != "--if-missing" ] || [ ! -s sample.sqlite ]; then
  rm -f sample.sqlite sample.sqlite.new
  sqlite3 sample.sqlite.new < sample.sql
  mv sample.sqlite.new sample.sqlite
fi
bash ../scripts/make-udl.sh sample.udl "DRIVER=SQLite3;Database=$PWD/sample.sqlite" >/dev/null

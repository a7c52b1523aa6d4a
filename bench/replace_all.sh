#!/usr/bin/env bash
# Replace all over a large script: the search bar's replace-all (its progress
# window answered with its start button) in a 1600x1000 window, against a
# QPlainTextEdit doing the same replacements with QTextDocument::find and
# QTextCursor::insertText in one edit block; cold and warm, each side in a
# fresh process per run; both sides' texts checked.
# Usage: bench/replace_all.sh smoke|full   (smoke: 200 matches; full: 5,000)
set -euo pipefail
. "$(dirname "$0")/lib/common.sh" full "$@"
bench_build replace_all_bench
bench_qt
"$build/bench/replace_all_bench" "$mode" 3

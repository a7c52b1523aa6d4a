#!/usr/bin/env bash
# The README's first-connection walk-through, run as it stands there: each
# block marked "<!-- walkthrough: NAME -->" runs from the top folder of a
# fresh copy of the repository without a display (scripts/run.sh then runs
# the program offscreen), must succeed, and must print the rows it asked for.
#   walkthrough.sh PROGRAM
set -euo pipefail
. "$(dirname "$0")/temp-clone.sh"
make_clone "$1"
cd "$clone"

# the fenced block that follows the marker line of NAME
block() {
  awk -v mark="<!-- walkthrough: $1 -->" '
    $0 == mark { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }
  ' README.md
}

fail=0
check() {  # NAME TEXT... : the block runs and its output holds every TEXT
  local name=$1 text
  shift
  block "$name" >"$name.sh"
  if [ ! -s "$name.sh" ]; then
    echo "README.md has no walk-through block '$name'"
    fail=1
    return
  fi
  # a server the block started is stopped however the block ends
  if ! (cd "$clone" && bash -e -o pipefail -c "trap 'type pg_stop >/dev/null 2>&1 && pg_stop' EXIT; . ./$name.sh") \
      >"$name.out" 2>&1; then
    echo "the walk-through '$name' failed:"
    cat "$name.sh" "$name.out"
    fail=1
    return
  fi
  for text in "$@"; do
    if ! grep -qF -- "$text" "$name.out"; then
      echo "the walk-through '$name' did not print '$text':"
      cat "$name.out"
      fail=1
    fi
  done
}

check sqlite '1 りんご' '2 みかん'
check postgresql 'zintavor こんにちは'
exit $fail

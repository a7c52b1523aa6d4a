# Sourced by the tests of the run command: make_clone PROGRAM makes $clone, a
# temporary copy of the repository's scripts, demo and README in which the
# dependency check finds nothing missing and the release build of the run
# command is PROGRAM copied into build/release/shell (so "rm -rf build" and
# the next run are a rebuild from scratch). HOME is a fresh folder inside it.
# The copy is removed when the test ends.
make_clone() {
  local program=$1 here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  clone=$(mktemp -d /tmp/zintavor-clone.XXXXXX)
  trap 'cd /; type pg_stop >/dev/null 2>&1 && pg_stop; rm -rf "$clone"' EXIT
  mkdir -p "$clone/scripts" "$clone/demo" "$clone/home"
  cp "$here"/scripts/*.sh "$clone/scripts/"
  cp -r "$here"/demo/Hello.Script "$here"/demo/ObjectTree "$here"/demo/offscreen-demo.sql "$here"/demo/sample.sql "$clone/demo/"
  cp "$here/README.md" "$clone/"
  printf '#!/usr/bin/env bash\n' >"$clone/scripts/install-deps.sh"
  cat >"$clone/scripts/build.sh" <<BUILD
#!/usr/bin/env bash
# stands in for the release build: the program, built already
set -euo pipefail
cd "\$(dirname "\$0")/.."
mkdir -p build/release/shell
[ -x build/release/shell/Zintavor ] || cp '$program' build/release/shell/Zintavor
BUILD
  export HOME=$clone/home
  unset DISPLAY WAYLAND_DISPLAY
}

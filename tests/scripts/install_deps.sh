#!/usr/bin/env bash
# The dependency check of the run and test commands, against a stand-in dpkg:
# one query for every package; a package counts as present only when it is
# installed (held or not), and exactly the others go to apt-get.
#   install_deps.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/zintavor-deps.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
echo query >>"$LOG"
shift 2   # -W -f=FORMAT
rc=0
for p in "$@"; do
  case "$p" in
    cmake) echo "cmake hold ok installed" ;;
    qt6-base-dev) echo "qt6-base-dev deinstall ok config-files" ;;
    git) echo "git install ok unpacked" ;;
    ninja-build) echo "dpkg-query: no packages found matching $p" >&2; rc=1 ;;
    *) echo "$p install ok installed" ;;
  esac
done
exit $rc
FAKE
cat >"$work/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "apt-get $*" >>"$LOG"
FAKE
printf '#!/usr/bin/env bash\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*
export LOG=$work/log
PATH=$work/bin:$PATH bash "$here/scripts/install-deps.sh" >"$work/out" 2>&1 || { cat "$work/out"; exit 1; }
fail=0
queries=$(grep -c '^query$' "$LOG" || true)
[ "$queries" = 1 ] || { echo "dpkg-query ran $queries times"; fail=1; }
installed=$(grep '^apt-get install' "$LOG" | sed 's/.*--no-install-recommends //')
[ "$installed" = "ninja-build git qt6-base-dev" ] ||
  { echo "apt-get was asked for '$installed', not 'ninja-build git qt6-base-dev'"; cat "$LOG"; fail=1; }
exit $fail

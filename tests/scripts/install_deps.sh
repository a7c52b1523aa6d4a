#!/usr/bin/env bash
# The dependency check of the run and test commands, against a stand-in dpkg:
# one query for every package; a package counts as present only when it is
# installed (held or not), and exactly the others go to apt-get; while
# another apt or dpkg holds the package manager's lock, apt-get is tried
# again a step later, saying so, up to a limit.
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
installed=$(grep '^apt-get .*install' "$LOG" | sed 's/.*--no-install-recommends //')
[ "$installed" = "ninja-build git qt6-base-dev" ] ||
  { echo "apt-get was asked for '$installed', not 'ninja-build git qt6-base-dev'"; cat "$LOG"; fail=1; }
# both apt-get runs wait for the package manager's lock
waits=$(grep -c '^apt-get -o DPkg::Lock::Timeout=60 ' "$LOG" || true)
[ "$waits" = 2 ] || { echo "apt-get ran $waits times with a lock timeout, not 2:"; cat "$LOG"; fail=1; }

# Another apt or dpkg holding the lock: the run is tried again a step later,
# saying so each time, until the limit; any other failure is apt's own at once.
# apt_waiting_for_lock is tested on its own, with steps of a second.
(
  set +e
  . "$here/scripts/install-deps.sh"
  set +e
  # fails with the lock held for its first LOCKED runs, then ends with CODE
  fake_apt() {
    local n
    n=$(($(cat "$work/runs") + 1))
    echo "$n" >"$work/runs"
    if [ "$n" -le "$LOCKED" ]; then
      echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)" >&2
      echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
      return 100
    fi
    [ "$CODE" = 0 ] && echo "installed" || echo "E: Unable to locate package nosuch" >&2
    return "$CODE"
  }
  # name, runs that find the lock held, the end's code, limit; then what is
  # expected: exit code, runs ("many": at least two), whether it gave up.
  # Every run but the last is followed by one waiting line.
  while read -r name locked end limit code runs gaveup; do
    echo 0 >"$work/runs"
    began=$SECONDS
    got=0
    LOCKED=$locked CODE=$end apt_waiting_for_lock "$limit" 1 fake_apt >"$work/$name.out" 2>&1 || got=$?
    took=$((SECONDS - began))
    said=$(grep -c 'install-deps: another apt or dpkg holds the package manager.s lock (held by process 4242 (unattended-upgr)); waiting for it' "$work/$name.out" || true)
    gave=$(grep -c 'install-deps: gave up: the package manager.s lock is still held (held by process 4242 (unattended-upgr))' "$work/$name.out" || true)
    ran=$(cat "$work/runs")
    if [ "$runs" = many ] && [ "$ran" -ge 2 ]; then runs=$ran; fi
    if [ "$got" != "$code" ] || [ "$ran" != "$runs" ] || [ "$said" != $((ran - 1)) ] || [ "$gave" != "$gaveup" ]; then
      echo "$name: exit $got (not $code), $ran runs (not $runs), $said waiting lines, gave up $gave (not $gaveup):"
      cat "$work/$name.out"
      exit 1
    fi
    # a step is waited out between tries, and the limit bounds the wait
    [ "$took" -ge $((ran - 1)) ] && [ "$took" -le $((limit + 3)) ] || { echo "$name: took $took seconds"; exit 1; }
  done <<'CASES'
free        0  0   5  0   1    0
busy-twice  2  0   30 0   3    0
held-on     99 0   3  100 many 1
other-error 0  100 30 100 1    0
CASES
) || fail=1
exit $fail

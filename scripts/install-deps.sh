#!/usr/bin/env bash
# Installs every Debian package Zintavor needs to build, run and test.
# Idempotent and non-interactive; works as root or, through sudo, as a normal user.
set -euo pipefail

PACKAGES=(
  # build tools
  build-essential cmake ninja-build ccache pkg-config git
  # Qt 6 Widgets
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-qpa-plugins
  # Qt's own dialogs in Japanese (qtbase_ja)
  qt6-translations-l10n
  # ODBC: driver manager, SQLite3 and PostgreSQL drivers, tools
  unixodbc unixodbc-dev odbcinst libsqliteodbc odbc-postgresql
  # databases used by tests and benchmarks
  postgresql postgresql-client sqlite3 libsqlite3-dev
  # splash picture decoding (libjpeg v6 interface)
  libjpeg62-turbo-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev python3 python3-xlrd
  # what the scripts call beyond coreutils: /usr/bin/time (benchmarks), awk, iconv (libc-bin), isql (unixodbc)
  time mawk
  # fonts and a display for GUI runs and the screenshots
  fonts-ipafont-gothic xvfb xauth
  # CP932 conversion lives in glibc's iconv modules
  libc-bin locales
)

# Runs COMMAND (an apt-get that was given "-o DPkg::Lock::Timeout=STEP", so
# that it waits up to STEP seconds for the package manager's lock itself).
# While another apt or dpkg holds that lock (a fresh machine's automatic
# upgrades, say) it fails with "Could not get lock": this says so, once a
# step, and tries again until LIMIT seconds have passed; then it gives up
# with COMMAND's exit code. Any other end of COMMAND is its own.
#   apt_waiting_for_lock LIMIT STEP COMMAND...
# (Sourced, this script only defines its functions.)
apt_waiting_for_lock() {
  local limit=$1 step=$2 began=$SECONDS tried code log holder
  shift 2
  log=$(mktemp /tmp/install-deps.XXXXXX)
  while :; do
    tried=$SECONDS
    { code=0; "$@" 2>&1 || code=$?; echo "$code" >"$log.code"; } | tee "$log"
    code=$(cat "$log.code")
    if [ "$code" = 0 ] || ! grep -q 'Could not get lock' "$log"; then break; fi
    holder=$(grep -o 'held by process [0-9]* ([^)]*)' "$log" | head -n 1 || true)
    if [ $((SECONDS - began)) -ge "$limit" ]; then
      echo "install-deps: gave up: the package manager's lock is still held${holder:+ ($holder)} after $((SECONDS - began)) seconds" >&2
      break
    fi
    echo "install-deps: another apt or dpkg holds the package manager's lock${holder:+ ($holder)};" \
      "waiting for it ($((SECONDS - began)) of at most $limit seconds)"
    if [ $((step - (SECONDS - tried))) -gt 0 ]; then sleep $((step - (SECONDS - tried))); fi
  done
  rm -f "$log" "$log.code"
  return "$code"
}
if [[ "${BASH_SOURCE[0]}" != "$0" ]]; then return 0; fi

if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi

# One query for all of them: a start with nothing missing pays a few
# milliseconds, not a process per package.
declare -A installed=()
while read -r name _want ok state; do
  # "hold ok installed" is installed too
  [ "$ok $state" = "ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # another apt or dpkg may be running: up to ten minutes for its lock, a
  # minute at a time (apt's own messages in English, which is what is looked for)
  apt=("${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive LC_ALL=C apt-get -o DPkg::Lock::Timeout=60)
  apt_waiting_for_lock 600 60 "${apt[@]}" update -qq
  apt_waiting_for_lock 600 60 "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

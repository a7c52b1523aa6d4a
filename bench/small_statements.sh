#!/usr/bin/env bash
# The cost of one small statement in the program, against isql on the same
# ODBC driver (SQLite3): N times "SELECT i, i*2, 'x'||i FROM t WHERE i <> 3;"
# over a table of five rows,
#  - zintavor: the program itself, offscreen in a 1600x1000 window, started
#    with "@script" (connect through a UDL file, the statements, #SaveToFile
#    of the result page, #Exit), run as a link in a folder of its own so its
#    settings and history files go there;
#  - peer: a minimal ODBC client (small_statements_peer) on the same
#    connection string, writing every row and pausing 1 ms after each
#    statement as the program does: the fair peer of the CPU per statement;
#  - isql -b on the same connection string, one statement a line.
# Whole processes on both sides, taking turns. Per statement: a process
# running N less one running 1, over N - 1; the program's wall time less its
# 1 ms pause after each statement. CPU is user + sys of the whole process.
# Usage: bench/small_statements.sh smoke|full   (smoke: 20 statements; full: 2,000; three runs)
set -euo pipefail
. "$(dirname "$0")/lib/common.sh" smoke "$@"
case "$mode" in
  smoke) n=20; runs=3 ;;
  full)  n=2000; runs=3 ;;
esac
bench_program
bench_build small_statements_peer
peer=$PWD/$build/bench/small_statements_peer
bench_qt
bench_start "$n small statements on SQLite: the program (offscreen, 1600x1000, started with \"@script\", pausing
  1 ms after each statement) against a minimal ODBC client pausing 1 ms after each statement (peer) and isql on
  the same ODBC driver (SQLite3); whole processes; per statement: a process running $n less one running 1,
  over $((n - 1))" "$runs" "$mode"
# a screen and a window of a person's size
bench_window
sqlite3 "$work/bench.sqlite" "CREATE TABLE t (i INTEGER); INSERT INTO t VALUES (1), (2), (3), (4), (5);"
conn="DRIVER=SQLite3;Database=$work/bench.sqlite"
bench_udl "$conn" "$work/bench.udl"
query="SELECT i, i*2, 'x'||i FROM t WHERE i <> 3;"
script() {  # COUNT FILE: the program's script
  { printf '#Connect UDL:%s/bench.udl;\r\n' "$work"
    for _ in $(seq "$1"); do printf '%s\r\n' "$query"; done
    printf '#SaveToFile %s/out.txt;\r\n#Exit;\r\n' "$work"; } > "$2"
}
script "$n" "$work/many.sql"
script 1 "$work/one.sql"
for _ in $(seq "$n"); do printf '%s\n' "$query"; done > "$tmp/many.isql"
printf '%s\n' "$query" > "$tmp/one.isql"
# one untimed start, so that every timed start reads the settings and history files the first wrote
bench_window_warm

check_program() {  # COUNT: the result page showed every statement's rows
  local got
  got=$(grep -c 'x5' "$work/out.txt" 2>/dev/null || true)
  [ "${got:-0}" -ge "$1" ] || { echo "the program showed ${got:-0} results of $1" >&2; exit 1; }
}
check_isql() {  # COUNT
  local got
  got=$(grep -c 'x5' "$tmp/out" || true)
  [ "${got:-0}" -ge "$1" ] || { echo "isql printed ${got:-0} results of $1" >&2; exit 1; }
}
for ((r = 0; r < runs; r++)); do
  sides=(zintavor peer isql)
  for ((k = 0; k < ${#sides[@]}; k++)); do
    case ${sides[$(((k + r) % ${#sides[@]}))]} in
      zintavor) bench_window_time "$n" ;;
      peer)
        bench_time one/peer "$peer" "$conn" "$tmp/one.isql"; check_isql 1
        bench_time many/peer "$peer" "$conn" "$tmp/many.isql"; check_isql "$n" ;;
      isql)
        bench_in=$tmp/one.isql bench_time one/isql isql -b -k "$conn"; check_isql 1
        bench_in=$tmp/many.isql bench_time many/isql isql -b -k "$conn"; check_isql "$n" ;;
    esac
  done
done
bench_case "1 statement, whole process" one/zintavor one/peer one/isql
bench_case "$n statements, whole process" many/zintavor many/peer many/isql
bench_case "statements 2 to $n" "many/zintavor:one/zintavor=zintavor" "many/peer:one/peer=peer" "many/isql:one/isql=isql"
read -r zw zwm < <(bench_spread many/zintavor:one/zintavor wall)
read -r zc zcm < <(bench_spread many/zintavor:one/zintavor cpu)
read -r iw iwm < <(bench_spread many/isql:one/isql wall)
read -r ic icm < <(bench_spread many/isql:one/isql cpu)
read -r pw pwm < <(bench_spread many/peer:one/peer wall)
read -r pc pcm < <(bench_spread many/peer:one/peer cpu)
awk -v m="$((n - 1))" -v pw="$pw" -v pwm="$pwm" -v pc="$pc" -v pcm="$pcm" -v zw="$zw" -v zwm="$zwm" -v zc="$zc" -v zcm="$zcm" -v iw="$iw" -v iwm="$iwm" \
    -v ic="$ic" -v icm="$icm" '
  function r(a, b) { return b > 0 ? a / b : 0 }
  BEGIN {
    printf "  per statement (min / median): zintavor %.3f / %.3f ms cpu, %.3f / %.3f ms wall less the 1 ms pause;\n", zc / m, zcm / m, zw / m - 1, zwm / m - 1
    printf "    peer %.3f / %.3f ms cpu, %.3f / %.3f ms wall less the 1 ms pause; ours/peer %.2f / %.2f cpu, %.2f / %.2f wall (less the pause)\n", pc / m, pcm / m, pw / m - 1, pwm / m - 1, r(zc, pc), r(zcm, pcm), r(zw / m - 1, pw / m - 1), r(zwm / m - 1, pwm / m - 1)
    printf "    isql %.3f / %.3f ms cpu, %.3f / %.3f ms wall; ours/isql %.2f / %.2f cpu, %.2f / %.2f wall (less the pause)\n", ic / m, icm / m, iw / m, iwm / m, r(zc, ic), r(zcm, icm), r(zw / m - 1, iw / m), r(zwm / m - 1, iwm / m)
  }'
if [ "$mode" = smoke ]; then
  bench_note "at $n statements the difference is lost in the noise of starting the processes"
fi
bench_aim "CPU per statement: ours/peer <= 2 (both pausing 1 ms), ours/isql <= 2.5"

#!/usr/bin/env bash
# A script of many small statements in the window: N one-row SELECTs on
# PostgreSQL run by the program offscreen in a 1600x1000 window (started with
# "@script": connect through a UDL file, the statements, #SaveToFile of the
# result page, #Exit; its result page repainting as it does for a person),
# against psql -f of the same statements, and a minimal ODBC client on the
# same driver pausing 1 ms after each statement as the program does (plain,
# and with the program's fetch settings, which take two round trips a
# SELECT: a cursor declared, then closed). Whole processes, taking turns; the
# run of N and of one statement on each side, and their difference (the
# statements after the first, start-up and connection left out). The program
# pauses 1 ms after each statement: the aim counts that floor.
# Usage: bench/window_statements.sh smoke|full   (smoke: 50 statements; full: 5,000; three runs)
set -euo pipefail
. "$(dirname "$0")/lib/common.sh" smoke "$@"
case "$mode" in
  smoke) n=50; runs=3 ;;
  full)  n=5000; runs=3 ;;
esac
bench_program
bench_build small_statements_peer
peer=$PWD/$build/bench/small_statements_peer
bench_qt
bench_pg
bench_cleanup() { bench_pg_done; }
bench_start "$n one-row SELECTs on PostgreSQL in the window: the program offscreen in a 1600x1000 window (started
  with \"@script\", pausing 1 ms after each statement), against psql -f; whole processes; the statements after
  the first: a process running $n less one running 1" "$runs" "$mode"
bench_window
bench_udl "$conn" "$work/pg.udl"
statements() {  # COUNT: the statements, one a line
  local i
  for ((i = 1; i <= $1; i++)); do printf "SELECT %d AS n, 'row%d' AS s;\n" "$i" "$i"; done
}
script() {  # COUNT FILE: the program's script
  { printf '#Connect UDL:%s/pg.udl;\r\n' "$work"
    statements "$1" | sed 's/$/\r/'
    printf '#SaveToFile %s/out.txt;\r\n#Exit;\r\n' "$work"; } > "$2"
}
script "$n" "$work/many.sql"
script 1 "$work/one.sql"
statements "$n" > "$tmp/many.psql"
statements 1 > "$tmp/one.psql"
bench_window_warm

check_program() {  # COUNT: the result page showed the last statement's row
  grep -q "row$1\b" "$work/out.txt" 2>/dev/null || { echo "the program did not show statement $1's row" >&2; exit 1; }
  [ "$(grep -c 'row[0-9]' "$work/out.txt")" -ge "$1" ] || { echo "the program did not show every row" >&2; exit 1; }
}
check_psql() {  # COUNT
  [ "$(grep -c 'row[0-9]' "$tmp/out" || true)" -ge "$1" ] || { echo "psql did not print every row" >&2; exit 1; }
}
for ((r = 0; r < runs; r++)); do
  sides=(zintavor psql peer peer_declare)
  for ((k = 0; k < ${#sides[@]}; k++)); do
    case ${sides[$(((k + r) % ${#sides[@]}))]} in
      zintavor) bench_window_time "$n" ;;
      psql)
        bench_time one/psql psql -q -v ON_ERROR_STOP=1 -f "$tmp/one.psql"; check_psql 1
        bench_time many/psql psql -q -v ON_ERROR_STOP=1 -f "$tmp/many.psql"; check_psql "$n" ;;
      peer)
        bench_time one/peer "$peer" "$conn" "$tmp/one.psql"; check_psql 1
        bench_time many/peer "$peer" "$conn" "$tmp/many.psql"; check_psql "$n" ;;
      peer_declare)
        bench_time one/peer_declare "$peer" "$conn;UseDeclareFetch=1;Fetch=10000" "$tmp/one.psql"; check_psql 1
        bench_time many/peer_declare "$peer" "$conn;UseDeclareFetch=1;Fetch=10000" "$tmp/many.psql"; check_psql "$n" ;;
    esac
  done
done
bench_case "1 statement" one/zintavor one/psql one/peer one/peer_declare
bench_case "$n statements" many/zintavor many/psql many/peer many/peer_declare
bench_case "statements 2 to $n" "many/zintavor:one/zintavor=zintavor" "many/psql:one/psql=psql" \
  "many/peer:one/peer=peer" "many/peer_declare:one/peer_declare=peer_declare"
bench_note "peer: a minimal ODBC client on the same driver pausing 1 ms after each statement as the program does"
bench_note "(small_statements_peer); peer_declare: the same with the program's fetch settings (UseDeclareFetch=1;Fetch=10000)"
read -r zw zwm < <(bench_spread many/zintavor wall)
read -r pw pwm < <(bench_spread many/psql wall)
read -r dw dwm < <(bench_spread many/zintavor:one/zintavor wall)
read -r qw qwm < <(bench_spread many/psql:one/psql wall)
awk -v n="$n" -v zw="$zw" -v zwm="$zwm" -v pw="$pw" -v pwm="$pwm" -v dw="$dw" -v dwm="$dwm" -v qw="$qw" -v qwm="$qwm" '
  function r(a, b) { return b > 0 ? a / b : 0 }
  BEGIN {
    printf "  the whole run: ours / (psql -f + %d x 1 ms) = %.2f / %.2f (min / median, wall)\n", n, r(zw, pw + n), r(zwm, pwm + n)
    printf "  statements 2 to %d: ours / (psql -f + %d x 1 ms) = %.2f / %.2f (min / median, wall); %.3f / %.3f ms a statement\n", n, n - 1, r(dw, qw + n - 1), r(dwm, qwm + n - 1), dw / (n - 1), dwm / (n - 1)
  }'
bench_aim "the whole run: ours / (psql -f + the 1 ms pauses) <= 2 (wall)"

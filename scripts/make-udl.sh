#!/usr/bin/env bash
# Writes a UDL file from a connection string, for "#Connect UDL:path": UTF-16LE
# with a byte-order mark, the "[oledb]" header line, a comment line, and the
# connection string on the third line.
#   scripts/make-udl.sh FILE 'CONNECTION-STRING'
# The string is taken as UTF-8 (the terminal's text) and must be one line
# whose characters Shift_JIS can hold, as the program reads it in Shift_JIS.
# The file is written whole or not at all, readable by its owner alone when
# it is new (the string may hold a password).
set -euo pipefail
if [ $# -ne 2 ] || [ -z "$1" ]; then
  echo "usage: $0 FILE 'CONNECTION-STRING'" >&2
  echo "  e.g. $0 pg.udl 'DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=5432;DATABASE=db;UID=me;PWD=secret'" >&2
  exit 2
fi
file=$1
conn=$2
if [ -z "$conn" ]; then
  echo "make-udl: the connection string is empty" >&2
  exit 2
fi
case "$conn" in
  *$'\n'* | *$'\r'*) echo "make-udl: the connection string must be one line" >&2; exit 2 ;;
esac
if ! printf '%s' "$conn" | iconv -f UTF-8 -t CP932 >/dev/null 2>&1; then
  echo "make-udl: the connection string is not UTF-8 text that Shift_JIS can hold: $conn" >&2
  exit 2
fi
if [ -d "$file" ]; then
  echo "make-udl: $file is a folder" >&2
  exit 2
fi
dir=$(dirname -- "$file")
tmp=$(mktemp "$dir/.make-udl.XXXXXX")
trap 'rm -f "$tmp"' EXIT
# mktemp made it readable by its owner alone; an existing file keeps its mode
if [ -f "$file" ]; then chmod --reference="$file" "$tmp"; fi
{
  printf '[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n'
  printf '%s\r\n' "$conn"
} | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$tmp"
mv -f "$tmp" "$file"
trap - EXIT
# A relative name would be read against the program's own folder or the
# working folder of the run: the hint gives the whole path.
full=$(cd -- "$dir" && pwd)/$(basename -- "$file")
case "$full" in
  *' '*) echo "make-udl: wrote $full; connect with: #Connect \"UDL:$full\";" ;;
  *) echo "make-udl: wrote $full; connect with: #Connect UDL:$full;" ;;
esac

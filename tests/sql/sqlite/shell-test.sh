#!/usr/bin/env bash
# The SQLite extension through the sqlite3 shell: shell.sql, its output against shell.out
# and its errors against shell.err.
#
#   tests/sql/sqlite/shell-test.sh EXTENSION    EXTENSION: the built vandrelcalc.so
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
extension="$(realpath "$1")"
command -v sqlite3 >/dev/null || { echo "SKIPPED: the sqlite3 shell is not installed (Debian package sqlite3)" >&2; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The shell goes on after an error, as a query over many rows must.
(cd "$here" && sqlite3 -batch -cmd ".load ${extension%.so}" :memory: <shell.sql \
   >"$work/out" 2>"$work/err") || true
status=0
diff -u "$here/shell.out" "$work/out" || status=1
diff -u "$here/shell.err" "$work/err" || status=1
[ $status -eq 0 ] && echo "shell.sql: output and errors as expected"
exit $status

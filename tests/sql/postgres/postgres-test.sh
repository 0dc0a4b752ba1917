#!/usr/bin/env bash
# The PostgreSQL extension against a real server: builds and installs the extension
# (scripts/postgres-extension.sh), starts a PostgreSQL 15 server of its own in a temporary
# directory, listening on a Unix socket there only, runs the regression files of
# tests/sql/postgres (sql/ against expected/) with pg_regress, and stops the server on
# every exit.
#
#   tests/sql/postgres/postgres-test.sh [BUILD_DIR]    BUILD_DIR: build/release
#
# Exits 77 with the reason, for ctest to show as a skip, when what it needs is missing.
# The server refuses to run as root: as root the server runs as the postgres system user
# (runuser), which is given the directory.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../../.." && pwd)"
build_dir="$(realpath -m "${1:-$source_dir/build/release}")"
bin=/usr/lib/postgresql/15/bin
pg_config="$bin/pg_config"
regress=/usr/lib/postgresql/15/lib/pgxs/src/test/regress/pg_regress

skip() {
  echo "SKIPPED: $*" >&2
  exit 77
}
[ -x "$bin/initdb" ] && [ -x "$bin/pg_ctl" ] && [ -x "$bin/postgres" ] ||
  skip "the PostgreSQL 15 server is not installed (Debian package postgresql-15)"
[ -x "$regress" ] && [ -f "$("$pg_config" --includedir-server)/postgres.h" ] ||
  skip "PostgreSQL 15's server headers are not installed (postgresql-server-dev-15)"
command -v psql >/dev/null || skip "psql is not installed (postgresql-client-15)"
as_server=()
if [ "$(id -u)" -eq 0 ]; then
  id postgres >/dev/null 2>&1 || skip "there is no postgres system user to run the server as"
  as_server=(runuser -u postgres --)
fi
extension_dir="$("$pg_config" --sharedir)/extension"
[ -w "$extension_dir" ] && [ -w "$("$pg_config" --pkglibdir)" ] ||
  skip "installing the extension needs write access to $extension_dir (run as root)"

PG_CONFIG="$pg_config" "$source_dir/scripts/postgres-extension.sh" --install "$build_dir"

work="$(mktemp -d /tmp/vandrelcalc-pg.XXXXXX)"
chmod 755 "$work"
server_started=""
stop() {
  if [ -n "$server_started" ]; then
    "${as_server[@]}" "$bin/pg_ctl" -D "$work/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT TERM
[ ${#as_server[@]} -eq 0 ] || chown postgres: "$work"

"${as_server[@]}" "$bin/initdb" -D "$work/data" -U postgres --auth=trust --encoding=UTF8 \
  --locale=C --no-sync >"$work/initdb.log" 2>&1 || { cat "$work/initdb.log" >&2; exit 1; }
# No TCP at all: the socket in the work directory is the only way in.
server_started=1
"${as_server[@]}" "$bin/pg_ctl" -D "$work/data" -l "$work/server.log" -w -t 60 \
  -o "-c listen_addresses='' -c unix_socket_directories='$work' -c port=5432 -c fsync=off" \
  start >/dev/null || { cat "$work/server.log" >&2; exit 1; }

output="$build_dir/sql/postgres/regress"
rm -rf "$output"
mkdir -p "$output"
status=0
"$regress" --bindir="$bin" --inputdir="$source_dir/tests/sql/postgres" --outputdir="$output" \
  --host="$work" --port=5432 --user=postgres --dbname=vandrelcalc_regression \
  vandrelcalc parallel || status=$?
if [ $status -ne 0 ] && [ -f "$output/regression.diffs" ]; then
  cat "$output/regression.diffs" >&2
fi
exit $status

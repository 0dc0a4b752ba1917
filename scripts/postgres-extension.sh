#!/usr/bin/env bash
# Builds the PostgreSQL extension (sql/postgres) with PGXS against a CMake build of this
# repository, and with --install installs it into the server's own extension directories
# (PostgreSQL 15 reads control files from nowhere else; that needs write access there):
#
#   scripts/postgres-extension.sh [--install] [BUILD_DIR]    BUILD_DIR: build/release
#
# The module is built in BUILD_DIR/sql/postgres. PG_CONFIG names the server's pg_config
# (PostgreSQL 15's by default). Needs postgresql-server-dev-15 (scripts/install-deps.sh).
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"

install=""
if [ "${1:-}" = "--install" ]; then
  install="install"
  shift
fi
build_dir="$(realpath -m "${1:-$source_dir/build/release}")"

pg_config="${PG_CONFIG:-/usr/lib/postgresql/15/bin/pg_config}"
[ -x "$pg_config" ] || pg_config="$(command -v pg_config || true)"
if [ -z "$pg_config" ] || [ ! -f "$("$pg_config" --includedir-server)/postgres.h" ]; then
  echo "postgres-extension.sh: PostgreSQL's server headers are missing" \
       "(install postgresql-server-dev-15)" >&2
  exit 1
fi

# The archives the module links: built here when the build directory lacks them.
archives=("$build_dir/sql/libvandrelcalc_sql_context.a" "$build_dir/src/libvandrelcalc.a")
for archive in "${archives[@]}"; do
  if [ ! -f "$archive" ]; then
    cmake --build "$build_dir" -j6 --target vandrelcalc_sql_context vandrelcalc
    break
  fi
done

mkdir -p "$build_dir/sql/postgres"
make -s -C "$build_dir/sql/postgres" -f "$source_dir/sql/postgres/Makefile" \
     PG_CONFIG="$pg_config" VANDRELCALC_BUILD="$build_dir" all $install

#!/usr/bin/env bash
# Installs the Debian packages that VandrelCalc needs, and any packages named after them:
#
#   scripts/install-deps.sh [PACKAGE...]        building and testing everything (the
#                                               Python package, the web package and the
#                                               SQL extensions too)
#   scripts/install-deps.sh --run [PACKAGE...]  building and running the calculator only
#   scripts/install-deps.sh --without-postgres [PACKAGE...]
#                                               everything but the PostgreSQL server and its
#                                               headers (the PostgreSQL extension's test then
#                                               skips)
#
# Does nothing when they are all present; uses sudo when not run as root.
set -euo pipefail

# The libraries and the command-line calculator (the cli preset).
run_packages=(cmake ninja-build g++ pkg-config nlohmann-json3-dev libedit-dev)
# The tests, the benchmark and the clang builds (tsan, fuzz).
test_packages=(clang clang-14 libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev)
# The benchmark's peer and its instruction counts (bench/count-instructions.sh).
test_packages+=(libmuparser-dev valgrind)
# The Python package (python/): its build, its tests and the peers of its benchmark.
python_packages=(python3-dev python3-venv python3-setuptools python3-pybind11 pybind11-dev
                 python3-pytest python3-numpy python3-numexpr python3-simpleeval python3-asteval
                 python3-pandas)
# vandrelcalc.dask and its tests on a local cluster (the package itself needs neither).
python_packages+=(python3-dask python3-distributed)
# The SQLite extension (sql/sqlite): its header, and the shell its tests run.
sqlite_packages=(libsqlite3-dev sqlite3)
# The PostgreSQL extension (sql/postgres): PGXS and the headers it builds with, and the
# server its test starts (initdb, pg_ctl, psql).
postgres_packages=(postgresql-15 postgresql-server-dev-15)
# The WebAssembly build, the npm package's tests and the playground's browser test (web/);
# Node and npm from Debian only where the machine has none of its own.
web_packages=(emscripten chromium)
{ command -v node && command -v npm; } >/dev/null || web_packages+=(nodejs npm)

if [ "${1:-}" = "--run" ]; then
  shift
  packages=("${run_packages[@]}" "$@")
elif [ "${1:-}" = "--without-postgres" ]; then
  shift
  packages=("${run_packages[@]}" "${test_packages[@]}" "${python_packages[@]}" "${web_packages[@]}"
            "${sqlite_packages[@]}" "$@")
else
  packages=("${run_packages[@]}" "${test_packages[@]}" "${python_packages[@]}" "${web_packages[@]}"
            "${sqlite_packages[@]}" "${postgres_packages[@]}" "$@")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps.sh: missing packages: ${missing[*]}; run as root or install sudo" >&2
    exit 1
  fi
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

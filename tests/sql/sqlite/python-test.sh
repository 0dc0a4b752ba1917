#!/usr/bin/env bash
# The SQLite extension through the sqlite3 module of Debian's Python (/usr/bin/python3,
# whose module can load extensions): test_sqlite.py under pytest.
#
#   tests/sql/sqlite/python-test.sh EXTENSION    EXTENSION: the built vandrelcalc.so
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
python=/usr/bin/python3
skip() {
  echo "SKIPPED: $*" >&2
  exit 77
}
[ -x "$python" ] || skip "Debian's Python is not installed (python3)"
"$python" -c 'import sqlite3; sqlite3.connect(":memory:").enable_load_extension' 2>/dev/null ||
  skip "the sqlite3 module of $python cannot load extensions"
"$python" -c 'import pytest' 2>/dev/null || skip "pytest is not installed (python3-pytest)"

export VANDRELCALC_SQLITE_EXTENSION="$(realpath "$1")"
cd "$here"
status=0
"$python" -m pytest -q -p no:cacheprovider test_sqlite.py || status=$?
# pytest's 5 is "no test collected": a failure here, not a pass.
exit $status

#!/usr/bin/env bash
# Builds and installs the Python package (python/) into a fresh virtual environment of
# Debian's Python, build/python-venv, as docs/python.md describes, and runs its pytest
# suite there. Fails when pytest collects no test (exit status 5).
#
# Needs the Debian packages of scripts/install-deps.sh (python3-dev, python3-venv,
# python3-pybind11, python3-pytest, python3-numpy). /usr/bin/python3 is named because the
# first python3 on the PATH need not be Debian's, and only Debian's sees those packages.
set -euo pipefail
cd "$(dirname "$0")/.."

venv=build/python-venv
rm -rf "$venv"
/usr/bin/python3 -m venv --system-site-packages "$venv"
# Everything the build needs comes from Debian's packages: never reach a package index.
PIP_NO_INDEX=1 "$venv/bin/pip" install --quiet --no-build-isolation ./python
# From outside python/, so that the installed package is the one imported.
(cd build && python-venv/bin/python -m pytest -q -p no:cacheprovider ../python/tests)

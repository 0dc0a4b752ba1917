#!/usr/bin/env bash
# The platform stage: cross-builds the in-process automation server VandrelCalc.dll with
# mingw-w64, registers it in a fresh Wine prefix and runs its clients there, headless: the
# C++ client, the VBScript and JScript clients through cscript, and the registry checks.
set -euo pipefail
cd "$(dirname "$0")/.."

windows_packages=(wine wine64 g++-mingw-w64-x86-64 mingw-w64-tools libwine-dev)
scripts/install-deps.sh "${windows_packages[@]}"

build_dir=build/windows
cmake -S platform/windows -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$PWD/platform/windows/mingw-w64-x86_64.cmake"
cmake --build "$build_dir"

# A prefix of its own for every run, so registration starts from a clean registry. No display:
# Wine runs without a window system; no Mono or Gecko installer is offered and no desktop
# menu entries are written.
wine_home=$(mktemp -d)
export WINEPREFIX="$wine_home/prefix"
export HOME="${HOME:-$wine_home}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
stop_wine() {
  timeout 60 wineserver -k >/dev/null 2>&1 || true
  rm -rf "$wine_home"
}
trap stop_wine EXIT

# The server and the prefix's services start before CTest, with their output away from its
# pipes: a service started by a test would hold the test's output open until its timeout.
# Every Wine step has a timeout.
wine_step_timeout=120
wine_log="$wine_home/wine-setup.log"
mkdir -p "$WINEPREFIX"
wine_setup() {
  timeout "$wine_step_timeout" "$@" >>"$wine_log" 2>&1 </dev/null || {
    echo "windows-test: '$*' failed:" >&2
    cat "$wine_log" >&2
    exit 1
  }
}
wine_setup wineserver -p
wine_setup wineboot -i

ctest --test-dir "$build_dir" --output-on-failure --timeout 60 -j 8

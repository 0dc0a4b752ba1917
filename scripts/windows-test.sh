#!/usr/bin/env bash
# The platform stage: cross-builds the in-process automation server VandrelCalc.dll with
# mingw-w64 for 64-bit and for 32-bit Windows, and runs each one's clients under Wine,
# headless (the C++ client, the VBScript and JScript clients through cscript, Wine's ATL as
# a container, and the registry checks), each in a fresh prefix of its own:
#
#   1. the 64-bit DLL in a 64-bit prefix;
#   2. the 32-bit DLL in a 32-bit prefix;
#   3. both side by side in a 64-bit prefix: the 64-bit DLL registered, the 32-bit clients
#      run as WoW64 processes against the 32-bit DLL, whose unregistration must leave the
#      64-bit one working; then the 64-bit clients, and the 64-bit DLL unregistered last.
set -euo pipefail
cd "$(dirname "$0")/.."

# Wine's 32-bit loader, wine32, comes from Debian's i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  if [ "$(id -u)" -eq 0 ]; then dpkg --add-architecture i386; else sudo dpkg --add-architecture i386; fi
fi
windows_packages=(wine wine64 wine32:i386 g++-mingw-w64-x86-64 g++-mingw-w64-i686 mingw-w64-tools
                  libwine-dev)
scripts/install-deps.sh "${windows_packages[@]}"

# The top-level project for each Windows target, through its presets: each builds into
# build/<preset>, with VandrelCalc.dll at the top and the clients in tests/windows.
for preset in windows-x64 windows-x86; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
done
build_64=build/windows-x64

# No display: Wine runs without a window system (the container test gives its windows a
# desktop of Wine's null driver); no Mono or Gecko installer is offered and no desktop menu
# entries are written.
wine_home=$(mktemp -d)
export HOME="${HOME:-$wine_home}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY WINEARCH
prefixes=()
stop_wine() {
  for prefix in "${prefixes[@]}"; do
    WINEPREFIX="$prefix" timeout 60 wineserver -k >/dev/null 2>&1 || true
  done
  rm -rf "$wine_home"
}
trap stop_wine EXIT

# Every Wine step has a timeout and its output in a log, away from CTest's pipes: a service
# started by a test would hold the test's output open until its timeout.
wine_step_timeout=120
wine_log="$wine_home/wine-setup.log"
wine_step() {
  timeout "$wine_step_timeout" "$@" >>"$wine_log" 2>&1 </dev/null || {
    echo "windows-test: '$*' failed:" >&2
    cat "$wine_log" >&2
    exit 1
  }
}

# new_prefix NAME win64|win32: a fresh prefix, its server and services started before CTest.
new_prefix() {
  export WINEPREFIX="$wine_home/$1"
  prefixes+=("$WINEPREFIX")
  mkdir -p "$WINEPREFIX"
  WINEARCH="$2" wine_step wineserver -p
  WINEARCH="$2" wine_step wineboot -i
}

# run_clients PRESET [CTEST OPTION...]: the preset's tests, in the current prefix.
run_clients() {
  ctest --preset "$@"
}

echo "== the 64-bit DLL in a 64-bit prefix"
new_prefix win64 win64
run_clients windows-x64

echo "== the 32-bit DLL in a 32-bit prefix"
new_prefix win32 win32
run_clients windows-x86

echo "== both DLLs side by side in a 64-bit prefix"
new_prefix side-by-side win64
wine64_loader=$(sed -n 's/^VANDRELCALC_WINE:FILEPATH=//p' "$build_64/CMakeCache.txt")
wine_step "$wine64_loader" regsvr32 /s "Z:$PWD/$build_64/VandrelCalc.dll"
# Per-user registration was covered above; here the machine's registrations meet.
VANDRELCALC_OTHER_BITNESS_REGISTERED=1 run_clients windows-x86 -E '^windows\.(user|registry\.user)'
# The 64-bit DLL as it was registered, not registered again: no fixtures.
run_clients windows-x64 -R '^windows\.(registry\.registered|cpp\..*|vbscript|jscript)$' -FA '.*'
run_clients windows-x64

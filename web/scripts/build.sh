#!/usr/bin/env bash
# Builds the package's dist/: the WebAssembly core through the wasm preset, then the module
# and its types beside it.
set -euo pipefail
web=$(cd "$(dirname "$0")/.." && pwd)
root=$(dirname "$web")
cd "$root"
cmake --preset wasm >/dev/null
cmake --build --preset wasm --parallel "${VANDRELCALC_WEB_JOBS:-4}"
mkdir -p "$web/dist"
cp build/wasm/web/vandrelcalc-core.js build/wasm/web/vandrelcalc-core.wasm "$web/dist/"
cp "$web/src/index.js" "$web/src/index.d.ts" LICENSE "$web/dist/"

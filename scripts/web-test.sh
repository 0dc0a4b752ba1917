#!/usr/bin/env bash
# The web stage: builds the WebAssembly module (the wasm preset) and the npm package in
# web/, runs its tests under node --test, checks its types with a TypeScript consumer, packs
# it, installs the tarball offline into a scratch project and runs its tests and a consumer
# there, then tests the playground in headless Chromium. The package's own dependencies
# (puppeteer-core, typescript) come from the npm registry into web/node_modules, as
# package-lock.json pins them.
#
# Skips (exit 77, CTest's skip code) with the reason where emscripten, Node or Chromium is
# missing: scripts/install-deps.sh installs them.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
command -v em++ >/dev/null || missing+=(emscripten)
{ command -v node && command -v npm; } >/dev/null || missing+=("nodejs and npm")
[ -x "${CHROMIUM:-/usr/bin/chromium}" ] || missing+=(chromium)
if [ ${#missing[@]} -ne 0 ]; then
  echo "web-test: SKIPPED, missing: ${missing[*]} (scripts/install-deps.sh installs them)" >&2
  exit 77
fi

web/scripts/build.sh
cd web
npm ci --no-audit --no-fund
npm test
npm run test:types

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
npm pack --silent --pack-destination "$scratch" >/dev/null
(
  cd "$scratch"
  npm init -y >/dev/null
  npm install --offline --no-audit --no-fund ./vandrelcalc-*.tgz
  node --test node_modules/vandrelcalc/test/
  cat > consumer.mjs <<'JS'
import { createEvaluator } from 'vandrelcalc';
const calc = await createEvaluator();
console.log(calc.evaluate('１＋２*3'), calc.evaluate('1/0'), calc.lastDiagnostic.first.token);
JS
  output=$(node consumer.mjs)
  [ "$output" = "7 Error /" ] || { echo "web-test: the consumer printed '$output'" >&2; exit 1; }
)

npm run test:browser

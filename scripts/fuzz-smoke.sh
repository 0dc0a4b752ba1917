#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang 14 with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a short, bounded time from a copy of its
# seed corpus. Fails when any target reports a finding: a crash, a sanitizer report, an
# invariant violation, a timeout or running out of memory.
#
# Environment: FUZZ_SECONDS (per target, default 15), FUZZ_ARTIFACTS (a directory that
# receives the inputs of findings; by default they are only printed).
# Needs the Debian packages clang-14 and libclang-rt-14-dev (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-15}
targets=(fuzz_evaluate fuzz_sequence fuzz_rewrite fuzz_release fuzz_prepared fuzz_cli_json)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

work=$(mktemp -d "${TMPDIR:-/tmp}/vandrelcalc-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

# Every target runs at the same time on its own copy of the seeds: the repository is never
# written to.
declare -A pids
for target in "${targets[@]}"; do
  binary="build/fuzz/fuzz/$target"
  if [ ! -x "$binary" ]; then
    echo "fuzz-smoke: $binary was not built" >&2
    exit 1
  fi
  mkdir -p "$work/$target/corpus" "$work/$target/findings"
  if [ -d "fuzz/corpus/$target" ]; then cp -R "fuzz/corpus/$target/." "$work/$target/corpus/"; fi
  "$binary" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
    -dict=fuzz/vandrelcalc.dict -print_final_stats=1 \
    -artifact_prefix="$work/$target/findings/" \
    "$work/$target/corpus" >"$work/$target.log" 2>&1 &
  pids[$target]=$!
done

failed=0
for target in "${!pids[@]}"; do
  if wait "${pids[$target]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")
    echo "fuzz-smoke: $target clean after ${runs:-?} runs in ${seconds}s"
  else
    failed=1
    echo "fuzz-smoke: $target FOUND A PROBLEM; the end of its log:" >&2
    tail -n 60 "$work/$target.log" >&2
    for finding in "$work/$target/findings"/*; do
      [ -f "$finding" ] || continue
      echo "fuzz-smoke: input $(basename "$finding") (base64):" >&2
      base64 "$finding" >&2
      if [ -n "${FUZZ_ARTIFACTS:-}" ]; then
        mkdir -p "$FUZZ_ARTIFACTS"
        cp "$finding" "$FUZZ_ARTIFACTS/$target-$(basename "$finding")"
      fi
    done
  fi
done

if [ "$failed" -ne 0 ]; then
  echo "fuzz-smoke: findings above; reproduce with build/fuzz/fuzz/<target> <input file>" >&2
  exit 1
fi
echo "fuzz-smoke: every target ran clean"

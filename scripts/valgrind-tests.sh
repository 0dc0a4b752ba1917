#!/usr/bin/env bash
# Runs the whole test suite of the debug preset under valgrind memcheck: every GoogleTest
# executable once with all its cases, and every other test whose command is a program of
# the build tree with that command. Fails on any memcheck error or leak.
#
# Needs the Debian package valgrind. Takes a few minutes; logs go to build/debug/valgrind/.
set -euo pipefail
cd "$(dirname "$0")/.."

command -v valgrind >/dev/null || { echo "valgrind-tests: valgrind is not installed" >&2; exit 1; }
cmake --preset debug >/dev/null
cmake --build --preset debug

build=$(pwd)/build/debug
logs=$build/valgrind
rm -rf "$logs" && mkdir -p "$logs"

# The test commands, one a line, fields separated by the unit separator: kind (gtest or
# plain), working directory, then the command itself.
ctest --preset debug --show-only=json-v1 >"$logs/tests.json"
cat >"$logs/commands.cmake" <<'EOF'
cmake_minimum_required(VERSION 3.25)
file(READ "${json}" content)
string(JSON count LENGTH "${content}" tests)
if(count EQUAL 0)
  return()
endif()
string(ASCII 31 us)
set(seen "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON has_command ERROR_VARIABLE missing GET "${content}" tests ${i} command)
  if(missing)
    continue()
  endif()
  string(JSON length LENGTH "${content}" tests ${i} command)
  string(JSON program GET "${content}" tests ${i} command 0)
  set(directory "")
  string(JSON properties ERROR_VARIABLE none LENGTH "${content}" tests ${i} properties)
  if(NOT none AND properties GREATER 0)
    math(EXPR last_property "${properties} - 1")
    foreach(p RANGE ${last_property})
      string(JSON name GET "${content}" tests ${i} properties ${p} name)
      if(name STREQUAL "WORKING_DIRECTORY")
        string(JSON directory GET "${content}" tests ${i} properties ${p} value)
      endif()
    endforeach()
  endif()
  set(gtest FALSE)
  if(length GREATER 1)
    string(JSON first_argument GET "${content}" tests ${i} command 1)
    if(first_argument MATCHES "^--gtest_filter=")
      set(gtest TRUE)
    endif()
  endif()
  if(gtest)
    if(NOT program IN_LIST seen)
      list(APPEND seen "${program}")
      message("gtest${us}${directory}${us}${program}")
    endif()
  else()
    set(line "plain${us}${directory}")
    math(EXPR last_argument "${length} - 1")
    foreach(a RANGE ${last_argument})
      string(JSON argument GET "${content}" tests ${i} command ${a})
      string(APPEND line "${us}${argument}")
    endforeach()
    message("${line}")
  endif()
endforeach()
EOF

is_build_program() {
  [[ "$1" == "$build"/* && -x "$1" ]] && [ "$(head -c 4 "$1")" = $'\x7fELF' ]
}

memcheck_status=97  # an exit status no test program uses: memcheck found something
runs=0
failures=0
skipped=0
while IFS=$'\x1f' read -r -a fields; do
  kind=${fields[0]:-}
  [ "$kind" = gtest ] || [ "$kind" = plain ] || continue
  directory=${fields[1]:-$build}
  command=("${fields[@]:2}")
  if ! is_build_program "${command[0]}"; then
    skipped=$((skipped + 1))
    continue
  fi
  runs=$((runs + 1))
  log="$logs/$runs-$(basename "${command[0]}").log"
  [ "$kind" = gtest ] && command=("${command[0]}")
  status=0
  (cd "$directory" && valgrind --error-exitcode="$memcheck_status" --leak-check=full \
     --log-file="$log.memcheck" "${command[@]}" </dev/null >"$log" 2>&1) || status=$?
  if [ "$status" -eq 0 ]; then
    echo "valgrind-tests: clean: ${command[*]}"
  elif [ "$status" -eq "$memcheck_status" ]; then
    failures=$((failures + 1))
    echo "valgrind-tests: MEMCHECK ERRORS: ${command[*]} (see $log.memcheck)" >&2
    tail -n 40 "$log.memcheck" >&2
  else
    failures=$((failures + 1))
    echo "valgrind-tests: TESTS FAILED (exit $status) under memcheck: ${command[*]} (see $log)" >&2
    tail -n 20 "$log" >&2
  fi
done < <(cmake -Djson="$logs/tests.json" -P "$logs/commands.cmake" 2>&1)

echo "valgrind-tests: $runs programs run under memcheck, $failures failed," \
     "$skipped tests skipped (not a program of the build tree)"
[ "$runs" -gt 0 ] && [ "$failures" -eq 0 ]

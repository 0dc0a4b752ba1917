#!/bin/sh
# Instruction counts per operation for the four performance targets, under callgrind.
# Each workload runs twice, with 1 and with 2 repetitions (or 0 and 1 for the host); the
# difference of the two totals is the cost of the operation alone.
#
#   bench/count-instructions.sh [build-dir]      (default build/release; needs valgrind)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
count="$build/bench/vandrelcalc_count"
cli="$build/cli/vandrelcalc"
data="$root/bench/data"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Total instructions of one command under callgrind; stdin from $IN when set.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/out" "$@" <"${IN:-/dev/null}" \
    >/dev/null 2>"$work/log"
  sed -n 's/.*Collected : *//p' "$work/log"
}

# Instructions for one repetition of a vandrelcalc_count workload.
per_run() {
  one=$(instructions "$count" "$@" 1)
  two=$(instructions "$count" "$@" 2)
  echo $((two - one))
}

echo "target                               instructions"
corpus_lines=$(wc -l <"$data/corpus.txt")
corpus=$(per_run corpus)
awk -v c="$corpus" -v n="$corpus_lines" \
  'BEGIN { printf "corpus one-shot, per expression      %.0f\n", c / n }'

index=0
while IFS="$(printf '\t')" read -r family size _ text; do
  bytes=$(printf '%s' "$text" | wc -c)
  cost=$(per_run long "$index")
  awk -v c="$cost" -v b="$bytes" -v f="$family" -v s="$size" \
    'BEGIN { printf "long %-5s %-4s per byte             %.1f\n", f, s, c / b }'
  index=$((index + 1))
done <"$data/long.txt"

last1=$(per_run last 1)
last3000=$(per_run last 3000)
sum=$(per_run sum)
awk -v a="$last1" -v b="$last3000" 'BEGIN {
  printf "v1*2+1 with 1 variable               %d\n", a
  printf "v3000*2+1 with 3,000 variables       %d (%.2fx)\n", b, b / a }'
echo "sum of 3,000 variables               $sum"

# The host reads the definitions and the corpus, then the definitions and the corpus
# twice, from stdin: the difference is one steady-state pass, as in the library loop
# (the first pass also pays for buffers growing to their working size).
cat "$data/vars.txt" "$data/corpus.txt" >"$work/once"
cat "$data/vars.txt" "$data/corpus.txt" "$data/corpus.txt" >"$work/twice"
host_once=$(IN="$work/once" instructions "$cli" --no-error-box)
host_twice=$(IN="$work/twice" instructions "$cli" --no-error-box)
awk -v h=$((host_twice - host_once)) -v c="$corpus" -v n="$corpus_lines" 'BEGIN {
  printf "host, per corpus line                %.0f (%.2fx the library loop)\n", h / n, h / c }'

# One formula, many evaluations: each corpus line prepared once and evaluated with new x,
# y and z every time (the SetVariable calls counted apart), and the plotting formula over
# 100,000 values in the bulk form; beside muparser where the counter was built with it.
# The plotting formula's limit is a hand loop of the same libm calls; muparser's bulk mode
# runs on one OpenMP thread, as this library's does (its other threads' work would count).
prepared=$(per_run prepared)
setvars=$(per_run setvars)
fixed=$(per_run fixed)
plot=$(per_run plot)
limit=$(per_run scalar-limit)
awk -v p="$prepared" -v s="$setvars" -v f="$fixed" -v n="$corpus_lines" -v q="$plot" -v l="$limit" 'BEGIN {
  printf "prepared corpus, per EvaluateNumber  %.0f (SetVariable %.0f each)\n", (p - s) / n, s / (3 * n)
  printf "A: prepared, x y z fixed, per call   %.0f\n", f / n
  printf "plotting formula, per point          %.0f (%.2fx the scalar limit)\n", q / 100000, q / l
  printf "scalar limit, per point              %.0f\n", l / 100000 }'
if "$count" muparser-plot 0 2>/dev/null; then
  export OMP_NUM_THREADS=1
  mu_prepared=$(per_run muparser-prepared)
  mu_setvars=$(per_run muparser-setvars)
  mu_fixed=$(per_run muparser-fixed)
  mu_plot=$(per_run muparser-plot)
  awk -v p="$mu_prepared" -v s="$mu_setvars" -v f="$mu_fixed" -v a="$fixed" -v n="$corpus_lines" \
    -v q="$mu_plot" -v b="$plot" 'BEGIN {
    printf "muparser corpus, per Eval            %.0f\n", (p - s) / n
    printf "A: muparser, x y z fixed, per Eval   %.0f (ours %.2fx)\n", f / n, a / f
    printf "muparser bulk plot, one thread       %.0f (plotting formula %.2fx)\n", q / 100000, b / q }'
  unset OMP_NUM_THREADS
fi

# The host's whole loop with new x, y and z before each evaluation: three SetVariable
# calls, or three Set calls of bound variables, and EvaluateNumber; beside muparser's loop
# over bound doubles (three stores and Eval) where the counter was built with it.
bound=$(per_run bound)
boundsets=$(per_run boundsets)
awk -v p="$prepared" -v b="$bound" -v s="$boundsets" -v n="$corpus_lines" 'BEGIN {
  printf "loop with SetVariable, per line      %.0f\n", p / n
  printf "loop with bound variables, per line  %.0f (Set %.0f each)\n", b / n, s / (3 * n) }'
if "$count" muparser-plot 0 2>/dev/null; then
  awk -v b="$bound" -v m="$mu_prepared" -v n="$corpus_lines" 'BEGIN {
    printf "muparser loop over bound doubles     %.0f (bound variables %.2fx)\n", m / n, b / m }'
fi
# The same loop with the three values given to EvaluateNumber as the inputs of Prepare.
inputs=$(per_run inputs)
if "$count" muparser-plot 0 2>/dev/null; then
  awk -v i="$inputs" -v m="$mu_prepared" -v n="$corpus_lines" 'BEGIN {
    printf "loop with an inputs span, per line   %.0f (muparser'"'"'s loop %.2fx)\n", i / n, i / m }'
else
  awk -v i="$inputs" -v b="$bound" -v n="$corpus_lines" 'BEGIN {
    printf "loop with an inputs span, per line   %.0f (bound variables'"'"' loop %.2fx)\n", i / n, i / b }'
fi

# A host's function against a built-in, and the corpus on an instance with unused host words.
builtin=$(per_run builtin)
host=$(per_run host)
hostwords=$(per_run hostwords)
echo "abs(x)+1, a built-in call             $builtin"
echo "twice(x)+1, a host function call      $host"
awk -v h="$hostwords" -v n="$corpus_lines" \
  'BEGIN { printf "corpus with unused host words        %.0f per expression\n", h / n }'

# A failure against a success of the same operator: 2^2^...^2, where every "^" from the
# tenth on overflows, and 1^1^...^1, each with 16,383 operators in a 32,767-long text.
failing=$(per_run failing)
succeeding=$(per_run succeeding)
awk -v f="$failing" -v s="$succeeding" -v n=16383 'BEGIN {
  printf "2^2^...^2, per failing operator      %.0f\n", f / n
  printf "1^1^...^1, per succeeding operator   %.0f (failing %.2fx)\n", s / n, f / s }'

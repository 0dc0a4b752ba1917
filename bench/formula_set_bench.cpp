// Formula-set benchmarks: a chain and a fan of 5,000 named formulas, defined in full and
// recalculated after one input changes. Each run checks the values it leaves.
//
// 5,000 and not more: each value is a variable, and the instance's list of variable names
// holds 32,767 characters, braces included (a set of four-letter names fits about 5,400).
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/formula_set.hpp"

namespace vandrelcalc::bench {
namespace {

constexpr int FORMULAS = 5'000;

// Each benchmark runs with a quarter, a half, three quarters and all of them: the cost grows
// linearly.
#define VANDRELCALC_FORMULA_SIZES DenseRange(FORMULAS / 4, FORMULAS, FORMULAS / 4)

// The i-th formula's name: "q" and three letters, none an "e" (no number literal, no word
// of the language).
std::string Name(int i) {
  constexpr std::string_view LETTERS = "abcdfghijklmnoprstuvwxyz";
  std::string name = "q";
  for (int k = 0; k < 3; ++k, i /= static_cast<int>(LETTERS.size())) {
    name += LETTERS[static_cast<std::size_t>(i) % LETTERS.size()];
  }
  return name;
}

// The first reads x, each next one the one before: a change of x recalculates every one,
// in order; the last is x + n.
void DefineChain(FormulaSet& set, int n) {
  set.Define(Name(1), "x + 1");
  for (int i = 2; i <= n; ++i) set.Define(Name(i), Name(i - 1) + " + 1");
}

// The i-th is x * i; and one formula more reads y alone.
void DefineFan(FormulaSet& set, int n) {
  for (int i = 1; i <= n; ++i) set.Define(Name(i), "x * " + std::to_string(i));
  set.Define("own", "y + 1");
}

bool Holds(const FormulaSet& set, const std::string& name, double expected) {
  const auto value = set.ValueOf(name);
  return value && value->numerical == expected;
}

void BM_FormulaChainDefine(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Evaluator calc;
    FormulaSet set(calc);
    DefineChain(set, n);
    if (!Holds(set, Name(n), n)) state.SkipWithError("wrong value");
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FormulaChainDefine)->Unit(benchmark::kMillisecond)->VANDRELCALC_FORMULA_SIZES;

void BM_FormulaChainChange(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  Evaluator calc;
  FormulaSet set(calc);
  DefineChain(set, n);
  double x = 0;
  for (auto _ : state) {
    x += 1;
    if (set.SetInput("x", x) != static_cast<std::size_t>(n)) state.SkipWithError("not every formula recalculated");
  }
  if (!Holds(set, Name(n), x + n)) state.SkipWithError("wrong value");
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FormulaChainChange)->Unit(benchmark::kMillisecond)->VANDRELCALC_FORMULA_SIZES;

void BM_FormulaFanDefine(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Evaluator calc;
    FormulaSet set(calc);
    DefineFan(set, n);
    if (!Holds(set, Name(n), 0)) state.SkipWithError("wrong value");
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FormulaFanDefine)->Unit(benchmark::kMillisecond)->VANDRELCALC_FORMULA_SIZES;

// x is read by every formula of the fan.
void BM_FormulaFanChangeShared(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  Evaluator calc;
  FormulaSet set(calc);
  DefineFan(set, n);
  double x = 0;
  for (auto _ : state) {
    x += 1;
    if (set.SetInput("x", x) != static_cast<std::size_t>(n)) state.SkipWithError("not every formula recalculated");
  }
  if (!Holds(set, Name(n), x * n)) state.SkipWithError("wrong value");
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FormulaFanChangeShared)->Unit(benchmark::kMillisecond)->VANDRELCALC_FORMULA_SIZES;

// y is read by one formula of the set: one recalculation, however large the set.
void BM_FormulaFanChangeOwn(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  Evaluator calc;
  FormulaSet set(calc);
  DefineFan(set, n);
  double y = 0;
  for (auto _ : state) {
    y += 1;
    if (set.SetInput("y", y) != 1) state.SkipWithError("more than its formula recalculated");
  }
  if (!Holds(set, "own", y + 1)) state.SkipWithError("wrong value");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormulaFanChangeOwn)->Unit(benchmark::kMicrosecond)->VANDRELCALC_FORMULA_SIZES;

}  // namespace
}  // namespace vandrelcalc::bench

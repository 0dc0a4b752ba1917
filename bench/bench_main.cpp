// VandrelCalc benchmark: one-shot evaluation of the corpus, its stages, long texts and
// many variables. The corpus results are checked against their reference values first:
// a fast wrong answer is worth nothing, so a mismatch fails the run.
#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "corpus.hpp"
#include "formulas.hpp"
#include "api/entry.hpp"
#include "api/evaluator_state.hpp"
#include "base/number_text.hpp"
#include "normalise/fold.hpp"
#include "normalise/rewrite.hpp"
#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::bench {
namespace {

// Each benchmark builds its instance and inputs before its timed loop, so the loop holds just the
// work under test and the refilling of its input. RunCorpusOneShot and RunCall carry loops shared
// by several benchmarks, which then differ in set-up or in text alone. Data() loads the files on
// its first use, and main causes that through CheckCorpus before any benchmark runs, so loading is
// never timed. A mismatch there ends the run with status 1. Text sizes are counted with size() on
// UTF-16 strings, so the byte rates count code units.
std::int64_t CorpusBytes() {
  std::int64_t bytes = 0;
  for (const auto& line : Data().corpus) bytes += static_cast<std::int64_t>(line.size());
  return bytes;
}

// Called after the timed loop, when iterations() holds the number of passes made. Both counts are
// for one pass.
void ReportPerExpression(benchmark::State& state, std::int64_t expressions, std::int64_t bytes) {
  state.SetItemsProcessed(state.iterations() * expressions);
  state.SetBytesProcessed(state.iterations() * bytes);
  // The rate flag multiplies the value by the iterations and divides by the seconds; the invert
  // flag then turns expressions per time into time per expression. With 200 expressions, 1,000
  // iterations and 0.1 s: 200e-9 * 1000 / 0.1 = 0.002, inverted 500 ns.
  state.counters["ns_per_expr"] = benchmark::Counter(
      static_cast<double>(expressions) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void DefineVariables(Evaluator& calc) {
  // The loop variable is a copy, as the loaded definitions are const and the call gets a string it
  // can write to.
  for (auto definition : Data().vars) calc.GetExpressionValue(definition);
}

// The corpus through GetExpressionValue on calc, once per iteration.
void RunCorpusOneShot(benchmark::State& state, Evaluator& calc) {
  const auto& corpus = Data().corpus;
  // Declared outside the loop so that its buffer is reused from line to line.
  std::u16string exp;
  for (auto _ : state) {
    for (const auto& line : corpus) {
      // Refilled before each call, so whatever a call leaves in exp cannot reach the next one.
      exp.assign(line);
      auto result = calc.GetExpressionValue(exp);
      benchmark::DoNotOptimize(result);
    }
  }
  ReportPerExpression(state, static_cast<std::int64_t>(corpus.size()), CorpusBytes());
}

// 1. The whole GetExpressionValue per corpus line, on one instance.
void BM_CorpusOneShot(benchmark::State& state) {
  Evaluator calc;
  // The same setting as in CheckCorpus, so the timed runs evaluate the lines as they were checked.
  calc.SetErrorShowEnabled(false);
  DefineVariables(calc);
  RunCorpusOneShot(state, calc);
}
BENCHMARK(BM_CorpusOneShot);

// 1b. Each corpus line prepared once and evaluated with new x, y and z every time.
void BM_CorpusPrepared(benchmark::State& state) {
  Evaluator calc;
  calc.SetErrorShowEnabled(false);
  DefineVariables(calc);
  std::vector<PreparedExpression> prepared;
  // Preparing happens before the loop and is not timed. The expressions are bound to calc, so the
  // vector is declared after it and destroyed before it.
  for (const auto& line : Data().corpus) prepared.push_back(calc.Prepare(line));
  std::size_t k = 0;
  for (auto _ : state) {
    for (PreparedExpression& expression : prepared) {
      // The three SetVariable calls are inside the timed loop and part of the figure. k moves on
      // per expression, not per pass, so neighbouring evaluations see different points: x is 0.5
      // for k = 0 and 4.176 for k = 1 (7919 % 1000 = 919, 919 / 250 + 0.5).
      calc.SetVariable("x", PointValue(k, 0));
      calc.SetVariable("y", PointValue(k, 1));
      calc.SetVariable("z", PointValue(k, 2));
      ++k;
      benchmark::DoNotOptimize(expression.EvaluateNumber());
    }
  }
  ReportPerExpression(state, static_cast<std::int64_t>(prepared.size()), CorpusBytes());
}
BENCHMARK(BM_CorpusPrepared);

// 1b'. Workload A: each corpus line prepared once and evaluated with x, y and z as defined.
void BM_CorpusPreparedFixed(benchmark::State& state) {
  Evaluator calc;
  calc.SetErrorShowEnabled(false);
  DefineVariables(calc);
  std::vector<PreparedExpression> prepared;
  for (const auto& line : Data().corpus) prepared.push_back(calc.Prepare(line));
  for (auto _ : state) {
    for (PreparedExpression& expression : prepared) {
      benchmark::DoNotOptimize(expression.EvaluateNumber());
    }
  }
  ReportPerExpression(state, static_cast<std::int64_t>(prepared.size()), CorpusBytes());
}
BENCHMARK(BM_CorpusPreparedFixed);

// 1b''. The same loop with x, y and z set through bound variables: its peer is muparser's
// loop over bound doubles (BM_PeerMuparserPrepared).
void BM_CorpusBound(benchmark::State& state) {
  Evaluator calc;
  calc.SetErrorShowEnabled(false);
  DefineVariables(calc);
  std::vector<PreparedExpression> prepared;
  for (const auto& line : Data().corpus) prepared.push_back(calc.Prepare(line));
  BoundVariable x = calc.Bind("x"), y = calc.Bind("y"), z = calc.Bind("z");
  std::size_t k = 0;
  for (auto _ : state) {
    for (PreparedExpression& expression : prepared) {
      x.Set(PointValue(k, 0));
      y.Set(PointValue(k, 1));
      z.Set(PointValue(k, 2));
      ++k;
      benchmark::DoNotOptimize(expression.EvaluateNumber());
    }
  }
  ReportPerExpression(state, static_cast<std::int64_t>(prepared.size()), CorpusBytes());
}
BENCHMARK(BM_CorpusBound);

// 1b'''. The same loop with x, y and z the inputs of each line, given as a span of values.
void BM_CorpusInputs(benchmark::State& state) {
  Evaluator calc;
  calc.SetErrorShowEnabled(false);
  DefineVariables(calc);
  std::vector<PreparedExpression> prepared;
  for (const auto& line : Data().corpus) prepared.push_back(calc.Prepare(line, {u"x", u"y", u"z"}));
  std::size_t k = 0;
  for (auto _ : state) {
    for (PreparedExpression& expression : prepared) {
      benchmark::DoNotOptimize(
          expression.EvaluateNumber({PointValue(k, 0), PointValue(k, 1), PointValue(k, 2)}));
      ++k;
    }
  }
  ReportPerExpression(state, static_cast<std::int64_t>(prepared.size()), CorpusBytes());
}
BENCHMARK(BM_CorpusInputs);

// 1c. The plotting case: one formula over 100,000 values of x, in the bulk form.
void BM_PlotBulk(benchmark::State& state) {
  Evaluator calc;
  calc.SetErrorShowEnabled(false);
  const std::vector<double> xs = PlotAbscissas();
  // Sized like xs once, so all passes write into the same output buffer.
  std::vector<double> ys(xs.size());
  PreparedExpression formula = calc.Prepare(PLOT_FORMULA);
  for (auto _ : state) {
    formula.EvaluateMany("x", xs, ys);
    benchmark::DoNotOptimize(ys.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
  // The same inverted rate, per point: 100,000 points in a pass of 2 ms give 1e-4 / 2e-3 = 0.05,
  // inverted 20 ns.
  state.counters["ns_per_point"] = benchmark::Counter(
      static_cast<double>(xs.size()) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlotBulk);

// 1c'. The limit of the plotting case: the same libm calls in a hand loop.
void BM_PlotScalarLimit(benchmark::State& state) {
  const std::vector<double> xs = PlotAbscissas();
  std::vector<double> ys(xs.size());
  for (auto _ : state) {
    PlotScalarLimit(xs, ys);
    benchmark::DoNotOptimize(ys.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
  state.counters["ns_per_point"] = benchmark::Counter(
      static_cast<double>(xs.size()) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The plotting formula over `points` abscissas in [-50, 50) by the bulk form, on the thread
// count of the benchmark's argument.
void RunPlotBulkOnThreads(benchmark::State& state, std::size_t points) {
  Evaluator calc;
  calc.SetErrorShowEnabled(false);
  std::vector<double> xs(points);
  for (std::size_t i = 0; i < xs.size(); ++i)
    xs[i] = -50.0 + 100.0 * static_cast<double>(i) / static_cast<double>(points);
  std::vector<double> ys(xs.size());
  PreparedExpression formula = calc.Prepare(PLOT_FORMULA);
  const ParallelOptions options{static_cast<unsigned>(state.range(0))};
  for (auto _ : state) {
    formula.EvaluateMany("x", xs, ys, {}, options);
    benchmark::DoNotOptimize(ys.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
  state.counters["ns_per_point"] = benchmark::Counter(
      static_cast<double>(xs.size()) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// 1c''. The thread scaling of the bulk form: the plotting formula over 10^7 points on 1, 2, 4
// and 8 threads, in wall time (the work runs on threads this one waits for).
void BM_PlotBulkThreads(benchmark::State& state) { RunPlotBulkOnThreads(state, 10'000'000); }
// 1c'''. The C++ side of the Python comparison (python/benchmarks/compare.py): the
// plotting formula over the 10^6 points evaluate_many is given there, on 1 or n threads.
void BM_PlotBulkMillion(benchmark::State& state) { RunPlotBulkOnThreads(state, 1'000'000); }
BENCHMARK(BM_PlotBulkMillion)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotScalarLimit);
BENCHMARK(BM_PlotBulkThreads)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// 1d. A call of a host's function against a call of a built-in, and the corpus on an
// instance that defines words it never uses.
void RunCall(benchmark::State& state, std::u16string_view text) {
  Evaluator calc;
  calc.SetVariable("x", 2.5);
  // Defined for the built-in call too, so both benchmarks run on equal instances and differ in the
  // formula alone. With x = 2.5 the results are 3.5 for abs and 6 for twice.
  DefineTwice(calc);
  std::u16string exp;
  for (auto _ : state) {
    exp = text;
    benchmark::DoNotOptimize(calc.GetExpressionValue(exp));
  }
}

void BM_CallBuiltIn(benchmark::State& state) { RunCall(state, u"abs(x)+1"); }
BENCHMARK(BM_CallBuiltIn);

void BM_CallHostFunction(benchmark::State& state) { RunCall(state, u"twice(x)+1"); }
BENCHMARK(BM_CallHostFunction);

void BM_CorpusOneShotWithHostWords(benchmark::State& state) {
  Evaluator calc;
  calc.SetErrorShowEnabled(false);
  DefineVariables(calc);
  // These two definitions are the whole difference from BM_CorpusOneShot, so the gap between the
  // two figures is their cost to lines that do not use them.
  DefineTwice(calc);
  calc.DefineConstant("rate", 0.1);
  RunCorpusOneShot(state, calc);
}
BENCHMARK(BM_CorpusOneShotWithHostWords);

// 2. The same corpus stage by stage.
void BM_CorpusStageFold(benchmark::State& state) {
  const auto& corpus = Data().corpus;
  std::u16string exp;
  for (auto _ : state) {
    for (const auto& line : corpus) {
      // Folding works in place, so the line is copied in again each time; that copy is part of the
      // stage's figure.
      exp.assign(line);
      FoldCharacters(exp);
      benchmark::DoNotOptimize(exp.data());
    }
  }
  ReportPerExpression(state, static_cast<std::int64_t>(corpus.size()), CorpusBytes());
}
BENCHMARK(BM_CorpusStageFold);

void BM_CorpusStageRewrite(benchmark::State& state) {
  EvaluatorState evaluator;
  evaluator.Errors.Settings.ErrorShowEnabled = false;
  const auto& corpus = Data().corpus;
  std::u16string canonical;
  for (auto _ : state) {
    for (const auto& line : corpus) {
      // Cleared by hand because this stage is called directly on the state; a failed line must not
      // mark the next one as failed.
      evaluator.Errors.ErrorCaptured = false;
      RewriteExpression(line, evaluator.Errors, canonical);
      benchmark::DoNotOptimize(canonical.data());
    }
  }
  ReportPerExpression(state, static_cast<std::int64_t>(corpus.size()), CorpusBytes());
}
BENCHMARK(BM_CorpusStageRewrite);

// Canonical texts of the corpus, for the stages after the rewriting.
std::vector<std::u16string> CanonicalCorpus() {
  EvaluatorState evaluator;
  evaluator.Errors.Settings.ErrorShowEnabled = false;
  std::vector<std::u16string> texts;
  for (const auto& line : Data().corpus) {
    evaluator.Errors.ErrorCaptured = false;
    std::u16string canonical;
    RewriteExpression(line, evaluator.Errors, canonical);
    // Lines whose rewriting fails have no canonical text and are dropped, so the result can be
    // shorter than the corpus. The flag is cleared before each line so that this test speaks of
    // that line alone.
    if (!evaluator.Errors.ErrorCaptured) texts.push_back(canonical);
  }
  return texts;
}

// Scanning and evaluation, with rendering and the listing snapshot (EvaluateCanonical).
void BM_CorpusStageGrammar(benchmark::State& state) {
  Evaluator calc;
  calc.SetErrorShowEnabled(false);
  EvaluatorState evaluator;
  evaluator.Errors.Settings.ErrorShowEnabled = false;
  for (auto definition : Data().vars) {
    evaluator.Errors.ErrorCaptured = false;
    // The rewriter writes straight into RestText, where EvaluateCanonical takes its input. The
    // definitions go through the same state as the timed texts, which need its variables.
    RewriteExpression(definition, evaluator.Errors, evaluator.Scan.RestText);
    EvaluateCanonical(evaluator);
  }
  const auto texts = CanonicalCorpus();
  std::int64_t bytes = 0;
  for (const auto& text : texts) bytes += static_cast<std::int64_t>(text.size());
  for (auto _ : state) {
    for (const auto& text : texts) {
      evaluator.Errors.ErrorCaptured = false;
      // Put back before each call, since RestText is the evaluation's working input and not a
      // constant.
      evaluator.Scan.RestText.assign(text);
      auto result = EvaluateCanonical(evaluator);
      benchmark::DoNotOptimize(result);
    }
  }
  // Counts the canonical texts, not the corpus: some lines may have been dropped, and rewriting
  // can change a length.
  ReportPerExpression(state, static_cast<std::int64_t>(texts.size()), bytes);
}
BENCHMARK(BM_CorpusStageGrammar);

void BM_CorpusStageRender(benchmark::State& state) {
  std::vector<double> values;
  for (const auto& line : Data().reference) values.push_back(std::strtod(line.c_str(), nullptr));
  for (auto _ : state) {
    for (const double v : values) {
      auto text = NumberText(v);
      benchmark::DoNotOptimize(text);
    }
  }
  ReportPerExpression(state, static_cast<std::int64_t>(values.size()), 0);
}
BENCHMARK(BM_CorpusStageRender);

// The listing of the corpus's three variables, built when read.
void BM_CorpusStageListing(benchmark::State& state) {
  Evaluator calc;
  calc.SetErrorShowEnabled(false);
  DefineVariables(calc);
  std::u16string exp;
  for (auto _ : state) {
    exp = u"x=x";  // a new snapshot, so the listing is built again
    // This short evaluation is timed along with the listing.
    calc.GetExpressionValue(exp);
    auto listing = calc.VarsList();
    benchmark::DoNotOptimize(listing);
  }
}
BENCHMARK(BM_CorpusStageListing);

// 3. Long texts: cost per byte should stay flat from 1K to 32K.
void BM_LongText(benchmark::State& state) {
  const LongText& item = Data().long_texts[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(item.family + "/" + item.size);
  Evaluator calc;
  calc.SetErrorShowEnabled(false);
  DefineVariables(calc);
  std::u16string exp;
  for (auto _ : state) {
    exp.assign(item.text);
    auto result = calc.GetExpressionValue(exp);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(item.text.size()));
  state.counters["ns_per_byte"] = benchmark::Counter(
      static_cast<double>(item.text.size()) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// Indices 0 to 11 stand for three families in four sizes. The index is used directly on
// long_texts, so this range and the entries of long.txt must change together.
BENCHMARK(BM_LongText)->DenseRange(0, 11);

// 4. Many variables: the sum of all of them, and one late variable used once.
Evaluator& WithVariables(int count) {
  static std::vector<std::unique_ptr<Evaluator>> instances(3001);
  auto& calc = instances[static_cast<std::size_t>(count)];
  if (!calc) {
    calc = std::make_unique<Evaluator>();
    calc->SetErrorShowEnabled(false);
    for (int k = 1; k <= count; ++k)
      calc->Evaluate("v" + std::to_string(k) + "=" + std::to_string(k));
  }
  return *calc;
}

void BM_ManyVariablesSum(benchmark::State& state) {
  const ManyVariables& item = Data().many_variables[static_cast<std::size_t>(state.range(0))];
  state.SetLabel("N=" + std::to_string(item.count));
  Evaluator& calc = WithVariables(item.count);
  std::u16string exp;
  for (auto _ : state) {
    exp.assign(item.sum);
    auto result = calc.GetExpressionValue(exp);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_ManyVariablesSum)->DenseRange(0, 3);

void BM_ManyVariablesLast(benchmark::State& state) {
  const int count = Data().many_variables[static_cast<std::size_t>(state.range(0))].count;
  state.SetLabel("N=" + std::to_string(count));
  Evaluator& calc = WithVariables(count);
  // For a count of 3000 this is v3000*2+1, with the value 6001.
  const std::u16string text = u"v" + Utf8ToUtf16(std::to_string(count)) + u"*2+1";
  std::u16string exp;
  for (auto _ : state) {
    exp.assign(text);
    auto result = calc.GetExpressionValue(exp);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_ManyVariablesLast)->DenseRange(0, 3);

}  // namespace
}  // namespace vandrelcalc::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has already removed the flags it knows from argv, so what is left here is a mistake
  // on the command line.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const int mismatches = vandrelcalc::bench::CheckCorpus();
  if (mismatches != 0) {
    std::cerr << mismatches << " corpus results differ from their reference values\n";
    return 1;
  }
  // Goes to stderr, which keeps stdout for the benchmark report.
  std::cerr << "corpus: all " << vandrelcalc::bench::Data().corpus.size()
            << " results match their reference values\n";
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

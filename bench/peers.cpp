// A peer in the same run: muparser's one-shot (SetExpr + Eval on a reused parser) over the
// same corpus in its syntax, when Debian's libmuparser-dev is installed.
#include <benchmark/benchmark.h>

#include "corpus.hpp"

#ifdef VANDRELCALC_HAVE_MUPARSER
#include <muParser.h>

namespace vandrelcalc::bench {
namespace {

void BM_PeerMuparserCorpus(benchmark::State& state) {
  mu::Parser parser;
  double x = 1.25, y = 2.5, z = -0.75;
  parser.DefineVar("x", &x);
  parser.DefineVar("y", &y);
  parser.DefineVar("z", &z);
  const auto& corpus = Data().peer_corpus;
  std::int64_t bytes = 0;
  for (const auto& line : corpus) bytes += static_cast<std::int64_t>(line.size());
  for (auto _ : state) {
    for (const auto& line : corpus) {
      try {
        parser.SetExpr(line);
        double value = parser.Eval();
        benchmark::DoNotOptimize(value);
      } catch (const mu::Parser::exception_type&) {
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(corpus.size()));
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["ns_per_expr"] = benchmark::Counter(
      static_cast<double>(corpus.size()) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PeerMuparserCorpus);

}  // namespace
}  // namespace vandrelcalc::bench
#endif

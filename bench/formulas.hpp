// The workloads of one formula evaluated many times, shared by the benchmark and the
// instruction counter: new values for x, y and z before every evaluation, and one formula
// over many values of x.
#pragma once

#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "vandrelcalc/evaluator.hpp"

namespace vandrelcalc::bench {

// The values of x, y and z for evaluation k: they change every time and stay away from
// the corpus's poles only by chance, as a host's data would.
inline double PointValue(std::size_t k, int which) {
  return 0.5 +
         static_cast<double>((k * 7919 + static_cast<std::size_t>(which) * 104729) % 1000) / 250.0;
}

// The plotting case: the formula and its abscissas.
inline constexpr const char* PLOT_FORMULA = "sin(x)*exp(-x/10)+x^2/3";
inline constexpr std::size_t PLOT_POINTS = 100000;

// The limit of the plotting case: a hand loop of the same libm calls. The exponent is read
// through a volatile so that the compiler keeps pow(x, 2), as "^" must (x*x differs).
inline void PlotScalarLimit(const std::vector<double>& xs, std::vector<double>& ys) {
  static volatile double exponent = 2;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const double x = xs[i];
    ys[i] = std::sin(x) * std::exp(-x / 10) + std::pow(x, exponent) / 3;
  }
}

// muparser's bulk mode runs on OpenMP's threads; the peer is measured on one, as this
// library's bulk form runs. Declared weak: nothing happens without OpenMP.
extern "C" [[gnu::weak]] void omp_set_num_threads(int threads);
inline void UseOneOpenMpThread() {
  if (&omp_set_num_threads != nullptr) omp_set_num_threads(1);
}

inline std::vector<double> PlotAbscissas() {
  std::vector<double> xs(PLOT_POINTS);
  for (std::size_t i = 0; i < xs.size(); ++i)
    xs[i] = -50.0 + 100.0 * static_cast<double>(i) / PLOT_POINTS;
  return xs;
}

// The host function of the call benchmarks: twice(x), as cheap as abs(x).
inline void DefineTwice(Evaluator& calc) {
  calc.DefineFunction("twice", 1, 1,
                      [](std::span<const double> a) { return HostResult::Of(2 * a[0]); });
}

}  // namespace vandrelcalc::bench

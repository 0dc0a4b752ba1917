// Runs one benchmark workload a given number of times and nothing else, so that an
// instruction counter (bench/count-instructions.sh runs it under callgrind) can take the
// difference of two repetition counts: the start-up and the data loading cancel out.
//
//   vandrelcalc_count corpus <repetitions>        the corpus after the three variables
//   vandrelcalc_count long <index> <repetitions>  one long text (0..11, as in long.txt)
//   vandrelcalc_count sum <repetitions>           v1+...+v3000 with 3,000 variables
//   vandrelcalc_count last <count> <repetitions>  v<count>*2+1 with <count> variables
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "corpus.hpp"
#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::bench {
namespace {

constexpr int MANY_VARIABLES = 3000;

void DefineNumberedVariables(Evaluator& calc, int count) {
  for (int k = 1; k <= count; ++k) calc.Evaluate("v" + std::to_string(k) + "=" + std::to_string(k));
}

void Repeat(Evaluator& calc, const std::u16string& text, long repetitions) {
  std::u16string exp;
  for (long r = 0; r < repetitions; ++r) {
    exp.assign(text);
    calc.GetExpressionValue(exp);
  }
}

int Usage() {
  std::cerr << "usage: vandrelcalc_count corpus|sum <repetitions>\n"
               "       vandrelcalc_count long <index> <repetitions>\n"
               "       vandrelcalc_count last <count> <repetitions>\n";
  return 2;
}

int Run(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string_view workload = argv[1];
  const long repetitions = std::atol(argv[argc - 1]);
  const BenchData& data = Data();
  Evaluator calc;
  calc.SetErrorShowEnabled(false);
  if (workload == "corpus" && argc == 3) {
    for (auto definition : data.vars) calc.GetExpressionValue(definition);
    std::u16string exp;
    for (long r = 0; r < repetitions; ++r) {
      for (const auto& line : data.corpus) {
        exp.assign(line);
        calc.GetExpressionValue(exp);
      }
    }
    return 0;
  }
  if (workload == "long" && argc == 4) {
    const auto index = static_cast<std::size_t>(std::atol(argv[2]));
    if (index >= data.long_texts.size()) return Usage();
    for (auto definition : data.vars) calc.GetExpressionValue(definition);
    Repeat(calc, data.long_texts[index].text, repetitions);
    return 0;
  }
  if (workload == "sum" && argc == 3) {
    for (const auto& item : data.many_variables) {
      if (item.count != MANY_VARIABLES) continue;
      DefineNumberedVariables(calc, item.count);
      Repeat(calc, item.sum, repetitions);
      return 0;
    }
    std::cerr << "manyvars.txt has no sum of " << MANY_VARIABLES << " variables\n";
    return 1;
  }
  if (workload == "last" && argc == 4) {
    const int count = std::atoi(argv[2]);
    if (count < 1) return Usage();
    DefineNumberedVariables(calc, count);
    Repeat(calc, u"v" + Utf8ToUtf16(std::to_string(count)) + u"*2+1", repetitions);
    return 0;
  }
  return Usage();
}

}  // namespace
}  // namespace vandrelcalc::bench

int main(int argc, char** argv) { return vandrelcalc::bench::Run(argc, argv); }

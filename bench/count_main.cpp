// Runs one benchmark workload a given number of times and nothing else, so that an
// instruction counter (bench/count-instructions.sh runs it under callgrind) can take the
// difference of two repetition counts: the start-up and the data loading cancel out.
//
//   vandrelcalc_count corpus <repetitions>        the corpus after the three variables
//   vandrelcalc_count long <index> <repetitions>  one long text (0..11, as in long.txt)
//   vandrelcalc_count sum <repetitions>           v1+...+v3000 with 3,000 variables
//   vandrelcalc_count last <count> <repetitions>  v<count>*2+1 with <count> variables
//   vandrelcalc_count prepared <repetitions>      each corpus line prepared once, then per
//                                                 evaluation new x, y, z and EvaluateNumber
//   vandrelcalc_count setvars <repetitions>       only the SetVariable calls of `prepared`
//   vandrelcalc_count bound|boundsets <repetitions>
//                                                 `prepared` with x, y, z set through bound
//                                                 variables, or only those Set calls
//   vandrelcalc_count inputs <repetitions>        `prepared` with x, y, z as the inputs of
//                                                 each line, given as a span of values
//   vandrelcalc_count fixed <repetitions>         each corpus line prepared once, then
//                                                 EvaluateNumber with x, y, z left as defined
//   vandrelcalc_count plot <repetitions>          the plotting formula over 100,000 values
//   vandrelcalc_count scalar-limit <repetitions>  the same libm calls in a hand loop
//   vandrelcalc_count builtin|host <repetitions>  abs(x)+1, or twice(x)+1 with a host function
//   vandrelcalc_count hostwords <repetitions>     the corpus on an instance with unused host words
//   vandrelcalc_count failing|succeeding <repetitions>
//                                                 2^2^...^2 (from the tenth "^" on each one
//                                                 overflows), or 1^1^...^1, both 32,767 long
//   vandrelcalc_count muparser-prepared|muparser-setvars|muparser-fixed|muparser-plot <repetitions>
//                                                 the same with muparser, when built with it
//                                                 (its bulk mode on one thread)
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#ifdef VANDRELCALC_HAVE_MUPARSER
#include <muParser.h>
#endif

#include "corpus.hpp"
#include "formulas.hpp"
#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::bench {
namespace {

constexpr int MANY_VARIABLES = 3000;
// "^" operators of the failing and succeeding texts: the longest text the rewriting takes.
constexpr int POWER_CHAIN_OPERATORS = 16383;

// base^base^...^base with `operators` operators.
std::u16string PowerChain(char16_t base, int operators) {
  std::u16string text(1, base);
  for (int k = 0; k < operators; ++k) {
    text += u'^';
    text += base;
  }
  return text;
}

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

#ifdef VANDRELCALC_HAVE_MUPARSER
int RunMuparser(std::string_view workload, long repetitions) {
  const BenchData& data = Data();
  double x = 1.25, y = 2.5, z = -0.75;
  if (workload == "muparser-plot") {
    std::vector<double> xs = PlotAbscissas();
    std::vector<double> ys(xs.size());
    UseOneOpenMpThread();
    mu::Parser parser;
    parser.DefineVar("x", xs.data());
    parser.SetExpr(PLOT_FORMULA);
    for (long r = 0; r < repetitions; ++r) parser.Eval(ys.data(), static_cast<int>(ys.size()));
    return 0;
  }
  std::vector<mu::Parser> parsers(data.peer_corpus.size());
  for (std::size_t i = 0; i < parsers.size(); ++i) {
    parsers[i].DefineVar("x", &x);
    parsers[i].DefineVar("y", &y);
    parsers[i].DefineVar("z", &z);
    parsers[i].SetExpr(data.peer_corpus[i]);
  }
  if (workload == "muparser-fixed") {
    for (long r = 0; r < repetitions; ++r) {
      for (mu::Parser& parser : parsers) {
        try {
          volatile double value = parser.Eval();
          (void)value;
        } catch (const mu::Parser::exception_type&) {
        }
      }
    }
    return 0;
  }
  const bool evaluate = workload == "muparser-prepared";
  std::size_t k = 0;
  for (long r = 0; r < repetitions; ++r) {
    for (mu::Parser& parser : parsers) {
      x = PointValue(k, 0);
      y = PointValue(k, 1);
      z = PointValue(k, 2);
      ++k;
      if (!evaluate) continue;
      try {
        volatile double value = parser.Eval();
        (void)value;
      } catch (const mu::Parser::exception_type&) {
      }
    }
  }
  return 0;
}
#endif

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
  if ((workload == "corpus" || workload == "hostwords") && argc == 3) {
    for (auto definition : data.vars) calc.GetExpressionValue(definition);
    if (workload == "hostwords") {
      DefineTwice(calc);
      calc.DefineConstant("rate", 0.1);
    }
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
  if ((workload == "prepared" || workload == "setvars") && argc == 3) {
    for (auto definition : data.vars) calc.GetExpressionValue(definition);
    std::vector<PreparedExpression> prepared;
    for (const auto& line : data.corpus) prepared.push_back(calc.Prepare(line));
    const bool evaluate = workload == "prepared";
    std::size_t k = 0;
    for (long r = 0; r < repetitions; ++r) {
      for (PreparedExpression& expression : prepared) {
        calc.SetVariable("x", PointValue(k, 0));
        calc.SetVariable("y", PointValue(k, 1));
        calc.SetVariable("z", PointValue(k, 2));
        ++k;
        if (evaluate) expression.EvaluateNumber();
      }
    }
    return 0;
  }
  if ((workload == "bound" || workload == "boundsets") && argc == 3) {
    for (auto definition : data.vars) calc.GetExpressionValue(definition);
    std::vector<PreparedExpression> prepared;
    for (const auto& line : data.corpus) prepared.push_back(calc.Prepare(line));
    BoundVariable x = calc.Bind("x"), y = calc.Bind("y"), z = calc.Bind("z");
    const bool evaluate = workload == "bound";
    std::size_t k = 0;
    for (long r = 0; r < repetitions; ++r) {
      for (PreparedExpression& expression : prepared) {
        x.Set(PointValue(k, 0));
        y.Set(PointValue(k, 1));
        z.Set(PointValue(k, 2));
        ++k;
        if (evaluate) expression.EvaluateNumber();
      }
    }
    return 0;
  }
  if (workload == "inputs" && argc == 3) {
    for (auto definition : data.vars) calc.GetExpressionValue(definition);
    std::vector<PreparedExpression> prepared;
    for (const auto& line : data.corpus) prepared.push_back(calc.Prepare(line, {u"x", u"y", u"z"}));
    std::size_t k = 0;
    for (long r = 0; r < repetitions; ++r) {
      for (PreparedExpression& expression : prepared) {
        expression.EvaluateNumber({PointValue(k, 0), PointValue(k, 1), PointValue(k, 2)});
        ++k;
      }
    }
    return 0;
  }
  if (workload == "fixed" && argc == 3) {
    for (auto definition : data.vars) calc.GetExpressionValue(definition);
    std::vector<PreparedExpression> prepared;
    for (const auto& line : data.corpus) prepared.push_back(calc.Prepare(line));
    for (long r = 0; r < repetitions; ++r) {
      for (PreparedExpression& expression : prepared) {
        volatile double value = expression.EvaluateNumber();
        (void)value;
      }
    }
    return 0;
  }
  if ((workload == "builtin" || workload == "host") && argc == 3) {
    calc.SetVariable("x", 2.5);
    DefineTwice(calc);
    Repeat(calc, workload == "host" ? u"twice(x)+1" : u"abs(x)+1", repetitions);
    return 0;
  }
  if ((workload == "failing" || workload == "succeeding") && argc == 3) {
    Repeat(calc, PowerChain(workload == "failing" ? u'2' : u'1', POWER_CHAIN_OPERATORS),
           repetitions);
    return 0;
  }
  if (workload == "plot" && argc == 3) {
    const std::vector<double> xs = PlotAbscissas();
    std::vector<double> ys(xs.size());
    PreparedExpression formula = calc.Prepare(PLOT_FORMULA);
    for (long r = 0; r < repetitions; ++r) formula.EvaluateMany("x", xs, ys);
    return 0;
  }
  if (workload == "scalar-limit" && argc == 3) {
    const std::vector<double> xs = PlotAbscissas();
    std::vector<double> ys(xs.size());
    for (long r = 0; r < repetitions; ++r) PlotScalarLimit(xs, ys);
    return 0;
  }
#ifdef VANDRELCALC_HAVE_MUPARSER
  if (workload.starts_with("muparser-") && argc == 3) return RunMuparser(workload, repetitions);
#endif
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

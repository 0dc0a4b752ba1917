// Prepared expressions against the one-shot evaluation: the same text on two instances in
// the same state gives the same observable outcome, whichever way it is evaluated.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "api/prepared_text.hpp"
#include "base/fast_paths.hpp"
#include "normalise/text_generator.hpp"
#include "support/run_size.hpp"
#include "support/test_support.hpp"

namespace vandrelcalc {
namespace {

using testing::Box;
using testing::RecordingDisplay;
using testing::U16;

// Everything a host can observe of one evaluation.
struct Observation {
  std::u16string result;
  std::u16string exp;
  // Empty when the evaluation returned. Only the kind of a failure is compared, not its message.
  std::optional<FailureKind> failed;
  bool captured = false;
  int number = -1;
  std::vector<std::u16string> boxes;  // caption and text of each box shown
  // The two numbers are kept as bit patterns so that the defaulted equality takes a NaN as equal
  // to the same NaN and tells 0 from -0. As doubles, every NaN outcome would count as a
  // difference.
  std::uint64_t numerical = 0;
  std::uint64_t raw = 0;
  std::u16string listing;
  bool operator==(const Observation&) const = default;
};

std::string Show(const Observation& o) {
  std::string text =
      "result=" + Utf16ToUtf8(o.result) + " exp=" + Utf16ToUtf8(o.exp) +
      " failed=" + (o.failed ? std::to_string(static_cast<int>(*o.failed)) : "-") +
      " captured=" + std::to_string(o.captured) + " number=" + std::to_string(o.number) +
      " boxes=" + std::to_string(o.boxes.size()) + " numerical=" + std::to_string(o.numerical) +
      " raw=" + std::to_string(o.raw) + " listing=" + Utf16ToUtf8(o.listing);
  return text;
}

// One instance with its recorded boxes.
struct Instance {
  Evaluator calc;
  RecordingDisplay display;
  // The evaluator is given the address of a sibling member, so an Instance has to stay where it
  // was constructed.
  Instance() { calc.SetErrorDisplay(&display); }

  template <typename Evaluate>
  Observation Observe(Evaluate&& evaluate) {
    // Boxes from earlier evaluations must go first, or they would be counted again in this
    // observation.
    display.boxes.clear();
    Observation o;
    try {
      // The callback writes the result and the text straight into o, so whatever it stored before
      // throwing is kept. Only CallFailed counts as an outcome; another exception leaves Observe
      // and fails the test.
      evaluate(o);
    } catch (const CallFailed& failure) {
      o.failed = failure.kind();
    }
    // The state is read after a failed call too, so what a failure leaves behind in the instance
    // is compared as well.
    o.captured = calc.ErrorCaptured();
    o.number = calc.ErrorNumber();
    for (const Box& box : display.boxes) o.boxes.push_back(box.caption + u"|" + box.text);
    o.numerical = std::bit_cast<std::uint64_t>(calc.NumericalResult());
    o.raw = std::bit_cast<std::uint64_t>(calc.RawResult());
    o.listing = calc.VarsList();
    return o;
  }
};

// Two instances driven alike: `one_shot` evaluates texts, `prepared` runs the prepared
// expressions of the same texts.
class Lockstep {
 public:
  explicit Lockstep(std::uint64_t seed) : random_(seed) {}

  // Each instance gets a fresh copy, since GetExpressionValue takes its text by reference and may
  // change it. The results are dropped; what counts is the variables the text leaves behind.
  void Define(std::u16string_view text) {
    std::u16string exp{text};
    one_shot_.calc.GetExpressionValue(exp);
    exp = text;
    prepared_.calc.GetExpressionValue(exp);
  }

  // Each value is drawn once and given to both instances; separate draws would make them differ
  // for no fault of the evaluation.
  void SetRandomValues() {
    std::uniform_real_distribution<double> value(-4, 4);
    for (const char* name : {"x", "y", "z"}) {
      // Now and then a value no text form can carry.
      double v = value(random_);
      if (random_() % 64 == 0) v = std::nan("");
      // This draw is independent of the one for NaN, so infinity wins when both come up.
      if (random_() % 64 == 0) v = INFINITY;
      one_shot_.calc.SetVariable(name, v);
      prepared_.calc.SetVariable(name, v);
    }
  }

  void Clear() {
    one_shot_.calc.ClearVarList();
    prepared_.calc.ClearVarList();
  }

  // Evaluates `text` `times` times, with new values and the number or the text form by
  // turns; false after the first difference, which it reports.
  bool Compare(std::u16string_view text, int times) {
    PreparedExpression expression = prepared_.calc.Prepare(text);
    for (int i = 0; i < times; ++i) {
      if (i > 0) SetRandomValues();
      if (!CompareOnce(text, expression, i)) return false;
    }
    return true;
  }

  // The same at each of the points, the values of x, y and z.
  bool CompareAt(std::u16string_view text, const std::vector<std::array<double, 3>>& points) {
    PreparedExpression expression = prepared_.calc.Prepare(text);
    for (std::size_t i = 0; i < points.size(); ++i) {
      const char* const names[] = {"x", "y", "z"};
      for (std::size_t k = 0; k < 3; ++k) {
        one_shot_.calc.SetVariable(names[k], points[i][k]);
        prepared_.calc.SetVariable(names[k], points[i][k]);
      }
      if (!CompareOnce(text, expression, static_cast<int>(i))) return false;
    }
    return true;
  }

  // The one-shot's result text, for the examples' answers.
  std::u16string OneShot(std::u16string_view text) {
    std::u16string exp{text};
    return one_shot_.calc.GetExpressionValue(exp);
  }

 private:
  bool CompareOnce(std::u16string_view text, PreparedExpression& expression, int i) {
    const bool number = i % 2 == 1;
    const Observation expected = one_shot_.Observe([&](Observation& o) {
      std::u16string exp{text};
      try {
        o.result = one_shot_.calc.GetExpressionValue(exp);
      } catch (...) {
        o.exp = exp;
        throw;
      }
      o.exp = exp;
    });
    const Observation actual = prepared_.Observe([&](Observation& o) {
      o.exp = expression.Exp();
      if (number) {
        expression.EvaluateNumber();
      } else {
        o.result = expression.Evaluate();
      }
    });
    Observation comparable = expected;
    if (number) comparable.result.clear();
    if (!(comparable == actual)) {
      ADD_FAILURE() << "text " << Utf16ToUtf8(text) << " (evaluation " << i << ")\n one-shot "
                    << Show(comparable) << "\n prepared " << Show(actual);
      return false;
    }
    return true;
  }

  std::mt19937_64 random_;
  Instance one_shot_;
  Instance prepared_;
};

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every corpus line is worked out into a program: its evaluations read no text again.
TEST(PreparedExpression, TheCorpusCompiles) {
  if constexpr (!FAST_PATHS) GTEST_SKIP() << "built without fast paths: no compiled programs";
  std::size_t compiled = 0;
  const std::vector<std::string> corpus = ReadLines(VANDRELCALC_BENCH_DATA "/corpus.txt");
  for (const std::string& line : corpus)
    compiled += PrepareText(U16(line), HostWords{}).program ? 1 : 0;
  EXPECT_EQ(compiled, corpus.size());
}

TEST(PreparedExpression, EqualsTheOneShotOverTheCorpus) {
  const std::vector<std::string> corpus = ReadLines(VANDRELCALC_BENCH_DATA "/corpus.txt");
  // A file that cannot be opened reads as no lines, and the loop below would then pass without
  // comparing anything.
  ASSERT_GT(corpus.size(), 1000u);
  Lockstep lockstep(1);
  for (const std::string& line : ReadLines(VANDRELCALC_BENCH_DATA "/vars.txt")) {
    lockstep.Define(U16(line));
  }
  const std::size_t count = testing::CasesToRun(corpus.size());
  // The count must not exceed the size handed to CasesToRun, as it bounds the index into the
  // corpus.
  for (std::size_t i = 0; i < count; ++i) {
    if (!lockstep.Compare(U16(corpus[i]), 4)) return;
  }
}

// Well-formed texts over x, y and z, which the prepared form computes without reading
// them again: every operator and function, lists, assignments, and values that make the
// operators and functions report (zero divisors, domains, overflows, NaN).
class FormulaGenerator {
 public:
  explicit FormulaGenerator(std::uint64_t seed) : random_(seed) {}

  std::u16string Next() {
    std::u16string text;
    List(text, 0);
    return text;
  }

 private:
  // A number from 0 to n - 1; n must not be 0, being the divisor.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(random_() % n); }

  void List(std::u16string& text, int depth) {
    // One list in six has 2 to 4 items, the others a single one.
    const std::size_t items = Below(6) == 0 ? 2 + Below(3) : 1;
    for (std::size_t i = 0; i < items; ++i) {
      if (i > 0) text += u",";
      if (Below(6) == 0) {
        // SetRandomValues does not set w, so after a Clear it has only what the formulas
        // themselves assign.
        text += Below(2) == 0 ? u"x = " : u"w = ";
      }
      Expression(text, depth);
    }
  }

  void Expression(std::u16string& text, int depth) {
    static constexpr const char16_t* OPERATORS[] = {
        u"+", u"-",  u"*",  u"/",  u"^",     u"\\",   u"%",     u" mod ", u"==", u"<",
        u">", u">=", u"<=", u"<>", u" and ", u" or ", u" xor ", u" eqv ", u"&",  u"|"};
    Operand(text, depth);
    const std::size_t operators = Below(4);
    for (std::size_t i = 0; i < operators; ++i) {
      text += OPERATORS[Below(std::size(OPERATORS))];
      Operand(text, depth);
    }
  }

  void Operand(std::u16string& text, int depth) {
    static constexpr const char16_t* FUNCTIONS[] = {
        u"sin",    u"cos",    u"tan",    u"cot",    u"sec",      u"csc",      u"arcsin", u"arccos",
        u"arctan", u"arccot", u"arcsec", u"arccsc", u"sh",       u"ch",       u"th",     u"arsh",
        u"arch",   u"arth",   u"exp",    u"ln",     u"lg",       u"sqr",      u"abs",    u"sgn",
        u"int",    u"fix",    u"not",    u"fac",    u"angtorad", u"radtoang", u"rnd",    u"sum",
        u"prod",   u"mean",   u"cov",    u"std",    u"max",      u"min",      u"iif",    u"short",
        u"perm",   u"comb",   u"log",    u"Sqrt",   u"average"};
    static constexpr const char16_t* ATOMS[] = {
        u"x",      u"y",  u"z", u"w",    u"0",     u"1",   u"2",   u"0.5",    u"3.75", u"1e300",
        u"2.5E-3", u"pi", u"e", u"true", u"false", u"170", u"171", u"1e-320", u"X",    u"7"};
    if (Below(3) == 0) text += Below(2) == 0 ? u"-" : u"+";
    const std::size_t kind = depth > 4 ? 0 : Below(4);
    if (kind == 0 || kind == 1) {
      text += ATOMS[Below(std::size(ATOMS))];
    } else if (kind == 2) {
      text += u"(";
      List(text, depth + 1);
      text += u")";
    } else {
      text += FUNCTIONS[Below(std::size(FUNCTIONS))];
      text += u"(";
      List(text, depth + 1);
      text += u")";
    }
  }

  std::mt19937_64 random_;
};

// Values no text writes, at which the optimistic runs flag: infinities, NaN, signed
// zeros, the ends of the range, numbers next to multiples of pi/2, random bit patterns.
std::vector<std::array<double, 3>> HostilePoints() {
  std::vector<double> values{INFINITY, -INFINITY, NAN,   0.0,   -0.0,  1e308, -1e308,
                             1e-308,   5e-324,    -1e-320, 10,  1.25, 2.5,   -0.75};
  for (int k = -4; k <= 4; ++k) {
    const double near = k * 1.5707963267948966;
    values.insert(values.end(), {near, std::nextafter(near, INFINITY), std::nextafter(near, -INFINITY)});
  }
  std::mt19937_64 bits(11);
  for (int i = 0; i < 12; ++i) values.push_back(std::bit_cast<double>(bits()));
  std::vector<std::array<double, 3>> points;
  for (std::size_t i = 0; i < values.size(); ++i) {
    points.push_back({values[i], values[(i * 5 + 1) % values.size()],
                      values[(i * 11 + 2) % values.size()]});
  }
  return points;
}

// With x = 10 the exact path answers "Error" for each: a run that checked only its value
// would answer 0, -1, 1 and 5.
TEST(PreparedExpression, AValueThatIsNotFiniteIsNeverLost) {
  Lockstep lockstep(5);
  lockstep.Define(u"x=10");
  for (const char16_t* text : {u"1/(x*1e308)", u"(x*1e308)>1", u"(x*1e308,1)", u"a=x*1e308,5"}) {
    EXPECT_EQ(lockstep.OneShot(text), u"Error");
    EXPECT_TRUE(lockstep.CompareAt(text, {{10, 0, 0}, {10, 0, 0}, {1e-3, 0, 0}, {10, 0, 0}}));
  }
}

// The corpus, stores and "rnd" over hostile values of x, y and z: every run
// the optimistic path flags is evaluated exactly, the generator and the variables as if
// it had not been tried.
TEST(PreparedExpression, EqualsTheOneShotOverHostileValues) {
  const std::vector<std::array<double, 3>> points = HostilePoints();
  Lockstep lockstep(9);
  for (const std::string& line : ReadLines(VANDRELCALC_BENCH_DATA "/vars.txt")) {
    lockstep.Define(U16(line));
  }
  const std::vector<std::string> corpus = ReadLines(VANDRELCALC_BENCH_DATA "/corpus.txt");
  const std::size_t count = testing::CasesToRun(corpus.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (corpus[i].find_first_of("xyz") == std::string::npos) continue;
    if (!lockstep.CompareAt(U16(corpus[i]), points)) return;
  }
  for (const char16_t* text :
       {u"a=x*2, b=a+y, a/z", u"a=a+1, x/a", u"rnd(1)+1/x", u"rnd(1)*y, rnd(0)/z", u"x=x+y, x>z",
        u"sum(x,y,z)+mean(x,z)", u"tan(x)+sec(y)", u"x^y", u"(x, y/z, z)", u"x\\y + (x and z)"}) {
    if (!lockstep.CompareAt(text, points)) return;
  }
}

TEST(PreparedExpression, EqualsTheOneShotOverGeneratedFormulas) {
  FormulaGenerator formulas(2);
  Lockstep lockstep(3);
  const std::size_t count = testing::CasesToRun(60000);
  for (std::size_t i = 0; i < count; ++i) {
    // The intervals 997 and 5 share no factor, so most clears are not followed at once by new
    // values: at i = 997 the first evaluation meets x, y and z undefined, while at i = 0 both
    // steps run.
    if (i % 997 == 0) lockstep.Clear();  // variables are created on sight again
    if (i % 5 == 0) lockstep.SetRandomValues();
    if (!lockstep.Compare(formulas.Next(), 2)) return;
  }
}

// Loosely typed texts reach every error path of the entry, the rewriting and the grammar;
// the prepared form hands most of them to the grammar, with the same outcome.
TEST(PreparedExpression, EqualsTheOneShotOverLooselyTypedTexts) {
  testing::TextGenerator texts(4);
  Lockstep lockstep(5);
  const std::size_t count = testing::CasesToRun(40000);
  for (std::size_t i = 0; i < count; ++i) {
    // No values are set after a clear, so the first evaluation of the next text starts without
    // variables; the second round of Compare then sets x, y and z.
    if (i % 1009 == 0) lockstep.Clear();
    if (!lockstep.Compare(texts.Next(), 2)) return;
  }
}

// A prepared text reads its variables where they stand: after ClearVarList gives them
// other slots, and in another instance's table once copied for it.
TEST(PreparedExpression, ReadsItsVariablesInTheirSlotsAfterAClearAndACopy) {
  struct Case {
    const char16_t* text;
    double (*value)(double x, double y);
  };
  const Case cases[] = {
      {u"x-y/x", [](double x, double y) { return x - y / x; }},
      {u"y*(x+y)", [](double x, double y) { return y * (x + y); }},
      {u"sin(x)*y+x^2", [](double x, double y) { return std::sin(x) * y + std::pow(x, 2); }},
  };
  for (const Case& c : cases) {
    const std::string text = Utf16ToUtf8(c.text);
    Evaluator calc;
    calc.SetVariable("x", 2);
    calc.SetVariable("y", 3);
    PreparedExpression expression = calc.Prepare(c.text);
    EXPECT_EQ(expression.EvaluateNumber(), c.value(2, 3)) << text;
    calc.ClearVarList();
    calc.SetVariable("w", 100);
    calc.SetVariable("y", 5);
    calc.SetVariable("x", 7);
    EXPECT_EQ(expression.EvaluateNumber(), c.value(7, 5)) << text;
    EXPECT_EQ(calc.VarsList(), u"w\t=\t100\r\ny\t=\t5\r\nx\t=\t7\r\n") << text;

    Evaluator copy = calc.Clone();
    copy.SetVariable("x", 1.5);
    PreparedExpression copied = expression.CopyFor(copy);
    EXPECT_EQ(copied.EvaluateNumber(), c.value(1.5, 5)) << text;
    EXPECT_EQ(expression.EvaluateNumber(), c.value(7, 5)) << text;
  }
}

// A prepared run leaves ArgList as the one-shot does, though it fills it only when it is
// read: by a list function without a group of its own, in the next text.
TEST(PreparedExpression, LeavesTheListThatAFunctionWithoutAGroupReads) {
  for (const char16_t* text : {u"x*2", u"sin(x)+y/4", u"(x, y, 2)", u"7", u"max(x, y)"}) {
    Evaluator one_shot;
    Evaluator prepared;
    for (Evaluator* calc : {&one_shot, &prepared}) {
      calc->SetVariable("x", 3);
      calc->SetVariable("y", 0.5);
    }
    std::u16string exp{text};
    one_shot.GetExpressionValue(exp);
    PreparedExpression expression = prepared.Prepare(text);
    expression.EvaluateNumber();
    // A syntax error, and the function still applied: b holds the list's sum.
    for (const char16_t* reader : {u"b=sum", u"b=mean*2"}) {
      std::u16string a{reader};
      std::u16string b{reader};
      EXPECT_EQ(prepared.GetExpressionValue(b), one_shot.GetExpressionValue(a));
      EXPECT_EQ(prepared.GetVariableValue("b"), one_shot.GetVariableValue("b"))
          << Utf16ToUtf8(text) << " then " << Utf16ToUtf8(reader);
    }
  }
}

TEST(PreparedExpression, SpecialTextsBehaveAsTheOneShot) {
  Lockstep lockstep(6);
  const char16_t* texts[] = {
      u"",
      u"   ",
      u"'note",
      u"  ' note",
      u"1+1 ' and a comment",
      u"\t\r\n",
      u"(",
      u"1)(2",
      u"a b",
      u"pi = 3",
      u"2x",
      u"1e2.5",
      u"2ex+1",
      u"x = y = 1",
      u"sin 1",
      u"1,",
      u"((1)",
      u"1e99999",
      u"999999999999999999999999999999999999999999999999999999999999999999999999"
      u"999999999999999999999999999999999999999999999999999999999999999999999999999999999"
      u"999999999999999999999999999999999999999999999999999999999999999999999999999999999"
      u"999999999999999999999999999999999999999999999999999999999999999999999",
      u"１＋２",
      u"SIN(PI)",
      u"x\t1+2",
      u"q\t",
      u"rnd(1)",
      u"rnd(-1)+rnd(0)",
      u"sum(1,2,3)",
      u"x = 10^300*10^300",
      u"z = x-x",
      u"z",
      u"z+1"};
  for (const char16_t* text : texts) {
    if (!lockstep.Compare(text, 3)) return;
  }
  // Beyond the nesting bound and the length bound.
  std::u16string deep(501, u'(');
  deep += u"1";
  deep.append(501, u')');
  EXPECT_TRUE(lockstep.Compare(deep, 2));
  std::u16string ones = u"1";
  while (ones.size() <= MAX_TEXT_LENGTH) ones += u"+1";
  EXPECT_TRUE(lockstep.Compare(ones, 2));
}

// What every run of a text throws is known at once: the same CallFailed. A text long only
// in spaces or in its comment is within the bound.
TEST(PreparedExpression, TellsWhetherEveryRunFails) {
  Evaluator calc;
  calc.SetErrorShowEnabled(false);
  std::string ones = "1";
  while (ones.size() < MAX_TEXT_LENGTH - 1) ones += "+1";  // 32,767 characters: fits
  const std::string spaced = ones + std::string(40000, ' ') + "' and a long comment";
  const std::string over = ones + "+1";
  for (const std::string& text : {ones, spaced, std::string{"1/0"}}) {
    EXPECT_NO_THROW(calc.Prepare(text).ThrowIfEveryRunFails()) << text.size();
  }
  PreparedExpression refused = calc.Prepare(over);
  std::string what_a_run_throws;
  try {
    refused.Evaluate();
  } catch (const CallFailed& failure) {
    what_a_run_throws = failure.what();
  }
  try {
    refused.ThrowIfEveryRunFails();
    ADD_FAILURE() << "a text over the bound was not refused";
  } catch (const CallFailed& failure) {
    EXPECT_TRUE(failure.is_overflow());
    EXPECT_EQ(failure.what(), what_a_run_throws);
  }
  // Once the instance has ended, nothing is known of the text.
  std::optional<PreparedExpression> orphan;
  {
    Evaluator ended;
    orphan.emplace(ended.Prepare("1"));
  }
  EXPECT_THROW(orphan->ThrowIfEveryRunFails(), CallFailed);
}

TEST(PreparedExpression, OutlivesItsInstanceAndFollowsItsMoves) {
  // Declared outside the block so that the expression is still there once both evaluators are
  // destroyed.
  std::optional<PreparedExpression> kept;
  {
    Evaluator calc;
    calc.SetVariable("x", 2);
    kept.emplace(calc.Prepare("x*3"));
    EXPECT_EQ(kept->EvaluateUtf8(), "6");
    Evaluator moved = std::move(calc);
    moved.SetVariable("x", 5);
    EXPECT_EQ(kept->EvaluateNumber(), 15.0);  // still the same instance
  }
  try {
    kept->Evaluate();
    ADD_FAILURE() << "an evaluation after the instance ended did not fail";
  } catch (const CallFailed& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::InvalidArgument);
  }
  // The text stays readable without an instance; only evaluating needs one.
  EXPECT_EQ(kept->Exp(), u"x*3");
}

TEST(PreparedExpression, CallsFromTheErrorBoxAreRefused) {
  class Reentrant final : public ErrorDisplay {
   public:
    void ShowError(std::u16string_view, std::u16string_view) override {
      for (const auto& call : calls) {
        try {
          call();
          outcomes.push_back("done");
        } catch (const CallFailed& failure) {
          outcomes.push_back(failure.kind() == FailureKind::InvalidArgument ? "invalid" : "?");
        }
      }
    }
    std::vector<std::function<void()>> calls;
    std::vector<std::string> outcomes;
  };
  Evaluator calc;
  Reentrant display;
  calc.SetErrorDisplay(&display);
  PreparedExpression failing = calc.Prepare("1/0");
  PreparedExpression other = calc.Prepare("2");
  double result = 0;
  display.calls = {
      [&] { calc.SetVariable("x", 1); },
      [&] { other.Evaluate(); },
      [&] { other.EvaluateNumber(); },
      [&] {
        other.EvaluateMany("x", std::span<const double>{&result, 1}, std::span<double>{&result, 1});
      },
      [&] { (void)calc.VariableNumber("x"); },
      [&] { (void)calc.Prepare("3"); }};
  EXPECT_EQ(failing.EvaluateUtf8(), "Error");
  EXPECT_EQ(display.outcomes,
            (std::vector<std::string>{"invalid", "invalid", "invalid", "invalid", "done", "done"}));
  EXPECT_FALSE(calc.VariableNumber("x").has_value());
}

TEST(PreparedExpression, ManyPointsAreSetVariableAndEvaluateNumberEach) {
  Evaluator bulk;
  Evaluator single;
  RecordingDisplay bulk_boxes;
  RecordingDisplay single_boxes;
  bulk.SetErrorDisplay(&bulk_boxes);
  single.SetErrorDisplay(&single_boxes);
  const std::vector<double> values = {1, 0, -2, 0.5, 1e300};
  std::vector<double> results(values.size());
  // One flag for each entry of values; the two sizes must change together.
  bool errors[5] = {};
  PreparedExpression formula = bulk.Prepare("1/x + sqr(x)");
  // The variable is named in the other case on purpose of the check below: X here sets the x that
  // the formula reads.
  formula.EvaluateMany("X", values, results, errors);
  PreparedExpression reference = single.Prepare("1/x + sqr(x)");
  for (std::size_t i = 0; i < values.size(); ++i) {
    single.SetVariable("x", values[i]);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(results[i]),
              std::bit_cast<std::uint64_t>(reference.EvaluateNumber()))
        << i;
    // Has to follow the evaluation above, as ErrorCaptured then tells about this very point.
    EXPECT_EQ(errors[i], single.ErrorCaptured()) << i;
  }
  EXPECT_EQ(bulk_boxes.boxes.size(), 2u);  // 1/0 and sqr(-2)
  EXPECT_EQ(bulk_boxes.boxes.size(), single_boxes.boxes.size());
  // The variable keeps the value of the last point, as it would after a loop of SetVariable calls.
  EXPECT_EQ(bulk.VariableNumber("x"), 1e300);
  // A refused name fails before the first point.
  try {
    formula.EvaluateMany("pi", values, results);
    ADD_FAILURE() << "a refused name did not fail";
  } catch (const CallFailed& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::InvalidArgument);
  }
  EXPECT_EQ(bulk.VariableNumber("x"), 1e300);
}

}  // namespace
}  // namespace vandrelcalc

// A host's own functions and constants, through every path a built-in function takes.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors.hpp"
#include "base/host_words.hpp"
#include "support/test_support.hpp"

namespace vandrelcalc {
namespace {

using testing::RecordingDisplay;

// clamp(x, lo, hi), with lo > hi a domain error; tax(x) of one item; boom(...) throws.
void DefineWords(Evaluator& calc, std::vector<std::vector<double>>* calls = nullptr) {
  calc.DefineFunction("clamp", 3, 3, [](std::span<const double> a) {
    if (a[1] > a[2]) return HostResult::Domain();
    return HostResult::Of(std::fmin(std::fmax(a[0], a[1]), a[2]));
  });
  calc.DefineFunction("tax", 1, 1, [calls](std::span<const double> a) {
    if (calls != nullptr) calls->emplace_back(a.begin(), a.end());
    return HostResult::Of(a[0] * 0.2);
  });
  calc.DefineFunction("big", 0, 10,
                      [](std::span<const double>) { return HostResult::Overflowed(); });
  calc.DefineFunction("boom", 1, 1, [](std::span<const double>) -> HostResult {
    throw std::runtime_error("boom");
  });
  calc.DefineConstant("rate", 0.1);
}

struct Row {
  const char* text;
  const char* result;
  int error;
};

TEST(HostWords, FunctionsAndConstantsReadAsBuiltInsDo) {
  const Row rows[] = {
      {"clamp(5, 0, 3)", "3", -1},
      {"CLAMP(-1,0,3)", "0", -1},
      {"ｃｌａｍｐ（２，０，３）", "2", -1},
      {"clamp (1,0,3)", "1", -1},
      {"2*tax(100)+1", "41", -1},
      {"tax(tax(100))", "4", -1},
      {"((((tax(10)))))", "2", -1},
      {"clamp(1,3,0)", "Error", ERR_BAD_ARGUMENT},  // the host's domain error
      {"clamp(1,2)", "Error", ERR_BAD_ARGUMENT},    // outside its count
      {"tax(1,2)", "Error", ERR_BAD_ARGUMENT},
      {"big(1)", "Error", ERR_OVERFLOW},
      {"boom(1)", "Error", ERR_UNKNOWN},
      {"tax 5", "Error", ERR_BAD_NAME},    // a function name needs its group
      {"tax", "Error", ERR_UNKNOWN},       // as "sin" alone: no list yet to read
      {"(1)tax(2)", "Error", ERR_SYNTAX},  // after ")", as a built-in
      {"x(2)", "Error", ERR_SYNTAX},       // no host word: an operand before "("
      {"rate*10", "1", -1},
      {"RATE", "0.1", -1},
      {"rate = 2", "Error", ERR_CONST_ASSIGN},
      {"rate(2)", "Error", ERR_SYNTAX},
      {"sum(rate, tax(10))", "2.1", -1},
  };
  for (const Row& row : rows) {
    Evaluator calc;
    DefineWords(calc);
    EXPECT_EQ(calc.Evaluate(row.text), row.result) << row.text;
    EXPECT_EQ(calc.ErrorNumber(), row.error) << row.text;
  }
}

TEST(HostWords, ArgumentsComeAsDoublesAndConstantsExactly) {
  Evaluator calc;
  std::vector<std::vector<double>> calls;
  DefineWords(calc, &calls);
  calc.SetVariable("x", 1.0 / 3);
  calc.Evaluate("tax(x)");
  ASSERT_EQ(calls.size(), 1u);
  // Compared as doubles, so an argument passed on through its 15-digit text would fail here.
  EXPECT_EQ(calls[0], std::vector<double>{1.0 / 3});  // not 0.333333333333333
  calc.DefineConstant("third", 1.0 / 3);
  calc.Evaluate("third*3");
  EXPECT_EQ(calc.RawResult(), (1.0 / 3) * 3);
  // Constants are no variables: not listed, not created, not cleared.
  calc.Evaluate("third + rate");
  EXPECT_EQ(calc.VarsListUtf8(), "x\t=\t0.333333333333333\r\n");
  calc.ClearVarList();
  EXPECT_EQ(calc.Evaluate("rate"), "0.1");
}

TEST(HostWords, NamesAreRefusedWhereTheyWouldChangeTheLanguage) {
  Evaluator calc;
  // Makes v an existing variable, which is the reason it is refused in the loop below; the other
  // names there are built-in words or not valid names.
  calc.Evaluate("v = 1");
  const auto fn = [](std::span<const double>) { return HostResult::Of(0); };
  for (const char* name : {"sin", "sqrt", "pi", "e", "and", "v", "2x", "a b", "", "x2e5"}) {
    EXPECT_THROW(calc.DefineFunction(name, 1, 1, fn), CallFailed) << name;
    EXPECT_THROW(calc.DefineConstant(name, 1), CallFailed) << name;
  }
  // "ok" is an acceptable name, so these two calls fail for their other arguments: a least count
  // above the greatest, and an empty function. The empty name list afterwards shows that no failed
  // call left a definition behind.
  EXPECT_THROW(calc.DefineFunction("ok", 2, 1, fn), CallFailed);
  EXPECT_THROW(calc.DefineFunction("ok", 1, 1, HostFunction{}), CallFailed);
  EXPECT_TRUE(calc.HostFunctionNames().empty());
  calc.DefineFunction(" F ", 1, 1, fn);
  calc.DefineConstant("c", 2);
  EXPECT_EQ(calc.HostFunctionNames(), std::vector<std::string>{"f"});
  EXPECT_EQ(calc.HostConstantNames(), std::vector<std::string>{"c"});
  // The exclusion works both ways: a name held by a host word cannot become a variable, in either
  // case of letters.
  EXPECT_THROW(calc.SetVariable("f", 1), CallFailed);
  EXPECT_THROW(calc.SetVariable("C", 1), CallFailed);
  // Defining again replaces, of either kind; undefining gives the name back.
  calc.DefineConstant("f", 5);
  EXPECT_EQ(calc.Evaluate("f+1"), "6");
  // Defining the constant f has already removed the function f, so there is nothing left to
  // undefine under that kind and the call returns false.
  EXPECT_FALSE(calc.UndefineFunction("f"));
  EXPECT_TRUE(calc.UndefineConstant("f"));
  calc.SetVariable("f", 1);
  EXPECT_EQ(calc.Evaluate("f+1"), "2");
}

// now() of no argument, opt of 0 to 2 (100 + 10 per item + their sum), one of exactly one,
// bad() of none that fails; each call's items are kept.
void DefineNoArgumentWords(Evaluator& calc, std::vector<std::vector<double>>& calls) {
  calc.DefineFunction("now", 0, 0, [&calls](std::span<const double> a) {
    calls.emplace_back(a.begin(), a.end());
    return HostResult::Of(7);
  });
  calc.DefineFunction("opt", 0, 2, [&calls](std::span<const double> a) {
    calls.emplace_back(a.begin(), a.end());
    double value = 100 + 10 * static_cast<double>(a.size());
    for (const double item : a) value += item;
    return HostResult::Of(value);
  });
  calc.DefineFunction("one", 1, 1, [](std::span<const double> a) { return HostResult::Of(a[0]); });
  calc.DefineFunction("bad", 0, 0, [](std::span<const double>) { return HostResult::Domain(); });
}

struct CallRow {
  const char* text;
  const char* result;
  int error;
  std::size_t start;  // of the first error
  std::vector<std::vector<double>> calls;
};

TEST(HostWords, AFunctionOfNoArgumentIsCalledWithAnEmptyGroup) {
  const CallRow rows[] = {
      {"now()", "7", -1, 0, {{}}},
      {"2*now()+1", "15", -1, 0, {{}}},
      {"-now( )", "-7", -1, 0, {{}}},
      {"((now()))", "7", -1, 0, {{}}},
      {"ＮＯＷ（）", "7", -1, 0, {{}}},
      {"opt()", "100", -1, 0, {{}}},
      {"opt() + opt(1) + opt(1, 2)", "334", -1, 0, {{}, {1}, {1, 2}}},
      {"sum(now(), opt())", "107", -1, 0, {{}, {}}},
      {"x = now(), x*now()", "49", -1, 0, {{}, {}}},
      {"opt(now())", "117", -1, 0, {{}, {7}}},
      {"now(1)", "Error", ERR_BAD_ARGUMENT, 0, {}},
      {"bad()", "Error", ERR_BAD_ARGUMENT, 0, {}},
      {"now()(1)", "Error", ERR_SYNTAX, 4, {}},
      // Where no argument is no list of the function's, "()" is refused as it always was.
      {"one()", "Error", ERR_SYNTAX, 4, {}},
      {"sin()", "Error", ERR_SYNTAX, 4, {}},
      {"()", "Error", ERR_SYNTAX, 1, {}},
      {"1 + ()", "Error", ERR_SYNTAX, 5, {}},
  };
  for (const CallRow& row : rows) {
    Evaluator calc;
    std::vector<std::vector<double>> calls;
    DefineNoArgumentWords(calc, calls);
    EXPECT_EQ(calc.Evaluate(row.text), row.result) << row.text;
    EXPECT_EQ(calc.ErrorNumber(), row.error) << row.text;
    if (row.error >= 0) {
      EXPECT_EQ(calc.LastDiagnostic().first().start, row.start) << row.text;
    } else {
      EXPECT_EQ(calls, row.calls) << row.text;
    }
    // A prepared run reads or runs the same text: the grammar's first, then the program's.
    PreparedExpression prepared = calc.Prepare(row.text);
    for (int run = 0; run < 2; ++run) {
      calls.clear();
      EXPECT_EQ(prepared.EvaluateUtf8(), row.result) << row.text;
      EXPECT_EQ(calc.ErrorNumber(), row.error) << row.text;
      if (row.error < 0) {
        EXPECT_EQ(calls, row.calls) << row.text;
      }
      const double raw = calc.RawResult();
      EXPECT_EQ(calc.Evaluate(row.text), row.result) << row.text;
      EXPECT_TRUE(raw == calc.RawResult() || (std::isnan(raw) && std::isnan(calc.RawResult())))
          << row.text;
    }
  }
}

TEST(HostWords, ABulkEvaluationCallsAFunctionOfNoArgumentAtEveryPoint) {
  Evaluator calc;
  std::vector<std::vector<double>> calls;
  DefineNoArgumentWords(calc, calls);
  const double xs[] = {1, 2, 3};
  double ys[3] = {};
  calc.Prepare("opt(x) + now()").EvaluateMany("x", xs, ys);
  EXPECT_EQ(ys[0], 118);
  EXPECT_EQ(ys[2], 120);
  EXPECT_EQ(calls.size(), 6u);
}

TEST(HostWords, AnInstanceThatDefinesNothingIsUnchanged) {
  Evaluator plain;
  Evaluator emptied;
  emptied.DefineConstant("gone", 1);
  // The comparison needs an instance that once held a word, not one that never did: text and error
  // number must both match the plain instance, also for the name that was withdrawn.
  emptied.UndefineConstant("gone");
  for (const char* text : {"gone", "gone(1)", "tax(2)", "1+2"}) {
    EXPECT_EQ(plain.Evaluate(text), emptied.Evaluate(text)) << text;
    EXPECT_EQ(plain.ErrorNumber(), emptied.ErrorNumber()) << text;
  }
}

TEST(HostWords, PreparedExpressionsFollowTheDefinitions) {
  Evaluator calc;
  calc.DefineConstant("rate", 0.1);
  PreparedExpression cost = calc.Prepare("rate*100");
  PreparedExpression taxed = calc.Prepare("tax(100)");
  EXPECT_EQ(cost.EvaluateUtf8(), "10");
  EXPECT_EQ(taxed.EvaluateUtf8(), "Error");  // tax is no function yet: x(...) is refused
  calc.DefineConstant("rate", 0.2);
  calc.DefineFunction("tax", 1, 1,
                      [](std::span<const double> a) { return HostResult::Of(a[0] / 4); });
  EXPECT_EQ(cost.EvaluateUtf8(), "20");
  EXPECT_EQ(taxed.EvaluateNumber(), 25.0);
  calc.UndefineConstant("rate");
  EXPECT_EQ(cost.EvaluateUtf8(), "0");  // a variable again, created on sight
  EXPECT_EQ(calc.VarsListUtf8(), "rate\t=\t0\r\n");
  // A prepared call and the one-shot call do the same.
  const double xs[] = {4, 8};
  double ys[] = {0, 0};
  PreparedExpression per_x = calc.Prepare("tax(x)+1");
  per_x.EvaluateMany("x", xs, ys);
  EXPECT_EQ(ys[0], 2.0);
  EXPECT_EQ(ys[1], 3.0);
}

TEST(HostWords, DefinitionsAreRefusedDuringAnEvaluation) {
  class Defining final : public ErrorDisplay {
   public:
    explicit Defining(Evaluator& calc) : calc_(calc) {}
    void ShowError(std::u16string_view, std::u16string_view) override {
      try {
        calc_.DefineConstant("late", 1);
      } catch (const CallFailed&) {
        refused = true;
      }
      try {
        calc_.SetConstantValue("changing", 1);
      } catch (const CallFailed&) {
        value_refused = true;
      }
    }
    bool refused = false;
    bool value_refused = false;

   private:
    Evaluator& calc_;
  };
  Evaluator calc;
  Defining display(calc);
  calc.SetErrorDisplay(&display);
  calc.DefineChangingConstant("changing", 0);
  calc.Evaluate("1/0");
  EXPECT_TRUE(display.refused);
  EXPECT_TRUE(display.value_refused);
  EXPECT_EQ(calc.HostConstantNames(), std::vector<std::string>{"changing"});
  EXPECT_EQ(calc.Evaluate("changing"), "0");
}

// A function returning `value` that holds `held`: the function is released when nothing
// else holds it.
HostFunction Holding(std::shared_ptr<int> held, double value) {
  return [held = std::move(held), value](std::span<const double>) { return HostResult::Of(value); };
}

TEST(HostWords, AReplacedOrRemovedFunctionIsReleased) {
  const std::pair<const char*, std::function<void(Evaluator&)>> changes[] = {
      {"defined again",
       [](Evaluator& calc) { calc.DefineFunction("f", 1, 1, Holding(nullptr, 9)); }},
      {"a constant of its name", [](Evaluator& calc) { calc.DefineConstant("f", 9); }},
      {"undefined", [](Evaluator& calc) { EXPECT_TRUE(calc.UndefineFunction("f")); }},
  };
  for (const auto& [change, apply] : changes) {
    SCOPED_TRACE(change);
    Evaluator calc;
    auto held = std::make_shared<int>();
    const std::weak_ptr<int> watched = held;
    calc.DefineFunction("f", 1, 1, Holding(std::move(held), 1));
    calc.DefineFunction("g", 1, 1, Holding(nullptr, 2));
    EXPECT_EQ(calc.Evaluate("f(0)+g(0)"), "3");
    EXPECT_FALSE(watched.expired());
    apply(calc);
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(calc.Evaluate("g(0)"), "2");  // the other function is untouched
  }
  // A constant defined over a constant, or a failed undefinition, releases nothing.
  Evaluator calc;
  auto held = std::make_shared<int>();
  const std::weak_ptr<int> watched = held;
  calc.DefineFunction("f", 1, 1, Holding(std::move(held), 1));
  calc.DefineConstant("c", 1);
  calc.DefineConstant("c", 2);
  EXPECT_FALSE(calc.UndefineConstant("f"));
  EXPECT_FALSE(watched.expired());
}

// The callable is dropped once the change is complete: code it runs then sees the new words.
TEST(HostWords, AReleasedFunctionSeesTheChangeDone) {
  struct Witness {
    Evaluator* calc;
    std::vector<std::string>* names;
    ~Witness() { *names = calc->HostFunctionNames(); }
  };
  Evaluator calc;
  std::vector<std::string> names_seen;
  auto witness = std::make_shared<Witness>(Witness{&calc, &names_seen});
  calc.DefineFunction("f", 1, 1, [witness](std::span<const double>) { return HostResult::Of(1); });
  calc.DefineFunction("g", 1, 1, Holding(nullptr, 2));
  witness.reset();
  calc.UndefineFunction("f");
  EXPECT_EQ(names_seen, std::vector<std::string>{"g"});
}

TEST(HostWords, TheTableHoldsTheDefinedFunctionsOnly) {
  HostWords words;
  const auto define = [&](const char16_t* name, double value) {
    words.DefineFunction(name, {1, 1, Holding(nullptr, value)});
  };
  const auto value_of = [&](const char16_t* name) {
    const HostWords::Word* word = words.Find(name);
    if (word == nullptr || !word->is_function) return -1.0;
    const double argument = 0;
    return words.FunctionAt(word->function).call({&argument, 1}).value;
  };
  for (int i = 0; i < 1000; ++i) define(u"f", i);
  EXPECT_EQ(words.FunctionCount(), 1u);
  EXPECT_EQ(value_of(u"f"), 999);
  define(u"g", 2);
  define(u"h", 3);
  words.DefineConstant(u"g", 20);
  EXPECT_EQ(words.FunctionCount(), 2u);
  define(u"g", 4);
  EXPECT_TRUE(words.Undefine(u"f", true));  // the first slot: another function moves in
  EXPECT_EQ(words.FunctionCount(), 2u);
  EXPECT_EQ(value_of(u"g"), 4);
  EXPECT_EQ(value_of(u"h"), 3);
  EXPECT_TRUE(words.Undefine(u"h", true));
  EXPECT_TRUE(words.Undefine(u"g", true));
  EXPECT_EQ(words.FunctionCount(), 0u);
}

// A prepared expression keeps the indices of its functions; they move when a function is
// removed, and the expression follows.
TEST(HostWords, PreparedCallsFollowTheFunctionsThatMove) {
  Evaluator calc;
  calc.DefineFunction("f", 1, 1, Holding(nullptr, 1));
  calc.DefineFunction("g", 1, 1, Holding(nullptr, 2));
  calc.DefineFunction("h", 1, 1, Holding(nullptr, 3));
  PreparedExpression prepared = calc.Prepare("g(0)*10+h(0)");
  EXPECT_EQ(prepared.EvaluateNumber(), 23.0);
  calc.UndefineFunction("f");
  EXPECT_EQ(prepared.EvaluateNumber(), 23.0);
  calc.DefineFunction("f", 1, 1, Holding(nullptr, 5));  // into the slot h had
  calc.DefineFunction("g", 1, 1, Holding(nullptr, 4));
  EXPECT_EQ(prepared.EvaluateNumber(), 43.0);
  EXPECT_EQ(calc.Evaluate("f(0)+h(0)"), "8");
}

// A changing constant is read when an evaluation runs: a new value reaches prepared
// expressions without their being worked out again (their Exp stays the same text, where
// working out again makes a new one, as a fixed constant's redefinition shows).
TEST(HostWords, AChangingConstantIsReadAtEveryRunWithoutPreparingAgain) {
  Evaluator calc;
  calc.DefineChangingConstant("last", 0);
  calc.DefineChangingConstant("other", 5);
  PreparedExpression scaled = calc.Prepare("last*2 + 2*3");  // 2*3 is computed ahead, last not
  PreparedExpression both = calc.Prepare("max(last, other, 1)");
  EXPECT_EQ(scaled.EvaluateNumber(), 6.0);
  const char16_t* const exp_before = scaled.Exp().data();
  for (const double value : {1.5, -4.0, 1e300}) {
    ASSERT_TRUE(calc.SetConstantValue("last", value));
    EXPECT_EQ(scaled.EvaluateNumber(), value * 2 + 6);
    EXPECT_EQ(calc.Evaluate("last"), calc.Prepare("last").EvaluateUtf8());
  }
  EXPECT_EQ(scaled.Exp().data(), exp_before);
  EXPECT_EQ(scaled.EvaluateUtf8(), "2E+300");
  ASSERT_TRUE(calc.SetConstantValue(" LAST ", 7));  // read as an expression reads names
  EXPECT_EQ(both.EvaluateNumber(), 7.0);

  calc.DefineConstant("fixed", 1);
  EXPECT_EQ(scaled.EvaluateNumber(), 20.0);
  EXPECT_NE(scaled.Exp().data(), exp_before);  // a definition works the text out again

  // Removing the first moves the other into its slot; the prepared text follows.
  EXPECT_TRUE(calc.UndefineConstant("last"));
  EXPECT_TRUE(calc.SetConstantValue("other", 9));
  EXPECT_EQ(both.EvaluateNumber(), 9.0);  // last is a variable again, created as 0
  calc.ClearVarList();
  calc.DefineChangingConstant("last", 12);
  calc.DefineConstant("other", 3);  // fixed now: its value no longer changes
  EXPECT_EQ(both.EvaluateNumber(), 12.0);
  EXPECT_FALSE(calc.SetConstantValue("other", 100));
  EXPECT_FALSE(calc.SetConstantValue("nothing", 1));
  EXPECT_EQ(both.EvaluateNumber(), 12.0);
}

TEST(HostWords, AChangingConstantIsAConstant) {
  Evaluator calc;
  calc.DefineChangingConstant("last", 4);
  EXPECT_EQ(calc.Evaluate("last = 1"), "Error");
  EXPECT_EQ(calc.ErrorNumber(), ERR_CONST_ASSIGN);
  EXPECT_EQ(calc.Evaluate("x = last + 1"), "5");
  EXPECT_EQ(calc.VarsListUtf8(), "x\t=\t5\r\n");
  EXPECT_EQ(calc.HostConstantNames(), std::vector<std::string>{"last"});
  EXPECT_THROW(calc.SetVariable("last", 1), CallFailed);
  EXPECT_THROW(calc.DefineChangingConstant("x", 0), CallFailed);  // a variable of the instance
  calc.ClearVarList();
  EXPECT_EQ(calc.Evaluate("last"), "4");
}

TEST(HostWords, ANewValueKeepsTheGeneration) {
  HostWords words;
  words.DefineConstant(u"a", 1, true);
  words.DefineConstant(u"b", 2, true);
  const std::uint64_t generation = words.Generation();
  EXPECT_TRUE(words.SetChangingValue(u"b", 20));
  EXPECT_EQ(words.Generation(), generation);
  EXPECT_EQ(words.ValueOf(*words.Find(u"b")), 20);
  EXPECT_TRUE(words.Undefine(u"a", false));
  EXPECT_EQ(words.ValueOf(*words.Find(u"b")), 20);
  words.DefineConstant(u"b", 3);
  EXPECT_FALSE(words.SetChangingValue(u"b", 4));
  EXPECT_EQ(words.ValueOf(*words.Find(u"b")), 3);
}

}  // namespace
}  // namespace vandrelcalc

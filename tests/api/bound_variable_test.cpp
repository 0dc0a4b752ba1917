// Bound variables: a Set is SetVariable of the bound name, whatever the instance went
// through (clears, host words, evaluations, its end), and every misuse is a failed call.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.hpp"
#include "vandrelcalc/evaluator.hpp"

namespace vandrelcalc {
namespace {

using testing::Bits;
using testing::FailureOf;
using testing::MessageOf;

constexpr double INF = std::numeric_limits<double>::infinity();

TEST(BoundVariable, SetEqualsSetVariableOnEveryObservable) {
  // The same story on two instances, by name on one and through handles on the other.
  Evaluator by_name, bound;
  for (Evaluator* calc : {&by_name, &bound}) calc->Evaluate("q=7");
  BoundVariable x = bound.Bind(" X ");
  BoundVariable q = bound.Bind("q");
  EXPECT_EQ(x.Name(), "x");
  by_name.SetVariable("x", 0);  // Bind created x with 0, keeping q's 7
  EXPECT_EQ(q.Value(), 7.0);
  EXPECT_EQ(Bits(by_name), Bits(bound));

  const double values[] = {-0.0, std::nan(""), INF, -INF, 1e-320, 2.5};
  for (const double value : values) {
    by_name.SetVariable("x", value);
    x.Set(value);
    by_name.SetVariable("q", -value);
    q.Set(-value);
    EXPECT_EQ(Bits(by_name), Bits(bound));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*x.Value()), std::bit_cast<std::uint64_t>(value));
    // The listing shows a store after the next evaluation, not before.
    EXPECT_EQ(by_name.VarsList(), bound.VarsList());
    EXPECT_EQ(by_name.Evaluate("x*2+q"), bound.Evaluate("x*2+q"));
    EXPECT_EQ(by_name.VarsList(), bound.VarsList());
  }
  EXPECT_EQ(bound.VarsListUtf8(), "q\t=\t-2.5\r\nx\t=\t2.5\r\n");
}

TEST(BoundVariable, AHandleReadsWhatEvaluationsAssign) {
  Evaluator calc;
  BoundVariable n = calc.Bind("n");
  PreparedExpression step = calc.Prepare("n=n*2+1");
  n.Set(1);
  for (int k = 0; k < 3; ++k) step.EvaluateNumber();
  EXPECT_EQ(n.Value(), 15.0);
  n.Set(-1);
  EXPECT_EQ(step.EvaluateNumber(), -1.0);
}

TEST(BoundVariable, BindTakesTheNamesSetVariableTakes) {
  struct Row {
    const char* name;
    bool taken;
  };
  const Row rows[] = {
      {"x", true},     {" Y1 ", true}, {"_a1", true},   {"ｖａｌ", true}, {"2x", false},
      {"２ｘ", false}, {"sin", false}, {"pi", false},   {"x2e5", false},  {"", false},
      {"a b", false},  {"a.b", false}, {"rate", false}, {"twice", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Evaluator reference, calc;
    for (Evaluator* c : {&reference, &calc}) {
      c->DefineConstant("rate", 0.1);
      c->DefineFunction("twice", 1, 1, [](auto a) { return HostResult::Of(2 * a[0]); });
    }
    const auto set_failure = FailureOf([&] { reference.SetVariable(row.name, 0); });
    std::optional<BoundVariable> handle;
    const auto bind_failure = FailureOf([&] { handle = calc.Bind(row.name); });
    EXPECT_EQ(bind_failure, set_failure);
    EXPECT_EQ(!bind_failure, row.taken);
    EXPECT_EQ(Bits(calc), Bits(reference));  // a refused name created nothing
  }
}

TEST(BoundVariable, AfterClearVarListSetCreatesTheVariableAgain) {
  Evaluator calc;
  BoundVariable x = calc.Bind("x");
  x.Set(4);
  calc.Evaluate("a=1");
  calc.ClearVarList();
  EXPECT_EQ(x.Value(), std::nullopt);
  EXPECT_TRUE(x.Valid());
  calc.SetVariable("b", 2);
  x.Set(5);  // as SetVariable("x", 5): created after b
  calc.Evaluate("0");
  EXPECT_EQ(calc.VarsListUtf8(), "b\t=\t2\r\nx\t=\t5\r\n");

  // An evaluation may create it again too; the handle then reads that variable.
  calc.ClearVarList();
  calc.Evaluate("x=9");
  EXPECT_EQ(x.Value(), 9.0);
  x.Set(10);
  EXPECT_EQ(calc.VariableNumber("x"), 10.0);
}

TEST(BoundVariable, AfterClearVarListAHostWordMayHaveTakenTheName) {
  Evaluator calc;
  BoundVariable rate = calc.Bind("rate");
  calc.ClearVarList();
  calc.DefineConstant("rate", 0.25);
  EXPECT_EQ(FailureOf([&] { rate.Set(1); }), FailureKind::InvalidArgument);
  EXPECT_TRUE(calc.Variables().empty());
  EXPECT_EQ(calc.Evaluate("rate*4"), "1");
  EXPECT_TRUE(calc.UndefineConstant("rate"));
  rate.Set(3);
  EXPECT_EQ(calc.VariableNumber("rate"), 3.0);
}

TEST(BoundVariable, DuringAnEvaluationSetAndBindAreRefusedAndValueReads) {
  Evaluator calc;
  BoundVariable x = calc.Bind("x");
  x.Set(6);
  std::optional<FailureKind> set_failure, bind_failure;
  std::string set_message;
  std::optional<double> seen;
  calc.DefineFunction("probe", 1, 1, [&](auto a) {
    set_failure = FailureOf([&] { x.Set(100); });
    set_message = MessageOf([&] { x.Set(100); });
    bind_failure = FailureOf([&] { (void)calc.Bind("y"); });
    seen = x.Value();
    return HostResult::Of(a[0]);
  });
  EXPECT_EQ(calc.Evaluate("x=x+1,probe(x)"), "7");
  EXPECT_EQ(set_failure, FailureKind::InvalidArgument);
  EXPECT_EQ(set_message, "BoundVariable::Set during an evaluation of the same instance");
  EXPECT_EQ(bind_failure, FailureKind::InvalidArgument);
  EXPECT_EQ(seen, 7.0);  // the assignment before the call, as VariableNumber would read it
  EXPECT_EQ(x.Value(), 7.0);
  EXPECT_EQ(calc.VariableNumber("y"), std::nullopt);
}

TEST(BoundVariable, AHandleFollowsItsInstanceAndFailsOnceItEnds) {
  auto calc = std::make_unique<Evaluator>();
  std::vector<BoundVariable> handles;
  for (const char* name : {"a", "b", "c"}) handles.push_back(calc->Bind(name));
  handles.erase(handles.begin() + 1);  // a handle ended in the middle of the instance's list

  Evaluator moved = std::move(*calc);  // the handles belong to the moved state
  handles[0].Set(1.5);
  EXPECT_EQ(moved.VariableNumber("a"), 1.5);

  moved = Evaluator{};  // the instance ends under its handles
  for (BoundVariable& handle : handles) {
    EXPECT_FALSE(handle.Valid());
    EXPECT_EQ(MessageOf([&] { handle.Set(2); }), "the bound variable's instance has ended");
    EXPECT_EQ(FailureOf([&] { (void)handle.Value(); }), FailureKind::InvalidArgument);
    EXPECT_EQ(handle.Name().size(), 1u);
  }
  calc.reset();
}

TEST(BoundVariable, AHandleReleasedFromItsOwnBoxIsRefusedUntilTheEnd) {
  // The instance released from its error box ends when the evaluation returns: until
  // then the handle is refused as ended, after it the same.
  struct Releaser final : ErrorDisplay {
    std::unique_ptr<Evaluator> calc;
    BoundVariable* x = nullptr;
    std::string during;
    void ShowError(std::u16string_view, std::u16string_view) override {
      calc.reset();
      during = MessageOf([&] { (void)x->Value(); });
    }
  } releaser;
  releaser.calc = std::make_unique<Evaluator>();
  BoundVariable x = releaser.calc->Bind("x");
  releaser.x = &x;
  releaser.calc->SetErrorDisplay(&releaser);
  Evaluator* const calc = releaser.calc.get();
  EXPECT_EQ(calc->Evaluate("1/0"), "Error");
  EXPECT_EQ(releaser.during, "the bound variable's instance has ended");
  EXPECT_FALSE(x.Valid());
  EXPECT_EQ(FailureOf([&] { x.Set(1); }), FailureKind::InvalidArgument);
}

TEST(BoundVariable, AHandleBoundToNothingFails) {
  Evaluator calc;
  BoundVariable x = calc.Bind("x");
  BoundVariable taken = std::move(x);
  BoundVariable never_bound;
  for (BoundVariable* handle : {&x, &never_bound}) {
    EXPECT_FALSE(handle->Valid());
    EXPECT_EQ(handle->Name(), "");
    EXPECT_EQ(MessageOf([&] { handle->Set(1); }), "the bound variable is bound to nothing");
    EXPECT_EQ(FailureOf([&] { (void)handle->Value(); }), FailureKind::InvalidArgument);
  }
  taken.Set(3);
  EXPECT_EQ(calc.VariableNumber("x"), 3.0);
}

}  // namespace
}  // namespace vandrelcalc

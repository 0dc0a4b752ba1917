// Fuzz target: a prepared expression against the one-shot evaluation of its text, on twin
// instances with the same host functions and constants.
//
// The input is split into lines at LF. The first line is the text: the prepared instance
// prepares it once, the one-shot instance evaluates it as a text at every run. Each later
// line comes before a run and is done on both instances alike:
//
//   :clear          ClearVarList
//   :words          the constant "k" takes its next value (the prepared text is worked
//                   out again)
//   :show           ErrorShowEnabled toggled
//   anything else   evaluated as a text on both
//
// Every input gets at least FEWEST_RUNS runs, so that the compiled program runs once the
// first evaluation has created the text's variables. The runs take turns at Evaluate,
// EvaluateNumber and EvaluateMany over "x"; everything the host can observe must be the
// same on both instances: the result, Exp, NumericalResult and RawResult to the bit, the
// error state, the diagnostic, the boxes, the listing and every variable's value, and the
// host functions' calls with their arguments, in order.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "invariants.hpp"

namespace vandrelcalc::fuzz {
namespace {

constexpr int FEWEST_RUNS = 4;
// Points of one EvaluateMany run: enough to run the program after its first point.
constexpr std::array<double, 3> POINTS{0.5, -2.0, 1e300};
// The values ":words" gives "k", in turn.
constexpr std::array<double, 3> K_VALUES{0.25, -3.0, 1e-300};

// One call of a host function: which, and the bits of its arguments.
struct Call {
  int function;
  std::vector<std::uint64_t> arguments;
  bool operator==(const Call&) const = default;
};

// Counts the boxes; unlike the display of invariants.hpp it never calls back in, so that
// the two instances run exactly the same calls.
class CountingDisplay final : public ErrorDisplay {
 public:
  void ShowError(std::u16string_view, std::u16string_view text) override {
    ++shown;
    last_text.assign(text);
  }
  int shown = 0;
  std::u16string last_text;
};

// An instance with deterministic host functions that log their calls: one with a fixed
// count, one with a range that reports each kind of failure for some arguments, and a
// constant.
struct Twin {
  Twin() {
    calc.SetErrorDisplay(&display);
    calc.DefineFunction("twice", 1, 1, [this](std::span<const double> a) {
      Log(0, a);
      return HostResult::Of(2 * a[0]);
    });
    calc.DefineFunction("pick", 0, 3, [this](std::span<const double> a) {
      Log(1, a);
      if (a.empty()) return HostResult::Of(7);
      if (a[0] < 0) return HostResult::Domain();
      if (a[0] > 1e200) return HostResult::Overflowed();
      if (a[0] == 13) return HostResult::Failed();
      return HostResult::Of(a.back() - a[0]);
    });
    calc.DefineConstant("k", K_VALUES[0]);
  }
  Twin(const Twin&) = delete;
  Twin& operator=(const Twin&) = delete;

  void Log(int function, std::span<const double> arguments) {
    Call call{function, {}};
    for (const double a : arguments) call.arguments.push_back(std::bit_cast<std::uint64_t>(a));
    calls.push_back(std::move(call));
  }

  Evaluator calc;
  CountingDisplay display;
  std::vector<Call> calls;
};

// Everything a host can observe of one step.
struct Observation {
  std::u16string result;
  std::u16string exp;
  std::uint64_t returned = 0;  // EvaluateNumber's value
  // Each point's NumericalResult and ErrorCaptured, as EvaluateMany writes them.
  std::array<double, POINTS.size()> points{};
  std::array<bool, POINTS.size()> point_errors{};
  std::optional<FailureKind> failed;
  std::uint64_t numerical = 0;
  std::uint64_t raw = 0;
  bool captured = false;
  int number = 0;
  Diagnostic diagnostic;
  int boxes = 0;
  std::u16string box_text;
  std::u16string listing;
  std::vector<std::uint64_t> values;  // of the listed variables, in order
  std::vector<Call> calls;
  bool operator==(const Observation&) const = default;
};

template <typename Step>
Observation Observe(Twin& twin, Step&& step) {
  Observation o;
  const int shown = twin.display.shown;
  twin.calls.clear();
  try {
    step(o);
  } catch (const CallFailed& failure) {
    o.failed = failure.kind();
  }
  o.numerical = std::bit_cast<std::uint64_t>(twin.calc.NumericalResult());
  o.raw = std::bit_cast<std::uint64_t>(twin.calc.RawResult());
  o.captured = twin.calc.ErrorCaptured();
  o.number = twin.calc.ErrorNumber();
  o.diagnostic = twin.calc.LastDiagnostic();
  o.boxes = twin.display.shown - shown;
  if (o.boxes > 0) o.box_text = twin.display.last_text;
  o.listing = twin.calc.VarsList();
  for (const auto& [name, value] : ParseListing(o.listing)) {
    const std::optional<double> number = twin.calc.VariableNumber(name);
    o.values.push_back(number ? std::bit_cast<std::uint64_t>(*number) : 0);
  }
  o.calls = twin.calls;
  return o;
}

bool SamePoints(const std::array<double, POINTS.size()>& a,
                const std::array<double, POINTS.size()>& b) {
  return std::bit_cast<std::array<std::uint64_t, POINTS.size()>>(a) ==
         std::bit_cast<std::array<std::uint64_t, POINTS.size()>>(b);
}

class Lockstep {
 public:
  explicit Lockstep(std::u16string_view text) : text_(text) {
    prepared_.emplace(prepared_twin_.calc.Prepare(text_));
  }

  // One line before a run: both instances alike.
  void Before(std::u16string_view line) {
    if (line == u":clear") {
      Both([](Twin& twin, Observation&) { twin.calc.ClearVarList(); });
    } else if (line == u":words") {
      k_turn_ = (k_turn_ + 1) % K_VALUES.size();
      Both([this](Twin& twin, Observation&) { twin.calc.DefineConstant("k", K_VALUES[k_turn_]); });
    } else if (line == u":show") {
      Both([](Twin& twin, Observation&) {
        twin.calc.SetErrorShowEnabled(!twin.calc.ErrorShowEnabled());
      });
    } else {
      Both([line](Twin& twin, Observation& o) {
        o.exp.assign(line);
        o.result = twin.calc.GetExpressionValue(o.exp);
      });
    }
  }

  // One run of the text: prepared on one instance, one-shot on the other.
  void Run(int run) {
    switch (run % 3) {
      case 0:
        Compare(
            [this](Observation& o) {
              o.exp = text_;
              o.result = one_shot_.calc.GetExpressionValue(o.exp);
            },
            [this](Observation& o) {
              o.result = prepared_->Evaluate();
              o.exp = prepared_->Exp();
            });
        return;
      case 1:
        Compare(
            [this](Observation& o) {
              std::u16string exp = text_;
              one_shot_.calc.GetExpressionValue(exp);
              o.returned = std::bit_cast<std::uint64_t>(one_shot_.calc.NumericalResult());
            },
            [this](Observation& o) {
              o.returned = std::bit_cast<std::uint64_t>(prepared_->EvaluateNumber());
            });
        return;
      default:
        Compare(
            [this](Observation& o) {
              for (std::size_t i = 0; i < POINTS.size(); ++i) {
                one_shot_.calc.SetVariable("x", POINTS[i]);
                std::u16string exp = text_;
                one_shot_.calc.GetExpressionValue(exp);
                o.points[i] = one_shot_.calc.NumericalResult();
                o.point_errors[i] = one_shot_.calc.ErrorCaptured();
              }
            },
            [this](Observation& o) {
              prepared_->EvaluateMany("x", POINTS, o.points, o.point_errors);
            });
        return;
    }
  }

 private:
  template <typename Step>
  void Both(Step&& step) {
    const Observation a = Observe(one_shot_, [&](Observation& o) { step(one_shot_, o); });
    const Observation b = Observe(prepared_twin_, [&](Observation& o) { step(prepared_twin_, o); });
    Require(a == b, "twin instances differ after the same step");
  }

  template <typename OneShot, typename Prepared>
  void Compare(OneShot&& one_shot, Prepared&& prepared) {
    const Observation a = Observe(one_shot_, one_shot);
    const Observation b = Observe(prepared_twin_, prepared);
    Require(a.result == b.result, "the prepared result text differs");
    Require(a.exp == b.exp, "the prepared Exp differs");
    Require(a.returned == b.returned && SamePoints(a.points, b.points) &&
                a.point_errors == b.point_errors,
            "the prepared value differs");
    Require(a.failed == b.failed, "the prepared run failed otherwise");
    Require(a.numerical == b.numerical, "the prepared NumericalResult differs");
    Require(a.raw == b.raw, "the prepared RawResult differs");
    Require(a.captured == b.captured && a.number == b.number, "the prepared error state differs");
    Require(a.diagnostic == b.diagnostic, "the prepared diagnostic differs");
    Require(a.boxes == b.boxes && a.box_text == b.box_text, "the prepared run showed other boxes");
    Require(a.listing == b.listing && a.values == b.values, "the prepared variables differ");
    Require(a.calls == b.calls, "the prepared run called the host's functions otherwise");
  }

  std::u16string text_;
  Twin one_shot_;
  Twin prepared_twin_;
  std::optional<PreparedExpression> prepared_;
  std::size_t k_turn_ = 0;
};

}  // namespace
}  // namespace vandrelcalc::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vandrelcalc::fuzz;
  const std::u16string input = DecodeInput(data, size);
  std::vector<std::u16string_view> lines;
  std::size_t begin = 0;
  while (begin <= input.size()) {
    std::size_t end = input.find(u'\n', begin);
    if (end == std::u16string::npos) end = input.size();
    lines.push_back(std::u16string_view{input}.substr(begin, end - begin));
    begin = end + 1;
  }
  Lockstep lockstep(lines.front());
  const int runs = std::max(FEWEST_RUNS, static_cast<int>(lines.size()));
  for (int run = 0; run < runs; ++run) {
    if (run > 0 && static_cast<std::size_t>(run) < lines.size()) lockstep.Before(lines[run]);
    lockstep.Run(run);
  }
  return 0;
}

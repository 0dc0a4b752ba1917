// Prepared expressions released while they run: from the error box and from a host
// function, by destruction, move-assignment or a move into an object destroyed at once,
// alone or together with their instance. The run finishes on the text it started with and
// answers as usual; a bulk evaluation stops after the current point and says so. Every
// variable exists beforehand, so the compiled program runs (the frames that would touch a
// freed text under AddressSanitizer).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vandrelcalc/evaluator.hpp"

namespace vandrelcalc {
namespace {

enum class Way { Destroy, MoveAssign, MoveOut };
enum class Released { Prepared, PreparedThenInstance, InstanceThenPrepared };
enum class Site { ErrorBox, HostFunction };
enum class Entry { Evaluate, EvaluateNumber, EvaluateMany };

// Calls a hook from the error box, or nothing until it is set.
class HookDisplay final : public ErrorDisplay {
 public:
  void ShowError(std::u16string_view, std::u16string_view) override {
    ++shown;
    if (hook) hook();
  }
  std::function<void()> hook;
  int shown = 0;
};

// An instance on the heap with q = 1 and `kill(v)`, which returns v and calls the release
// hook at its `release_at`-th call; the prepared expression under test and a spare text to
// move-assign into it.
struct Scene {
  std::unique_ptr<Evaluator> calc = std::make_unique<Evaluator>();
  HookDisplay display;
  std::unique_ptr<PreparedExpression> prepared;
  std::optional<PreparedExpression> spare;
  int kill_calls = 0;
  int release_at = 1;
  std::function<void()> release;

  Scene(const char* text, Site site) {
    calc->SetErrorDisplay(&display);
    calc->SetVariable("q", 1);
    calc->SetVariable("x", 0);
    calc->DefineFunction("kill", 1, 1, [this](std::span<const double> a) {
      if (++kill_calls == release_at && release) release();
      return HostResult::Of(a[0]);
    });
    prepared = std::make_unique<PreparedExpression>(calc->Prepare(text));
    spare = calc->Prepare("2");
    if (site == Site::ErrorBox) {
      display.hook = [this] {
        if (release) release();
      };
    }
  }

  void ReleasePrepared(Way way) {
    switch (way) {
      case Way::Destroy:
        prepared.reset();
        break;
      case Way::MoveAssign:
        *prepared = std::move(*spare);
        break;
      case Way::MoveOut: {
        const PreparedExpression taken = std::move(*prepared);
        break;
      }
    }
  }

  void Arm(Way way, Released released) {
    release = [this, way, released] {
      if (released == Released::InstanceThenPrepared) calc.reset();
      ReleasePrepared(way);
      if (released == Released::PreparedThenInstance) calc.reset();
    };
  }
};

TEST(PreparedRelease, ARunFinishesOnItsTextWhateverIsReleased) {
  for (const Site site : {Site::ErrorBox, Site::HostFunction}) {
    for (const Way way : {Way::Destroy, Way::MoveAssign, Way::MoveOut}) {
      for (const Released released :
           {Released::Prepared, Released::PreparedThenInstance, Released::InstanceThenPrepared}) {
        for (const Entry entry : {Entry::Evaluate, Entry::EvaluateNumber}) {
          SCOPED_TRACE(testing::Message()
                       << "site " << static_cast<int>(site) << " way " << static_cast<int>(way)
                       << " released " << static_cast<int>(released) << " entry "
                       << static_cast<int>(entry));
          const bool box = site == Site::ErrorBox;
          Scene scene(box ? "1/0+q" : "kill(1)+kill(2)+q", site);
          scene.Arm(way, released);
          PreparedExpression* const raw = scene.prepared.get();
          if (entry == Entry::Evaluate) {
            EXPECT_EQ(raw->EvaluateUtf8(), box ? "Error" : "4");
          } else {
            EXPECT_EQ(raw->EvaluateNumber(), box ? 0.0 : 4.0);
          }
          EXPECT_EQ(scene.display.shown, box ? 1 : 0);
          if (!box) {
            EXPECT_EQ(scene.kill_calls, 2);  // the program ran to its end
          }
          const bool instance_lives = released == Released::Prepared;
          EXPECT_EQ(scene.calc != nullptr, instance_lives);
          if (way == Way::Destroy) {
            EXPECT_EQ(scene.prepared, nullptr);
          } else if (way == Way::MoveAssign && instance_lives) {
            EXPECT_EQ(scene.prepared->EvaluateUtf8(), "2");  // now the other text
          } else {
            EXPECT_THROW(scene.prepared->Evaluate(), CallFailed);
          }
          if (instance_lives) {  // the instance goes on as usual
            EXPECT_EQ(scene.calc->Evaluate("q+1"), "2");
          }
        }
      }
    }
  }
}

TEST(PreparedRelease, TheDiagnosticOfTheReleasedTextIsKept) {
  Scene scene("1/0+q", Site::ErrorBox);
  scene.Arm(Way::Destroy, Released::Prepared);
  scene.prepared->EvaluateNumber();
  Evaluator fresh;
  fresh.SetVariable("q", 1);
  fresh.Evaluate("1/0+q");
  EXPECT_EQ(scene.calc->LastDiagnostic(), fresh.LastDiagnostic());
  ASSERT_FALSE(fresh.LastDiagnostic().empty());
}

// Another prepared text, whose last evaluation's diagnostic is pending, released from the
// box of a second one: the diagnostic is the second's.
TEST(PreparedRelease, AnotherTextReleasedFromTheBoxLeavesTheRunningDiagnostic) {
  Scene scene("q+2 mod 0", Site::ErrorBox);
  auto other = std::make_unique<PreparedExpression>(scene.calc->Prepare("1/0+sqr(-1)"));
  other->EvaluateNumber();
  scene.release = [&] { other.reset(); };
  scene.prepared->EvaluateNumber();
  EXPECT_EQ(other, nullptr);
  Evaluator fresh;
  fresh.SetVariable("q", 1);
  fresh.Evaluate("q+2 mod 0");
  EXPECT_EQ(scene.calc->LastDiagnostic(), fresh.LastDiagnostic());
  ASSERT_FALSE(fresh.LastDiagnostic().empty());
}

TEST(PreparedRelease, ABulkEvaluationStopsAfterThePointOfTheRelease) {
  struct Row {
    Site site;
    const char* text;
    std::vector<double> results;  // of the points done
    std::vector<bool> errors;
  };
  // x = 1, 0, 2, 4: the box comes with the second point, so does the second call of kill.
  const Row rows[] = {
      {Site::ErrorBox, "1/x+q", {2, 0}, {false, true}},
      {Site::HostFunction, "kill(x)+q", {2, 1}, {false, false}},
  };
  const double xs[] = {1, 0, 2, 4};
  for (const Row& row : rows) {
    for (const Way way : {Way::Destroy, Way::MoveAssign, Way::MoveOut}) {
      for (const Released released :
           {Released::Prepared, Released::PreparedThenInstance, Released::InstanceThenPrepared}) {
        SCOPED_TRACE(testing::Message() << row.text << " way " << static_cast<int>(way)
                                        << " released " << static_cast<int>(released));
        Scene scene(row.text, row.site);
        scene.release_at = 2;
        scene.Arm(way, released);
        double ys[] = {-1, -1, -1, -1};
        bool errors[] = {false, false, false, false};
        PreparedExpression* const raw = scene.prepared.get();
        try {
          raw->EvaluateMany("x", xs, ys, errors);
          ADD_FAILURE() << "no BulkEvaluationStopped";
        } catch (const BulkEvaluationStopped& stopped) {
          EXPECT_EQ(stopped.points_done(), 2u);
          EXPECT_EQ(stopped.points(), 4u);
          EXPECT_EQ(stopped.kind(), FailureKind::InvalidArgument);
          EXPECT_STREQ(stopped.what(),
                       "the bulk evaluation stopped after 2 of 4 points: the instance or the "
                       "prepared expression was released during it");
        }
        for (std::size_t i = 0; i < 2; ++i) {
          EXPECT_EQ(ys[i], row.results[i]) << i;
          EXPECT_EQ(errors[i], row.errors[i]) << i;
        }
        for (std::size_t i = 2; i < 4; ++i) {
          EXPECT_TRUE(std::isnan(ys[i])) << i;
          EXPECT_TRUE(errors[i]) << i;
        }
        EXPECT_LE(scene.display.shown, 1);
        EXPECT_LE(scene.kill_calls, 2);  // no point after the release
      }
    }
  }
}

// The instance alone released during a bulk evaluation: the same stop, also without
// the errors span.
TEST(PreparedRelease, ABulkEvaluationStopsWhenTheInstanceEnds) {
  Scene scene("1/x+q", Site::ErrorBox);
  scene.release = [&] { scene.calc.reset(); };
  const double xs[] = {0, 1, 2};
  double ys[] = {-1, -1, -1};
  EXPECT_THROW(scene.prepared->EvaluateMany("x", xs, ys), BulkEvaluationStopped);
  EXPECT_EQ(ys[0], 0.0);
  EXPECT_TRUE(std::isnan(ys[1]) && std::isnan(ys[2]));
  EXPECT_THROW(scene.prepared->EvaluateNumber(), CallFailed);  // the instance has ended
}

// Runs re-entered from the box are refused and end nothing, also after the releases: the
// outer run still uses the text and the instance, and ends both when it returns.
TEST(PreparedRelease, AReentryRefusedFromTheBoxEndsNothing) {
  Scene scene("1/0+q", Site::ErrorBox);
  std::optional<PreparedExpression> other = scene.calc->Prepare("q");
  scene.release = [&] {
    EXPECT_THROW(scene.prepared->Evaluate(), CallFailed);
    scene.prepared.reset();
    EXPECT_THROW(other->Evaluate(), CallFailed);
    scene.calc.reset();
    EXPECT_THROW(other->Evaluate(), CallFailed);
  };
  PreparedExpression* const raw = scene.prepared.get();
  EXPECT_EQ(raw->EvaluateUtf8(), "Error");
  EXPECT_EQ(scene.display.shown, 1);
  EXPECT_THROW(other->Evaluate(), CallFailed);  // the instance has ended since
}

// No values: the names refused with one value are refused, and nothing is created.
TEST(PreparedRelease, ABulkEvaluationOfNoPointsRefusesTheNamesOfOne) {
  Evaluator calc;
  calc.DefineConstant("rate", 2);
  calc.DefineFunction("twice", 1, 1,
                      [](std::span<const double> a) { return HostResult::Of(2 * a[0]); });
  PreparedExpression prepared = calc.Prepare("1");
  const double one[] = {1};
  double result[1];
  for (const char* name : {"rate", "RATE ", "twice", "pi", "2x", "sin"}) {
    EXPECT_THROW(prepared.EvaluateMany(name, one, result), CallFailed) << name;
    EXPECT_THROW(prepared.EvaluateMany(name, {}, {}), CallFailed) << name;
  }
  EXPECT_NO_THROW(prepared.EvaluateMany("fresh", {}, {}));
  EXPECT_EQ(calc.VariableNumber("fresh"), std::nullopt);
  EXPECT_EQ(calc.VarsListUtf8(), "");
}

}  // namespace
}  // namespace vandrelcalc

// Fuzz target: a prepared expression evaluated while the host releases it, its instance or
// both, from the error box or from a host function, at a chosen call, through the C++ or
// the C API, with Evaluate, EvaluateNumber or EvaluateMany.
//
// The first three bytes choose, the rest is the text (decoded as the other targets do):
//   byte 0  bit 0 the C API; bits 1-2 the entry (0 Evaluate, 1 EvaluateNumber, else
//           EvaluateMany); bit 3 boxes off; bits 4-5 what is released (the prepared
//           expression, the instance, both in either order); bits 6-7 how the prepared
//           expression goes (destroyed, assigned to, moved out into an object destroyed)
//   byte 1  bits 0-3 at which call of the site (1 to 16); bit 4 the site is the host
//           function `kill` (the sum of its items) instead of the box; bit 5 another
//           prepared expression of the instance is evaluated (and refused) after the release
//   byte 2  bits 0-2 the points of EvaluateMany
// Invariants: no sanitizer report; every call returns or throws CallFailed; a bulk
// evaluation stops (BulkEvaluationStopped, VANDRELCALC_FAILED_INVALID) only after a release,
// with NaN and an error marked at exactly the points it did not evaluate.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "invariants.hpp"
#include "vandrelcalc/vandrelcalc.h"

namespace vandrelcalc::fuzz {
namespace {

enum class Released : std::uint8_t {
  Prepared,
  Instance,
  PreparedThenInstance,
  InstanceThenPrepared,
};
enum class Way : std::uint8_t { Destroy, MoveAssign, MoveOut, DestroyToo };

constexpr std::size_t MAX_POINTS = 7;
constexpr double POINTS[MAX_POINTS] = {1, 0, -2, 0.5, 1e300, -0.0, 3};

struct Plan {
  bool c_api;
  int entry;
  bool boxes;
  Released released;
  Way way;
  int release_at;
  bool host_site;
  bool call_other;
  std::size_t points;
};

Plan ReadPlan(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  return {(a & 1) != 0,
          (a >> 1) & 3,
          (a & 8) == 0,
          static_cast<Released>((a >> 4) & 3),
          static_cast<Way>(a >> 6),
          (b & 15) + 1,
          (b & 16) != 0,
          (b & 32) != 0,
          static_cast<std::size_t>(c & 7)};
}

bool ReleasesPrepared(Released r) { return r != Released::Instance; }
bool ReleasesInstance(Released r) { return r != Released::Prepared; }

// The points of a bulk evaluation as they came back: the first `done` evaluated (no
// NumericalResult is NaN), each later one NaN with its error mark -1.
void CheckPoints(std::span<const double> results, std::span<const int> marks, std::size_t done) {
  for (std::size_t i = 0; i < results.size(); ++i) {
    const bool skipped = i >= done;
    Require(std::isnan(results[i]) == skipped, "NaN marks other points than those not evaluated");
    Require((marks[i] == -1) == skipped, "the errors mark other points than those not evaluated");
  }
}

// ---------------------------------------------------------------------------------------
// The C++ API

class CppScene final : public ErrorDisplay {
 public:
  CppScene(const Plan& plan, const std::u16string& text) : plan_(plan) {
    calc_ = std::make_unique<Evaluator>();
    calc_->SetErrorDisplay(this);
    calc_->SetErrorShowEnabled(plan.boxes);
    for (const char* name : {"x", "q", "y"}) calc_->SetVariable(name, 2);
    calc_->DefineFunction("kill", 0, 4, [this](std::span<const double> items) {
      double sum = 0;
      for (const double item : items) sum += item;
      if (plan_.host_site) Hook();
      return HostResult::Of(sum);
    });
    prepared_ = std::make_unique<PreparedExpression>(calc_->Prepare(text));
    spare_ = calc_->Prepare("x+1");
    other_ = calc_->Prepare("q");
  }

  void ShowError(std::u16string_view, std::u16string_view) override {
    if (!plan_.host_site) Hook();
  }

  void Run() {
    PreparedExpression* const raw = prepared_.get();
    try {
      if (plan_.entry == 0) {
        raw->Evaluate();
      } else if (plan_.entry == 1) {
        raw->EvaluateNumber();
      } else {
        RunMany(*raw);
      }
    } catch (const BulkEvaluationStopped&) {
      Violation("BulkEvaluationStopped outside a bulk evaluation");
    } catch (const CallFailed&) {
    }
    armed_ = false;
    // Whatever is left goes on as usual.
    if (calc_ != nullptr) Require(calc_->Evaluate("1+1") == "2", "the instance stopped working");
    if (prepared_ != nullptr) {
      try {
        prepared_->EvaluateNumber();
      } catch (const CallFailed&) {
      }
    }
  }

 private:
  void RunMany(PreparedExpression& prepared) {
    double results[MAX_POINTS];
    bool errors[MAX_POINTS];
    const std::size_t n = plan_.points;
    std::size_t done = n;
    bool stopped = false;
    try {
      prepared.EvaluateMany("x", std::span{POINTS, n}, std::span{results, n}, std::span{errors, n});
    } catch (const BulkEvaluationStopped& stop) {
      Require(released_, "a bulk evaluation stopped without a release");
      Require(stop.points() == n && stop.points_done() <= n && stop.points_done() > 0,
              "a stop tells other counts than the call's");
      stopped = true;
      done = stop.points_done();
    } catch (const CallFailed&) {
      return;  // a failed point: the points after it are not written
    }
    int marks[MAX_POINTS];
    for (std::size_t i = 0; i < n; ++i) marks[i] = i >= done ? (errors[i] ? -1 : 2) : 0;
    CheckPoints({results, n}, {marks, n}, done);
    Require(!released_ || stopped || n == 0, "a release during a bulk evaluation went unreported");
  }

  void ReleasePrepared() {
    switch (plan_.way) {
      case Way::MoveAssign:
        *prepared_ = std::move(*spare_);
        break;
      case Way::MoveOut: {
        const PreparedExpression taken = std::move(*prepared_);
        break;
      }
      case Way::Destroy:
      case Way::DestroyToo:
        prepared_.reset();
        break;
    }
  }

  void Hook() {
    if (!armed_ || ++calls_ != plan_.release_at) return;
    released_ = true;
    if (plan_.released == Released::InstanceThenPrepared) calc_.reset();
    if (ReleasesPrepared(plan_.released)) ReleasePrepared();
    if (plan_.released == Released::Instance || plan_.released == Released::PreparedThenInstance) {
      calc_.reset();
    }
    if (plan_.call_other) {
      try {
        other_->EvaluateNumber();
        Violation("a re-entry from inside an evaluation was evaluated");
      } catch (const CallFailed&) {
      }
    }
  }

  Plan plan_;
  std::unique_ptr<Evaluator> calc_;
  std::unique_ptr<PreparedExpression> prepared_;
  std::optional<PreparedExpression> spare_;
  std::optional<PreparedExpression> other_;
  bool armed_ = true;
  bool released_ = false;
  int calls_ = 0;
};

// ---------------------------------------------------------------------------------------
// The C API

struct CScene {
  Plan plan;
  vandrelcalc_instance* calc = nullptr;
  vandrelcalc_prepared* prepared = nullptr;
  vandrelcalc_prepared* other = nullptr;
  bool armed = true;
  bool released = false;
  int calls = 0;

  void Hook() {
    if (!armed || ++calls != plan.release_at) return;
    released = true;
    if (plan.released == Released::InstanceThenPrepared) Destroy(calc);
    if (ReleasesPrepared(plan.released)) {
      vandrelcalc_prepared_destroy(prepared);
      prepared = nullptr;
    }
    if (ReleasesInstance(plan.released)) Destroy(calc);
    if (plan.call_other) {
      double value = 0;
      Require(vandrelcalc_prepared_evaluate_number(other, &value) == VANDRELCALC_FAILED_INVALID,
              "a re-entry from inside an evaluation was evaluated");
    }
  }

  static void Destroy(vandrelcalc_instance*& instance) {
    vandrelcalc_destroy(instance);
    instance = nullptr;
  }
};

void CBox(void* user, const char*, const char*) {
  auto* scene = static_cast<CScene*>(user);
  if (!scene->plan.host_site) scene->Hook();
}

vandrelcalc_host_outcome CKill(void* user, const double* items, std::size_t count, double* result) {
  auto* scene = static_cast<CScene*>(user);
  double sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += items[i];
  if (scene->plan.host_site) scene->Hook();
  *result = sum;
  return VANDRELCALC_HOST_VALUE;
}

void RunC(const Plan& plan, const std::string& text) {
  CScene scene{plan};
  Require(vandrelcalc_create(&scene.calc) == VANDRELCALC_OK, "no instance");
  vandrelcalc_set_error_box(scene.calc, CBox, &scene);
  vandrelcalc_set_error_show_enabled(scene.calc, plan.boxes ? 1 : 0);
  for (const char* name : {"x", "q", "y"}) vandrelcalc_set_variable(scene.calc, name, 2);
  vandrelcalc_define_function(scene.calc, "kill", 0, 4, CKill, &scene);
  vandrelcalc_prepare(scene.calc, "q", &scene.other);
  if (vandrelcalc_prepare(scene.calc, text.c_str(), &scene.prepared) != VANDRELCALC_OK) {
    vandrelcalc_prepared_destroy(scene.other);
    vandrelcalc_destroy(scene.calc);
    return;  // NUL inside or malformed: nothing to run
  }
  vandrelcalc_prepared* const raw = scene.prepared;
  if (plan.entry == 0) {
    char result[VANDRELCALC_RESULT_CAPACITY];
    std::size_t size = sizeof result;
    vandrelcalc_prepared_evaluate(raw, result, &size, nullptr, nullptr);
  } else if (plan.entry == 1) {
    double value = 0;
    vandrelcalc_prepared_evaluate_number(raw, &value);
  } else {
    constexpr int UNWRITTEN = 7;  // a failed point leaves the errors unwritten
    double results[MAX_POINTS] = {};
    int errors[MAX_POINTS] = {UNWRITTEN, UNWRITTEN, UNWRITTEN, UNWRITTEN,
                              UNWRITTEN, UNWRITTEN, UNWRITTEN};
    const std::size_t n = plan.points;
    const vandrelcalc_status status =
        vandrelcalc_prepared_evaluate_many(raw, "x", POINTS, n, results, errors);
    const bool written = n > 0 && errors[0] != UNWRITTEN;
    if (written && (status == VANDRELCALC_OK || status == VANDRELCALC_FAILED_INVALID)) {
      std::size_t done = 0;
      while (done < n && errors[done] != -1) ++done;
      Require(done == n || (status == VANDRELCALC_FAILED_INVALID && scene.released),
              "points skipped without a release reported");
      CheckPoints({results, n}, {errors, n}, done);
    }
    Require(status != VANDRELCALC_OK || !scene.released || n == 0,
            "a release during a bulk evaluation went unreported");
  }
  scene.armed = false;
  if (scene.calc != nullptr) {
    char result[VANDRELCALC_RESULT_CAPACITY];
    std::size_t size = sizeof result;
    vandrelcalc_evaluate(scene.calc, "1+1", result, &size, nullptr, nullptr);
    Require(std::string_view{result} == "2", "the instance stopped working");
  }
  vandrelcalc_prepared_destroy(scene.prepared);
  vandrelcalc_prepared_destroy(scene.other);
  vandrelcalc_destroy(scene.calc);
}

}  // namespace
}  // namespace vandrelcalc::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vandrelcalc::fuzz;
  constexpr std::size_t PLAN_BYTES = 3;
  if (size < PLAN_BYTES) return 0;
  const Plan plan = ReadPlan(data[0], data[1], data[2]);
  const std::u16string text = DecodeInput(data + PLAN_BYTES, size - PLAN_BYTES);
  if (plan.c_api) {
    RunC(plan, vandrelcalc::Utf16ToUtf8(text));
  } else {
    CppScene scene(plan, text);
    scene.Run();
  }
  return 0;
}

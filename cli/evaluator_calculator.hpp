// EvaluatorCalculator: a Calculator served by vandrelcalc::Evaluator through the public C++ API.
//
// The error box is recorded instead of shown: the front ends decide where it goes. The
// control's lifecycle and about box belong to the control shell, which this calc does
// not host, so those members answer "not available".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/calculator.hpp"
#include "vandrelcalc/evaluator.hpp"

namespace vandrelcalc::cli {

class EvaluatorCalculator : public Calculator {
 public:
  EvaluatorCalculator();
  EvaluatorCalculator(const EvaluatorCalculator&) = delete;
  EvaluatorCalculator& operator=(const EvaluatorCalculator&) = delete;

  std::string Evaluate(std::string_view expression) override;
  std::string Exp() const override;
  const MessageBoxText* LastErrorBox() const override;

  double NumericalResult() const override;
  bool ErrorCaptured() const override;
  int ErrorNumber() const override;
  std::string VarsList() const override;
  std::string GetVariableValue(std::string_view name) override;
  void ClearVarList() override;

  bool ErrorShowEnabled() const override;
  void SetErrorShowEnabled(bool enabled) override;
  std::string ErrorWindowCaption() const override;
  void SetErrorWindowCaption(std::string_view caption) override;

  bool PlaceNewInstance() override;
  bool LoadInstance(const PropertyStore& store) override;
  std::optional<PropertyStore> SaveInstance() override;
  std::optional<ControlSize> Resize(ControlSize requested) override;
  std::optional<MessageBoxText> About() override;

 private:
  // Keeps the one box an evaluation shows (the evaluator shows at most one per call).
  class RecordingDisplay : public ErrorDisplay {
   public:
    void ShowError(std::u16string_view caption, std::u16string_view text) override;
    MessageBoxText box;  // the box shown last
    bool shown = false;  // by the current evaluation

   private:
    // The UTF-16 texts behind box: an error box mostly repeats the one before (one
    // caption, ten messages), and an unchanged text is not converted again.
    std::u16string caption16_;
    std::u16string text16_;
  };

  Evaluator evaluator_;
  RecordingDisplay display_;  // outlives every call of evaluator_, which points at it
  std::u16string exp_;        // Exp, in and out of the last evaluation
};

}  // namespace vandrelcalc::cli

// ControlCalculator: a Calculator that hosts the VandrelCalc control and drives it as an
// automation client does, only through its dispatch interface.
//
// The calculator is the control's host: its site records each message box the control
// shows (the front ends print it, or put it in a JSON answer), and its property store is
// an in-memory store. Member ids are looked up by name once, when the calculator starts.
// A failed status of the control becomes vandrelcalc::CallFailed: Overflow as an overflow,
// every other code as an invalid call.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/calculator.hpp"
#include "control/dispatch.hpp"
#include "vandrelcalc/control.hpp"

namespace vandrelcalc::cli {

class ControlCalculator : public Calculator {
 public:
  // A new instance placed on a form (InitProperties).
  ControlCalculator();
  // A stored instance loaded from store (ReadProperties only).
  explicit ControlCalculator(const PropertyStore& store);
  ~ControlCalculator() override;
  ControlCalculator(const ControlCalculator&) = delete;
  ControlCalculator& operator=(const ControlCalculator&) = delete;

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
  // The control's setter: a caption that is empty or all spaces becomes its blank caption.
  void SetErrorWindowCaption(std::string_view caption) override;

  bool PlaceNewInstance() override;
  bool LoadInstance(const PropertyStore& store) override;
  std::optional<PropertyStore> SaveInstance() override;
  std::optional<ControlSize> Resize(ControlSize requested) override;
  std::optional<MessageBoxText> About() override;

 private:
  // One box as the site recorded it.
  class RecordedBox {
   public:
    void Record(std::u16string_view caption, std::u16string_view text);
    MessageBoxText box;
    bool shown = false;

   private:
    // The UTF-16 texts behind box: an error box mostly repeats the one before (one
    // caption, ten messages), and an unchanged text is not converted again.
    std::u16string caption16_;
    std::u16string text16_;
  };

  // The host's side of the placed control.
  class Site final : public control::HostSite {
   public:
    control::Status NotifyPropertyChanged(std::u16string_view name) override;
    control::Status SetExtent(control::TwipsSize size) override;
    control::Status ShowMessageBox(std::u16string_view caption, std::u16string_view text,
                                   control::MessageBoxStyle style) override;

    // Where the boxes of the call under way go; nullptr keeps them nowhere.
    RecordedBox* record_into = nullptr;
    control::TwipsSize extent{0, 0};  // the control's size as the host last knows it
  };

  // The member ids this host uses, found by name.
  struct MemberIds {
    control::MemberId clear_var_list = 0;
    control::MemberId get_variable_value = 0;
    control::MemberId get_expression_value = 0;
    control::MemberId show_about = 0;
    control::MemberId error_show_enabled = 0;
    control::MemberId numerical_result = 0;
    control::MemberId vars_list = 0;
    control::MemberId error_captured = 0;
    control::MemberId error_number = 0;
    control::MemberId error_window_caption = 0;
  };
  static MemberIds LookUpMemberIds(const control::Dispatch& dispatch);

  // Invokes a member through the dispatch interface; throws CallFailed for a failed status.
  control::Variant Invoke(control::MemberId id, control::InvokeKind kind,
                          std::span<control::Argument> arguments = {}) const;
  control::Variant Get(control::MemberId id) const;
  void Put(control::MemberId id, control::Variant value);
  class BoxScope;

  // Starts over with control as the instance: no Exp and no error box yet.
  void Replace(std::unique_ptr<control::VandrelCalc> control);

  Site site_;  // outlives control_, which points at it
  std::unique_ptr<control::VandrelCalc> control_;
  MemberIds ids_;
  control::Variant exp_;  // Exp, passed by reference to GetExpressionValue
  RecordedBox error_box_;
  RecordedBox about_box_;
};

}  // namespace vandrelcalc::cli

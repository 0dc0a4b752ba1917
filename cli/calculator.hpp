// Calculator: the calculator instance as the command-line host sees it.
//
// Every front end (arguments, piped lines, the prompt, the JSON Lines protocol) talks to
// the component only through this interface, in UTF-8 texts. ControlCalculator serves it
// by hosting the VandrelCalc control. Members that fail throw vandrelcalc::CallFailed, as
// the component's own calls do; the instance stays usable afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vandrelcalc::cli {

// A modal message box the instance showed (the error box) or would show (the about box).
struct MessageBoxText {
  std::string caption;
  std::string text;  // lines joined by CR LF, as the component wrote them
  bool operator==(const MessageBoxText&) const = default;
};

// One value of a host's property store, as a JSON scalar can carry it: a Boolean, a
// number or a text.
using PropertyValue = std::variant<bool, double, std::string>;
// The host's property store: named values, ordered by name.
using PropertyStore = std::vector<std::pair<std::string, PropertyValue>>;

// A control's size in twips.
struct ControlSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const ControlSize&) const = default;
};

class Calculator {
 public:
  virtual ~Calculator() = default;

  // GetExpressionValue: expression must be valid UTF-8. Returns the result text.
  virtual std::string Evaluate(std::string_view expression) = 0;
  // Exp as the last evaluation left it (folded, cut before its comment).
  virtual std::string Exp() const = 0;
  // The error box that the last evaluation showed; nullptr when it showed none.
  virtual const MessageBoxText* LastErrorBox() const = 0;

  virtual double NumericalResult() const = 0;
  virtual bool ErrorCaptured() const = 0;
  // The property: -1 while the last evaluation reported no error.
  virtual int ErrorNumber() const = 0;
  virtual std::string VarsList() const = 0;
  virtual std::string GetVariableValue(std::string_view name) = 0;
  virtual void ClearVarList() = 0;

  virtual bool ErrorShowEnabled() const = 0;
  virtual void SetErrorShowEnabled(bool enabled) = 0;
  virtual std::string ErrorWindowCaption() const = 0;
  virtual void SetErrorWindowCaption(std::string_view caption) = 0;

  // The control's lifecycle and about box. Each answers false or nullopt while the
  // instance is not hosted as a control, and changes nothing then.
  // InitProperties on a fresh instance that replaces this one: no variables, no Exp.
  virtual bool PlaceNewInstance() = 0;
  // ReadProperties from store on a fresh instance that replaces this one: no variables, no Exp.
  virtual bool LoadInstance(const PropertyStore& store) = 0;
  // What WriteProperties writes.
  virtual std::optional<PropertyStore> SaveInstance() = 0;
  // Resize: the size the control set itself to.
  virtual std::optional<ControlSize> Resize(ControlSize requested) = 0;
  // The box that ShowAbout shows.
  virtual std::optional<MessageBoxText> About() = 0;
};

}  // namespace vandrelcalc::cli

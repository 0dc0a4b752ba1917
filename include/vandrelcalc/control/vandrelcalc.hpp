// VandrelCalc: the control a host places on a form and drives through its automation
// interface. It owns one Evaluator, publishes its members, keeps the two persisted settings
// (ErrorShowEnabled, ErrorWindowCaption) in the host's property store, answers the host's
// lifecycle calls and shows the about box. It has no face at run time.
//
// Every member returns a Status and never throws: a failure of the evaluator comes back as a
// failed status of the same kind, with an empty text result.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "vandrelcalc/control/export.hpp"
#include "vandrelcalc/control/host.hpp"
#include "vandrelcalc/control/status.hpp"
#include "vandrelcalc/control/variant.hpp"
#include "vandrelcalc/evaluator.hpp"

namespace vandrelcalc::control {

/// The caption of the error box of a new instance (the component's own default).
using vandrelcalc::DEFAULT_ERROR_CAPTION;
/// The caption that replaces a blank caption set through the property.
inline constexpr std::u16string_view BLANK_ERROR_CAPTION = u"岚舟表达式求值控件发现错误：(";

// The about box's caption and first line end alike: two spaces, two ideographic spaces,
// two spaces, two ideographic spaces, one space.
inline constexpr std::u16string_view ABOUT_CAPTION =
    u"关于[岚舟表达式求值控件(VandrelCalc)]^_^  \u3000\u3000  \u3000\u3000 ";
inline constexpr std::u16string_view ABOUT_PRODUCT_LINE =
    u"     岚舟表达式求值控件(VandrelCalcLib)  \u3000\u3000  \u3000\u3000 ";
inline constexpr std::u16string_view ABOUT_VERSION = u"V3.4";
inline constexpr std::size_t ABOUT_VERSION_INDENT = 16;
/// The lines after the empty line of the about box.
inline constexpr std::array<std::u16string_view, 2> ABOUT_MAKER_LINES{
    u"VandrelCalc — embeddable expression evaluator",
    u"Copyright (c) 2026 the VandrelCalc developers"};

/// The names of the two persisted settings: each is the name of its property, the name the
/// change notification carries and the key in the host's property store.
inline constexpr std::u16string_view ERROR_SHOW_ENABLED_NAME = u"ErrorShowEnabled";
inline constexpr std::u16string_view ERROR_WINDOW_CAPTION_NAME = u"ErrorWindowCaption";

/// The control's one size: its face (resources/face.bmp), 44 pixels square, at 15 twips a
/// pixel. Resize always sets it.
inline constexpr std::int32_t CONTROL_SIZE_TWIPS = 660;

/// The text of the about box: lines joined by CR LF, none after the last.
VANDRELCALC_CONTROL_API std::u16string AboutText();

class VANDRELCALC_CONTROL_API VandrelCalc final {
 public:
  /// A control on site before either of its property handlers has run: ErrorShowEnabled
  /// false, ErrorWindowCaption empty. The host then calls InitProperties (a new instance) or
  /// ReadProperties (a stored one); CreateNew and Load do both steps. site must outlive the
  /// control.
  explicit VandrelCalc(HostSite& site);
  ~VandrelCalc();
  VandrelCalc(const VandrelCalc&) = delete;
  VandrelCalc& operator=(const VandrelCalc&) = delete;

  /// A new instance placed on a form.
  static std::unique_ptr<VandrelCalc> CreateNew(HostSite& site);
  /// A stored instance loaded from store.
  static std::unique_ptr<VandrelCalc> Load(HostSite& site, PropertyStore& store);

  // Methods.
  Status ClearVarList();
  Status GetVariableValue(std::u16string_view varName, std::u16string& result) const;
  /// Exp comes back folded and cut before its comment, also when the call fails.
  Status GetExpressionValue(std::u16string& Exp, std::u16string& result);
  /// Shows the about box through the site; returns when it has been closed.
  Status ShowAbout();

  // Properties. The getters cannot fail; each setter notifies the site on every call and
  // returns the notification's status after the field has taken the new value.
  VariantBool ErrorShowEnabled() const noexcept;
  Status SetErrorShowEnabled(VariantBool NewVal);
  double NumericalResult() const noexcept;
  std::u16string VarsList() const;
  VariantBool ErrorCaptured() const noexcept;
  /// The number of the last error of the last evaluation, -1 when it reported none.
  std::int16_t ErrorNumber() const noexcept;
  const std::u16string& ErrorWindowCaption() const noexcept;
  /// A caption that is empty or all spaces becomes BLANK_ERROR_CAPTION.
  Status SetErrorWindowCaption(std::u16string NewVal);

  // Lifecycle handlers the host calls.
  /// A new instance: errors shown, DEFAULT_ERROR_CAPTION. Sends no notification.
  void InitProperties();
  /// A stored instance: each setting that can be read and converted is taken as stored
  /// (a blank caption stays blank); every failure is ignored.
  void ReadProperties(PropertyStore& store);
  /// Writes both settings; the first failed write is returned and ends the handler.
  Status WriteProperties(PropertyStore& store) const;
  /// Sets the control's size back to CONTROL_SIZE_TWIPS square, whatever the host asked.
  Status Resize();

  /// The evaluator behind the members, for what the automation interface does not carry
  /// (numeric variables, prepared expressions). Its error box goes to the site as the
  /// members' does; its failures are thrown as CallFailed, not returned as statuses.
  Evaluator& Engine() noexcept { return evaluator_; }
  const Evaluator& Engine() const noexcept { return evaluator_; }

 private:
  // The evaluator's error box goes through the site like every other box.
  class SiteErrorDisplay final : public ErrorDisplay {
   public:
    explicit SiteErrorDisplay(HostSite& site) : site_(site) {}
    void ShowError(std::u16string_view caption, std::u16string_view text) override;

   private:
    HostSite& site_;
  };

  HostSite& site_;
  SiteErrorDisplay error_display_;
  Evaluator evaluator_;
};

}  // namespace vandrelcalc::control

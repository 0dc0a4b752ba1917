// The about box.
#include <string>

#include "vandrelcalc/control/vandrelcalc.hpp"

#include "call_guard.hpp"

namespace vandrelcalc::control {

// Builds the about text from the product line, the indented version, an empty line and the maker
// lines, with CR LF between lines and none after the last. ShowAbout hands it to the site's
// message box inside GuardCall.
std::u16string AboutText() {
  constexpr std::u16string_view LINE_BREAK = u"\r\n";
  std::u16string text{ABOUT_PRODUCT_LINE};
  text += LINE_BREAK;
  text.append(ABOUT_VERSION_INDENT, u' ');
  text += ABOUT_VERSION;
  text += LINE_BREAK;  // ends the version line
  text += LINE_BREAK;  // the empty line
  for (std::size_t i = 0; i < ABOUT_MAKER_LINES.size(); ++i) {
    if (i > 0) text += LINE_BREAK;
    text += ABOUT_MAKER_LINES[i];
  }
  return text;
}

Status VandrelCalc::ShowAbout() {
  return GuardCall(
      [&] { return site_.ShowMessageBox(ABOUT_CAPTION, AboutText(), INFORMATION_BOX); });
}

}  // namespace vandrelcalc::control

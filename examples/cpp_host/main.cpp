// A minimal C++ host of VandrelCalc: evaluates the expressions given as arguments (or a
// short demonstration), shows the error box on standard output and lists the variables.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <vandrelcalc/evaluator.hpp>
#include <vandrelcalc/utf.hpp>

namespace {

// Writes each line of text (the component's line breaks are CR LF) after indent.
void PrintIndented(std::string_view text, std::string_view indent) {
  bool line_start = true;
  for (const char c : text) {
    if (c == '\r') continue;
    if (line_start) std::cout << indent;
    std::cout << c;
    line_start = c == '\n';
  }
  if (!line_start) std::cout << '\n';
}

// The host's error box. The evaluation waits until ShowError returns, as it would for a
// modal message box.
class ConsoleErrorBox : public vandrelcalc::ErrorDisplay {
 public:
  void ShowError(std::u16string_view caption, std::u16string_view text) override {
    std::cout << "  error box \"" << vandrelcalc::Utf16ToUtf8(caption) << "\":\n";
    PrintIndented(vandrelcalc::Utf16ToUtf8(text), "    ");
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> expressions(argv + 1, argv + argc);
  if (expressions.empty()) expressions = {"x=6*7", "x/4", "(x-2)*(x+2)", "1/0", "' a note"};

  vandrelcalc::Evaluator calc;
  ConsoleErrorBox box;
  calc.SetErrorDisplay(&box);  // not owned: box outlives calc's use of it

  for (const std::string& expression : expressions) {
    std::cout << expression << '\n';
    try {
      const std::string result = calc.Evaluate(expression);
      std::cout << "  = " << result;
      if (calc.ErrorCaptured()) std::cout << " (error " << calc.ErrorNumber() << ')';
      std::cout << '\n';
    } catch (const vandrelcalc::CallFailed& failure) {
      std::cout << "  failed: " << failure.what() << '\n';
    }
  }

  std::cout << "variables:\n";
  PrintIndented(calc.VarsListUtf8(), "  ");
}

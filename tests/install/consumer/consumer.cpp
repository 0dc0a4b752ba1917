// An outside C++ program on the package, installed or added with add_subdirectory: the
// C++ API in UTF-8 and UTF-16, the error display, a CallFailed thrown across the library
// boundary, the text form of a number, and the C API from C++.
#include <cstdio>
#include <string>

#include <vandrelcalc/evaluator.hpp>
#include <vandrelcalc/extras.hpp>
#include <vandrelcalc/number_text.hpp>
#include <vandrelcalc/vandrelcalc.h>

namespace {

int failures = 0;

void Expect(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "consumer: %s does not hold\n", what);
    ++failures;
  }
}

class CountingErrorBox : public vandrelcalc::ErrorDisplay {
 public:
  void ShowError(std::u16string_view, std::u16string_view text) override {
    ++shown;
    last_text = text;
  }
  int shown = 0;
  std::u16string last_text;
};

}  // namespace

int main() {
  vandrelcalc::Evaluator calc;
  CountingErrorBox box;
  calc.SetErrorDisplay(&box);

  Expect(calc.Evaluate("x=2") == "2", "x=2 gives 2");
  Expect(calc.Evaluate("x*3") == "6", "x*3 gives 6");
  Expect(calc.NumericalResult() == 6.0, "NumericalResult is 6");
  std::u16string exp = u"1/0 'no";
  Expect(calc.GetExpressionValue(exp) == u"Error", "1/0 gives Error");
  Expect(exp == u"1/0 ", "Exp comes back cut before its comment");
  Expect(calc.ErrorNumber() == 5 && box.shown == 1, "error 5 shown once");
  Expect(box.last_text.rfind(u"错误号：5\r\n", 0) == 0, "the box text starts with the number line");
  Expect(calc.VarsListUtf8() == "x\t=\t2\r\n", "the listing holds x");
  try {
    calc.Evaluate(std::string(40000, 'n'));
    Expect(false, "a 40000-character name fails the call");
  } catch (const vandrelcalc::CallFailed& failure) {
    Expect(failure.is_overflow(), "the failure is an overflow");
  }
  Expect(calc.Evaluate("x+1") == "3", "the instance stays usable after a failed call");
  Expect(vandrelcalc::NumberText(1.5e-7) == u"1.5E-07" && vandrelcalc::NumberText(-0.0) == u"0",
         "NumberText writes the component's text form");
  Expect(std::string(vandrelcalc_version()) == VANDRELCALC_VERSION_STRING,
         "library and headers have the same version");

  vandrelcalc::SetExtraFunctions(calc, true);
  Expect(calc.Evaluate("round(2.5) + pow(2, 3)") == "11", "the extra functions are defined");

  if (failures != 0) return 1;
  std::puts("consumer: ok");
  return 0;
}

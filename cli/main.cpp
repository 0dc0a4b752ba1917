// vandrelcalc: a minimal calculator loop over the public API.
#include <iostream>
#include <string>

#include "vandrelcalc/evaluator.hpp"

int main() {
  vandrelcalc::Evaluator calc;
  std::string line;
  while (std::getline(std::cin, line)) {
    try {
      std::cout << calc.GetExpressionValue(line) << '\n';
    } catch (const vandrelcalc::CallFailed& failure) {
      std::cout << "failed: " << failure.what() << '\n';
    }
  }
}

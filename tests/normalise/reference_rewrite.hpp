// A plain rewriting that follows the steps word for word: every scan starts again from the
// beginning after a replacement, and texts are rebuilt by concatenation. Slow on purpose;
// the fast rewriting must produce exactly its texts and errors.
#pragma once

#include <string>

namespace vandrelcalc::reference {

// The errors one rewriting reported.
struct ErrorLog {
  int first = -1;  // the number shown in the error box
  int last = -1;   // ErrorNumber afterwards
  bool captured = false;

  void Report(int number) {
    if (!captured) first = number;
    captured = true;
    last = number;
  }
  bool operator==(const ErrorLog&) const = default;
};

struct Outcome {
  std::u16string text;
  ErrorLog errors;
  bool overflow = false;  // the 32,767-character bound ended the call (text is then unused)
};

// RewriteExpression of a code part.
Outcome RewriteExpression(std::u16string text);
// RewriteNumberLiterals alone.
Outcome RewriteNumberLiterals(std::u16string text);

}  // namespace vandrelcalc::reference

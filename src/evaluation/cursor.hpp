// The cursor: the canonical text being read, where the unread rest begins, and the token
// the scanner read last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/errors.hpp"
#include "base/lexicon.hpp"

namespace vandrelcalc {

enum TokenKindValue : std::int16_t {
  TK_NONE = 0,
  TK_DELIMITER = 101,
  TK_FUNCTION = 102,
  TK_NUMBER = 103,
  TK_VARIABLE = 104,
};

// RestText is the canonical text with a cursor: the scanner moves the cursor instead of
// cutting the front off, so scanning stays linear. RestEnd excludes trailing spaces.
struct Cursor {
  std::u16string RestText;
  std::size_t RestPos = 0;
  std::size_t RestEnd = 0;
  std::u16string_view Token;  // a view into RestText
  std::int16_t TokenKind = TK_NONE;
  Op TokenOp = Op::None;                       // for TK_DELIMITER
  FunctionId TokenFunction = FunctionId::Iif;  // for TK_FUNCTION
  // For TK_VARIABLE: its slot, or 0 to look it up by name; for a host's function
  // (FunctionId::Host): its index among the host's functions.
  std::int32_t TokenSlot = 0;
  // For TK_NUMBER: its value, when the scanner could read it on the way; otherwise the
  // grammar reads the token.
  double TokenNumber = 0;
  bool TokenNumberRead = false;

  // Puts the cursor at the start of RestText, which the caller has just written.
  void Start() noexcept {
    RestPos = 0;
    const std::size_t last = RestText.find_last_not_of(u' ');
    RestEnd = last == std::u16string::npos ? 0 : last + 1;
  }

  // The canonical span of the current token; without one, the point before the character
  // that starts no token, or the end of the text.
  ErrorSite TokenSite() const noexcept {
    if (!Token.empty()) {
      const auto start = static_cast<std::size_t>(Token.data() - RestText.data());
      return CanonicalSite(start, start + Token.size());
    }
    return CanonicalPointSite(RestPos < RestEnd ? RestPos : RestText.size());
  }
};

}  // namespace vandrelcalc

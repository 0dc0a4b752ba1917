// The cursor: the canonical text being read, where the unread rest begins, and the token
// the scanner read last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/canonical_tokens.hpp"
#include "base/errors.hpp"
#include "base/lexicon.hpp"

namespace vandrelcalc {

// RestText is the canonical text with a cursor: the scanner moves the cursor instead of
// cutting the front off, so scanning stays linear. RestEnd excludes trailing spaces.
struct Cursor : ScannedToken {
  std::u16string RestText;
  std::size_t RestPos = 0;
  std::size_t RestEnd = 0;
  std::u16string_view Token;  // a view into RestText

  // The names and numbers of RestText, when the rewriting cut them while writing it, and
  // the next one to take: the scanner then takes them instead of reading them.
  CanonicalTokens Tokens;
  std::size_t NextToken = 0;
  bool UseTokens = false;

  // Puts the cursor at the start of RestText, which the caller has just written; the
  // scanner reads it, or takes its Tokens when `with_tokens`.
  void Start(bool with_tokens = false) noexcept {
    RestPos = 0;
    const std::size_t last = RestText.find_last_not_of(u' ');
    RestEnd = last == std::u16string::npos ? 0 : last + 1;
    NextToken = 0;
    UseTokens = with_tokens;
  }

  // Where the scanner stands, to go back to.
  struct Mark {
    std::size_t rest_pos;
    std::size_t next_token;
  };
  Mark Here() const noexcept { return {RestPos, NextToken}; }
  void GoBack(Mark mark) noexcept {
    RestPos = mark.rest_pos;
    NextToken = mark.next_token;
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

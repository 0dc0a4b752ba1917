// The language's own words for hosts: the built-in function names, and a name as read.
#include "vandrelcalc/language.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "base/ascii.hpp"
#include "base/lexicon.hpp"
#include "normalise/fold.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc {
namespace {

// The width of each row in SPELLINGS, whose rows must all be equally long; shorter spellings leave
// zeros at the end.
constexpr std::size_t LONGEST_SPELLING = [] {
  std::size_t longest = 0;
  for (const FunctionWord& word : FUNCTIONS) longest = std::max(longest, word.spelling.size());
  return longest;
}();

// The spellings in ASCII, from the lexicon's rows.
constexpr auto SPELLINGS = [] {
  std::array<std::array<char, LONGEST_SPELLING>, FUNCTIONS.size()> spellings{};
  for (std::size_t i = 0; i < FUNCTIONS.size(); ++i) {
    for (std::size_t j = 0; j < FUNCTIONS[i].spelling.size(); ++j) {
      // The narrowing keeps a character only while the lexicon's spellings stay ASCII.
      spellings[i][j] = static_cast<char>(FUNCTIONS[i].spelling[j]);
    }
  }
  return spellings;
}();

// The length comes from the lexicon, since a row may end in padding, or in no zero at all when its
// spelling is the longest.
constexpr std::string_view SpellingAt(std::size_t i) noexcept {
  return {SPELLINGS[i].data(), FUNCTIONS[i].spelling.size()};
}

constexpr auto BUILT_IN_FUNCTIONS = [] {
  std::array<BuiltInFunction, FUNCTIONS.size()> functions{};
  for (std::size_t i = 0; i < FUNCTIONS.size(); ++i) {
    // `canonical` serves as a row index into the same table, so both views point into SPELLINGS
    // and stay valid for the whole run.
    functions[i] = {SpellingAt(i), SpellingAt(static_cast<std::size_t>(FUNCTIONS[i].canonical))};
  }
  return functions;
}();

}  // namespace

std::span<const BuiltInFunction> BuiltInFunctions() noexcept { return BUILT_IN_FUNCTIONS; }

std::string FoldName(std::string_view name) {
  std::u16string text = Utf8ToUtf16(name);
  // Folds in place, so it must come before FoldedName reads the text.
  FoldCharacters(text);
  return Utf16ToUtf8(FoldedName(text));
}

}  // namespace vandrelcalc

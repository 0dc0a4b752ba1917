// Invariants the fuzz targets check on everything the evaluator hands back: a violation
// traps with a message, so libFuzzer keeps the input that caused it.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "api/entry.hpp"
#include "api/evaluator_state.hpp"
#include "base/ascii.hpp"
#include "base/errors.hpp"
#include "base/failure.hpp"
#include "base/lexicon.hpp"
#include "base/limits.hpp"
#include "base/number_text.hpp"
#include "evaluation/variables.hpp"
#include "normalise/rewrite.hpp"
#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::fuzz {

[[noreturn]] inline void Violation(const char* what) {
  std::fprintf(stderr, "\n*** invariant violated: %s\n", what);
  std::fflush(stderr);
  __builtin_trap();
}

inline void Require(bool holds, const char* what) {
  if (!holds) [[unlikely]]
    Violation(what);
}

// ---------------------------------------------------------------------------------------
// Input decoding

// Valid UTF-8 is taken as text; any other byte string as little-endian UTF-16 code units
// (an odd last byte is dropped), so that lone surrogates, NUL, TAB and every other code
// unit reach the evaluator as well.
inline std::u16string DecodeInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes{reinterpret_cast<const char*>(data), size};
  if (!FindInvalidUtf8(bytes)) return Utf8ToUtf16(bytes);
  std::u16string units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  return units;
}

// ---------------------------------------------------------------------------------------
// Bounds: when a failed call is a legitimate outcome

// No rewrite makes a text more than 16 times as long (a lone "e" becomes a 16-character
// number text), so a code part up to this length cannot reach the bound of the working text.
inline constexpr std::size_t LONGEST_SAFE_CODE_PART = MAX_TEXT_LENGTH / 16;

// A name of L characters takes at least L + 1 code units of a code part (its delimiter)
// and L + 2 characters of the braced name list ("{" name "}"): each evaluation adds at most
// 3 list characters for every 2 code units, plus 2 for a name at the very end.
inline constexpr std::size_t NameListGrowthBound(std::size_t code_units) {
  return (3 * code_units + 1) / 2 + 2;
}

// A code part of layout alone leaves nothing once spaces, TABs and line breaks are
// removed: the rewriting fails on it, or refuses it as empty.
inline bool OnlyLayout(std::u16string_view text) {
  for (const char16_t c : text) {
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Names

constexpr bool IsLowerLetter(char16_t c) { return c >= u'a' && c <= u'z'; }
constexpr bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
constexpr bool IsUpperLetter(char16_t c) { return c >= u'A' && c <= u'Z'; }

// A variable name out of canonical text: letters a-z, digits, "_" and (where a TAB or a
// CR LF pair joined a name to a number) ".", beginning with a letter or "_".
inline bool IsCanonicalVariableName(std::u16string_view name) {
  if (name.empty() || !(IsLowerLetter(name[0]) || name[0] == u'_')) return false;
  for (const char16_t c : name) {
    if (!(IsLowerLetter(c) || IsDigit(c) || c == u'_' || c == u'.')) return false;
  }
  return true;
}

inline bool IsVariableName(std::u16string_view name) { return IsCanonicalVariableName(name); }

// ---------------------------------------------------------------------------------------
// Number texts

// A value text of the listing or of GetVariableValue: the text form of a double, read back
// and written again unchanged. Only the doubles just below the largest one have a 15-digit
// text beyond the double range.
inline bool IsValueText(std::u16string_view text) {
  if (text == u"INF" || text == u"-INF" || text == u"NAN" || text == u"-NAN") return true;
  try {
    return NumberText(ReadNumberText(text)) == text;
  } catch (const ArithmeticFailure& failure) {
    return failure.overflow &&
           (text == u"1.79769313486232E+308" || text == u"-1.79769313486232E+308");
  }
}

inline bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// ---------------------------------------------------------------------------------------
// One evaluation as the host sees it

// The error box, recorded. While it is up, it does what a host's message loop may do:
// reads the listing (the snapshot of the last evaluation, not the half-done one) and
// tries to call into the running evaluation, which the instance refuses.
class RecordingDisplay final : public ErrorDisplay {
 public:
  void ShowError(std::u16string_view caption, std::u16string_view text) override {
    ++shown;
    caption_ok = caption_ok && caption == expected_caption;
    text_ok = text_ok && IsBoxText(text);
    if (calc == nullptr) return;
    listing_in_box = calc->VarsList();
    std::u16string nested = u"1";
    try {
      calc->GetExpressionValue(nested);
      reentry_refused = false;
    } catch (const CallFailed& failure) {
      reentry_refused = reentry_refused && failure.kind() == FailureKind::InvalidArgument;
    }
    try {
      calc->ClearVarList();
      reentry_refused = false;
    } catch (const CallFailed& failure) {
      reentry_refused = reentry_refused && failure.kind() == FailureKind::InvalidArgument;
    }
  }

  static bool IsBoxText(std::u16string_view text) {
    for (std::int16_t n = 0; n < static_cast<std::int16_t>(ERROR_COUNT); ++n) {
      if (text == ErrorBoxText(static_cast<ErrorCode>(n))) return true;
    }
    return false;
  }

  Evaluator* calc = nullptr;
  std::u16string expected_caption{DEFAULT_ERROR_CAPTION};
  int shown = 0;
  bool caption_ok = true;
  bool text_ok = true;
  bool reentry_refused = true;
  std::u16string listing_in_box;
};

struct Outcome {
  std::u16string input;
  std::u16string exp;  // Exp as it came back
  std::u16string result;
  bool failed = false;  // CallFailed ended the call
  FailureKind failure = FailureKind::Overflow;
  double numerical = 0;
  double numerical_before = 0;
  bool captured = false;
  std::int16_t error_number = -1;
  int boxes = 0;
  bool box_enabled = false;
  std::u16string listing_in_box;  // what the box saw, when one was shown
};

// An instance with its error box. Anything but CallFailed escaping a call is a finding:
// it is left to reach libFuzzer.
struct Instance {
  Instance() {
    calc.SetErrorDisplay(&display);
    display.calc = &calc;
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  Outcome Evaluate(std::u16string_view input) {
    Outcome o;
    o.input.assign(input);
    o.exp.assign(input);
    o.numerical_before = calc.NumericalResult();
    o.box_enabled = calc.ErrorShowEnabled();
    const int shown_before = display.shown;
    try {
      o.result = calc.GetExpressionValue(o.exp);
    } catch (const CallFailed& failure) {
      o.failed = true;
      o.failure = failure.kind();
    }
    o.numerical = calc.NumericalResult();
    o.captured = calc.ErrorCaptured();
    o.error_number = calc.ErrorNumber();
    o.boxes = display.shown - shown_before;
    if (o.boxes > 0) o.listing_in_box = display.listing_in_box;
    Require(display.caption_ok, "the error box shows another caption");
    Require(display.text_ok, "the error box text is not number line, CR LF, message line");
    Require(display.reentry_refused, "a call into the running evaluation was not refused");
    return o;
  }

  void SetCaption(std::u16string caption) {
    display.expected_caption = caption;
    calc.SetErrorWindowCaption(std::move(caption));
  }

  Evaluator calc;
  RecordingDisplay display;
};

// Characters the folding may turn into the comment marker.
constexpr bool CanFoldToApostrophe(char16_t c) {
  return c == u'\'' || c == u'\uFF07' || c == u'\u2019' || c == u'\u2018';
}

// Exp comes back folded one for one (only non-ASCII characters change, into ASCII) and at
// most cut before its comment: never longer, never anything else.
inline void CheckExp(const Outcome& o) {
  Require(o.exp.size() <= o.input.size(), "Exp came back longer than the input");
  for (std::size_t i = 0; i < o.exp.size(); ++i) {
    const char16_t in = o.input[i];
    const char16_t out = o.exp[i];
    Require(in == out || (in > 0x7F && out <= 0x7F), "Exp is not the folded input");
  }
  if (o.exp.size() < o.input.size()) {
    Require(CanFoldToApostrophe(o.input[o.exp.size()]), "Exp was cut elsewhere than at a comment");
  }
}

struct FailureContext {
  std::size_t name_list_growth_bound = 0;  // NameListGrowthBound summed since the last clear
};

// The outcome of one completed or failed call: result text, NumericalResult, error state,
// error box and Exp agree with each other.
inline void CheckOutcome(const Outcome& o, const FailureContext& context) {
  CheckExp(o);
  if (o.captured) {
    Require(o.error_number >= 0 && o.error_number <= 9, "ErrorNumber outside 0..9");
  } else {
    Require(o.error_number == -1, "ErrorNumber is not -1 without an error");
  }
  const std::size_t apostrophe = o.exp.find(u'\'');

  if (o.failed) {
    // Only the bounds and a code part of layout alone end a call as failed.
    Require(apostrophe == std::u16string::npos, "a failed call left the comment in Exp");
    const bool too_long = o.exp.size() > LONGEST_SAFE_CODE_PART;
    const bool name_list_full = context.name_list_growth_bound > MAX_TEXT_LENGTH;
    const bool layout = OnlyLayout(o.exp);
    if (o.failure == FailureKind::Overflow) {
      Require(too_long || name_list_full || layout, "a short text ended the call with an overflow");
    } else {
      Require(layout, "the call failed for a text that is not layout alone");
    }
    Require(o.boxes <= 1, "more than one error box for one evaluation");
    Require(o.box_enabled || o.boxes == 0, "an error box while the box is off");
    return;
  }

  Require(o.boxes == (o.box_enabled && o.captured ? 1 : 0),
          "the error box is not shown exactly once for an evaluation with an error");

  if (o.result.empty()) {
    Require(o.exp.size() == o.input.size(), "a blank text came back shortened");
    Require(Trim(o.exp).empty(), "the empty result for a text that is not blank");
    Require(o.captured && o.error_number == ERR_EMPTY, "a blank text without ERR_EMPTY");
    Require(SameBits(o.numerical, o.numerical_before), "a blank text changed NumericalResult");
    return;
  }
  Require(!Trim(o.exp).empty(), "a blank text did not give the empty result");

  if (o.result == RESULT_NOTE_LINE) {
    Require(o.exp.size() == o.input.size(), "a note line came back shortened");
    Require(apostrophe != std::u16string::npos &&
                Trim(std::u16string_view{o.exp}.substr(0, apostrophe)).empty(),
            "the note-line result for a text with code before its comment");
    Require(!o.captured, "a note line reported an error");
    Require(SameBits(o.numerical, 0.0), "a note line did not set NumericalResult to 0");
    return;
  }
  Require(apostrophe == std::u16string::npos, "the comment was not cut off Exp");

  if (o.result == RESULT_ERROR) {
    Require(o.captured, "the result Error without an error");
    Require(SameBits(o.numerical, 0.0), "the result Error with NumericalResult not 0");
    return;
  }
  Require(!o.captured, "an error reported but the result is not Error");
  if (o.result == u"0") {
    Require(SameBits(o.numerical, 0.0), "the result 0 with NumericalResult not +0");
  } else if (o.result == RESULT_INF) {
    Require(o.numerical == LARGEST_VALUE,
            "the result Inf with NumericalResult not the largest value");
  } else if (o.result == RESULT_MINUS_INF) {
    Require(o.numerical == -LARGEST_VALUE, "the result -Inf with NumericalResult not its negative");
  } else {
    const double v = o.numerical;
    Require(std::fabs(v) > ZERO_THRESHOLD && std::fabs(v) < LARGEST_VALUE,
            "a number text for a value that renders otherwise");
    double read = 0;
    try {
      read = ReadNumberText(o.result);
    } catch (const ArithmeticFailure&) {
      Violation("the result is no text form of a number");
    }
    Require(SameBits(read, RoundTo15Digits(v)), "the result does not read back to NumericalResult");
    Require(o.result == NumberText(v), "the result is not the text form of NumericalResult");
  }
}

// Two outcomes of the same call on instances in the same state.
inline bool SameOutcome(const Outcome& a, const Outcome& b) {
  return a.exp == b.exp && a.result == b.result && a.failed == b.failed &&
         (!a.failed || a.failure == b.failure) && SameBits(a.numerical, b.numerical) &&
         a.captured == b.captured && a.error_number == b.error_number && a.boxes == b.boxes &&
         a.listing_in_box == b.listing_in_box;
}

// ---------------------------------------------------------------------------------------
// The variable listing

using Listing = std::vector<std::pair<std::u16string, std::u16string>>;

// One line per variable: name TAB "=" TAB value CR LF, the last line included; names are
// unique and well formed, values are text forms of numbers.
inline Listing ParseListing(std::u16string_view text) {
  Listing lines;
  std::unordered_map<std::u16string_view, bool> seen;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find(u"\r\n", pos);
    Require(end != std::u16string_view::npos, "a listing line does not end with CR LF");
    const std::u16string_view line = text.substr(pos, end - pos);
    const std::size_t separator = line.find(u"\t=\t");
    Require(separator != std::u16string_view::npos, "a listing line without TAB = TAB");
    const std::u16string_view name = line.substr(0, separator);
    const std::u16string_view value = line.substr(separator + 3);
    Require(IsVariableName(name), "a malformed variable name in the listing");
    Require(IsValueText(value), "a listing value is no text form of a number");
    Require(seen.emplace(name, true).second, "a variable listed twice");
    lines.emplace_back(name, value);
    pos = end + 2;
  }
  return lines;
}

// The listing stands for the table as it is: every listed variable has the listed value.
inline void CheckListingMatchesTable(const Listing& listing, const Evaluator& calc) {
  for (const auto& [name, value] : listing) {
    Require(calc.GetVariableValue(name) == value, "GetVariableValue differs from the listing");
  }
}

// ---------------------------------------------------------------------------------------
// The rewriting's output

inline constexpr std::u16string_view WORD_OPERATOR_WORDS[] = {u"and", u"xor", u"eqv",
                                                              u"mod", u"div", u"or"};
inline constexpr std::u16string_view REPLACED_CONSTANTS[] = {u"true", u"false", u"pi", u"e"};

inline bool IsOneOf(std::u16string_view word, const std::u16string_view* first,
                    const std::u16string_view* last) {
  for (; first != last; ++first) {
    if (*first == word) return true;
  }
  return false;
}

// Calls fn(token, begin, end) for every maximal run of characters that are no delimiters.
template <typename Fn>
void ForEachToken(std::u16string_view text, Fn fn) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (IsDelimiterChar(text[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && !IsDelimiterChar(text[j])) ++j;
    fn(text.substr(i, j - i), i, j);
    i = j;
  }
}

// Sign zeros the final pass may have put in: a "0" before a sign that opens the text or a
// group. Counted generously (a "0" that was typed counts too).
inline std::size_t SignZeroCandidates(std::u16string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == u'0' && (text[i + 1] == u'+' || text[i + 1] == u'-') &&
        (i == 0 || text[i - 1] == u'(')) {
      ++count;
    }
  }
  return count;
}

// The guarantees of canonical text that hold for every code part, TABs and CR LF pairs
// included (those join tokens after the checks, so the token rules cannot hold for them).
inline void CheckCanonicalTextAnyInput(std::u16string_view out) {
  Require(!out.empty(), "the rewriting returned nothing and reported nothing");
  Require(out.size() - SignZeroCandidates(out) <= MAX_TEXT_LENGTH,
          "the canonical text is longer than the bound");
  std::size_t open = 0;
  std::size_t close = 0;
  for (const char16_t c : out) {
    Require(!IsUpperLetter(c), "an upper-case letter in canonical text");
    Require(c != u' ' && c != u'\t', "a space or TAB in canonical text");
    Require((IsDelimiterChar(c) && c != u'\t') || IsLowerLetter(c) || IsDigit(c) || c == u'_' ||
                c == u'.',
            "a character no name, number or symbol holds in canonical text");
    open += c == u'(';
    close += c == u')';
  }
  Require(open == close, "unbalanced parenthesis counts in canonical text");
  Require(out[0] != u'+' && out[0] != u'-', "canonical text opens with a sign");
  Require(
      out.find(u"(+") == std::u16string_view::npos && out.find(u"(-") == std::u16string_view::npos,
      "a group opens with a sign in canonical text");
}

// The further guarantees for a code part without TABs and line breaks.
inline void CheckCanonicalTokens(std::u16string_view out) {
  Require(out.find(u")(") == std::u16string_view::npos, "groups side by side in canonical text");
  ForEachToken(out, [out](std::u16string_view token, std::size_t begin, std::size_t end) {
    if (IsNameStartChar(token[0])) {
      bool letter = false;
      for (const char16_t c : token) {
        Require(IsLowerLetter(c) || IsDigit(c) || c == u'_', "a malformed name in canonical text");
        letter = letter || IsLowerLetter(c);
      }
      Require(letter, "a name without a letter in canonical text");
    } else {
      Require(ReadsAsNumber(token), "a token that is neither name nor number in canonical text");
    }
    Require(!IsOneOf(token, std::begin(REPLACED_CONSTANTS), std::end(REPLACED_CONSTANTS)),
            "true, false, pi or e left in canonical text");
    const auto function = FunctionIdOf(token);
    Require(!function || !IsAlias(*function), "an alias left in canonical text");
    if (!function) {
      Require(end == out.size() || out[end] != u'(', "an operand directly before a group");
      Require(begin == 0 || out[begin - 1] != u')', "an operand directly after a group");
    }
  });
  // Word operators as whole runs of word characters (digits end a run).
  std::size_t i = 0;
  while (i < out.size()) {
    if (!IsNameStartChar(out[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < out.size() && IsNameStartChar(out[j])) ++j;
    Require(!IsOneOf(out.substr(i, j - i), std::begin(WORD_OPERATOR_WORDS),
                     std::end(WORD_OPERATOR_WORDS)),
            "a word operator left in canonical text");
    i = j;
  }
}

}  // namespace vandrelcalc::fuzz

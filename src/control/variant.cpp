// Conversions of automation values to Boolean and text.
#include "vandrelcalc/control/variant.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>

#include "vandrelcalc/number_text.hpp"

#include "base/ascii.hpp"

namespace vandrelcalc::control {

namespace {

constexpr std::u16string_view TRUE_TEXT = u"True";
constexpr std::u16string_view FALSE_TEXT = u"False";
// Enough for any 16-bit integer.
constexpr std::size_t SCALAR_TEXT_CAPACITY = 8;

constexpr bool IsDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }

// "True" and "False" are read in any case of their letters.
bool IsWord(std::u16string_view text, std::u16string_view word) noexcept {
  return std::ranges::equal(text, word, {}, ToLower, ToLower);
}

// A decimal number text: optional sign, digits with at most one ".", at least one digit,
// optional "E" or "e" with optional sign and at least one digit. Answers whether the text
// is one and, if so, whether its value is non-zero (any mantissa digit other than 0), so a
// Boolean never needs the value itself.
bool ReadDecimalIsNonZero(std::u16string_view text, bool& non_zero) noexcept {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
  bool digits = false;
  bool point = false;
  non_zero = false;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsDigit(c)) {
      digits = true;
      non_zero = non_zero || c != u'0';
    } else if (c == u'.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return false;
  if (i == text.size()) return true;
  if (text[i] != u'e' && text[i] != u'E') return false;
  ++i;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
  if (i == text.size()) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(), IsDigit);
}

std::u16string AsciiToText(const char* begin, const char* end) {
  return std::u16string(begin, end);  // the characters are ASCII
}

}  // namespace

Status Variant::ToBoolean(bool& out) const {
  switch (kind()) {
    case VariantKind::Empty:
      out = false;
      return Status{};
    case VariantKind::Boolean:
      out = boolean() != VARIANT_FALSE;
      return Status{};
    case VariantKind::Int16:
      out = int16() != 0;
      return Status{};
    case VariantKind::Double:
      out = real() != 0;  // NaN is not zero
      return Status{};
    case VariantKind::Text: {
      const std::u16string_view trimmed = Trim(text());
      if (IsWord(trimmed, TRUE_TEXT)) {
        out = true;
        return Status{};
      }
      if (IsWord(trimmed, FALSE_TEXT)) {
        out = false;
        return Status{};
      }
      bool non_zero = false;
      if (!ReadDecimalIsNonZero(trimmed, non_zero)) {
        return Status{StatusCode::TypeMismatch, "the text is neither True, False nor a number"};
      }
      out = non_zero;
      return Status{};
    }
  }
  return Status{StatusCode::TypeMismatch};
}

Status Variant::ToText(std::u16string& out) const {
  std::array<char, SCALAR_TEXT_CAPACITY> buffer{};
  char* const begin = buffer.data();
  char* const end = begin + buffer.size();
  switch (kind()) {
    case VariantKind::Empty:
      out.clear();
      return Status{};
    case VariantKind::Boolean:
      out = boolean() != VARIANT_FALSE ? TRUE_TEXT : FALSE_TEXT;
      return Status{};
    case VariantKind::Int16: {
      const auto written = std::to_chars(begin, end, int16());
      out = AsciiToText(begin, written.ptr);
      return Status{};
    }
    case VariantKind::Double:
      // A number as the component writes it everywhere else.
      out = NumberText(real());
      return Status{};
    case VariantKind::Text:
      out = text();
      return Status{};
  }
  return Status{StatusCode::TypeMismatch};
}

std::string_view VariantKindName(VariantKind kind) noexcept {
  switch (kind) {
    case VariantKind::Empty:
      return "Empty";
    case VariantKind::Boolean:
      return "Boolean";
    case VariantKind::Int16:
      return "Int16";
    case VariantKind::Double:
      return "Double";
    case VariantKind::Text:
      return "Text";
  }
  return "Unknown";
}

}  // namespace vandrelcalc::control

// Scanner: cuts the canonical text into delimiter, function, number and variable tokens.
//
// RestText is never shortened: RestPos marks where the unread rest begins, so each scan
// costs only the length of its token, and Token is a view into RestText.
#include <cstddef>
#include <cstdint>

#include "base/errors.hpp"
#include "base/lexicon.hpp"
#include "base/number_text.hpp"
#include "evaluation/grammar.hpp"
#include "base/symbols.hpp"

namespace vandrelcalc {
namespace {

// The lexicon's character classes, narrowed to what a character can start or end; the
// order lets the scanner test several classes with one comparison.
enum CharClass : std::uint8_t {
  OTHER = 0,  // everything above ASCII too
  SPACE,
  SYMBOL,     // a one-character operator symbol
  CONTROL,    // NUL, TAB, LF, CR: delimiters that start no token
  LETTER,     // a-z and "_"
  CAPITAL,    // A-Z: a name that has to be folded before it is looked up
  NUMBER,     // 0-9 and "."
};

constexpr CharClass ScannerClass(std::uint8_t lexicon_class) noexcept {
  if (lexicon_class & CHAR_SPACE) return SPACE;
  if (lexicon_class & CHAR_SYMBOL) return SYMBOL;
  if (lexicon_class & CHAR_CONTROL) return CONTROL;
  if (lexicon_class & (CHAR_LETTER | CHAR_UNDERSCORE)) return LETTER;
  if (lexicon_class & CHAR_CAPITAL) return CAPITAL;
  if (lexicon_class & (CHAR_DIGIT | CHAR_POINT)) return NUMBER;
  return OTHER;
}

struct CharClasses {
  CharClass classes[128];
  constexpr CharClasses() : classes{} {
    for (std::size_t c = 0; c < 128; ++c) classes[c] = ScannerClass(CHARACTER_CLASSES[c]);
  }
};
constexpr CharClasses CHARS{};

constexpr CharClass ClassOf(char16_t c) noexcept { return c < 128 ? CHARS.classes[c] : OTHER; }

// Digits and "." are read as they are passed; anything else before the next delimiter
// still belongs to the token, which ReadNumber then reads (and refuses). Out of line: the
// reading's registers would otherwise be saved for every symbol too.
[[gnu::noinline]] void ScanNumber(Cursor& scan, std::size_t pos) {
  const char16_t* text = scan.RestText.data();
  const std::size_t end = scan.RestEnd;
  ShortNumberReading reading;
  std::size_t stop = pos;
  for (; stop < end; ++stop) {
    const char16_t c = text[stop];
    const auto digit = static_cast<unsigned>(c - u'0');
    if (digit <= 9) {
      reading.Digit(digit);
    } else if (c == u'.') {
      reading.Point();
    } else {
      break;
    }
  }
  bool plain = true;
  for (; stop < end; ++stop) {
    const CharClass c = ClassOf(text[stop]);
    if (c == SYMBOL || c == CONTROL) break;
    plain = false;
  }
  scan.TokenNumberRead = plain && reading.Value(scan.TokenNumber);
  scan.TokenKind = TK_NUMBER;
  scan.Token = std::u16string_view{text + pos, stop - pos};
  scan.RestPos = stop;
}

// Names call out to the function vocabulary and the variable table: kept out of
// ScanToken, whose symbol path then needs no saved registers.
[[gnu::noinline]] void ScanName(ScanParts& parts, std::size_t pos, CharClass first_class) {
  Cursor& scan = parts.Scan;
  const char16_t* text = scan.RestText.data();
  const std::size_t end = scan.RestEnd;
  // Names end only at a delimiter: spaces, letters, digits and "." all belong to them.
  static_assert(CONTROL == SYMBOL + 1);
  unsigned classes_seen = 1U << first_class;
  std::size_t stop = pos + 1;
  for (; stop < end; ++stop) {
    const CharClass c = ClassOf(text[stop]);
    if (static_cast<unsigned>(c - SYMBOL) <= CONTROL - SYMBOL) break;  // SYMBOL or CONTROL
    classes_seen |= 1U << c;
  }
  const bool canonical = (classes_seen & ((1U << CAPITAL) | (1U << SPACE))) == 0;
  const std::u16string_view token{text + pos, stop - pos};
  scan.RestPos = stop;
  if (canonical) {
    if (const auto function = FunctionIdOf(token)) {
      scan.TokenKind = TK_FUNCTION;
      scan.TokenFunction = *function;
      scan.Token = token;
      return;
    }
    // The host's words: a function token, or a constant read as its exact value.
    if (parts.Host != nullptr) {
      if (const HostWords::Word* word = parts.Host->Find(token)) {
        scan.Token = token;
        if (word->is_function) {
          scan.TokenKind = TK_FUNCTION;
          scan.TokenFunction = FunctionId::Host;
          scan.TokenSlot = static_cast<std::int32_t>(word->function);
        } else {
          scan.TokenKind = TK_NUMBER;
          scan.TokenNumber = word->value;
          scan.TokenNumberRead = true;
        }
        return;
      }
    }
  }
  // The kind is set before the variable is created: if creation fails, the token
  // stays empty with this kind, as the levels above then see it.
  scan.TokenKind = TK_VARIABLE;
  scan.Token = {};
  scan.TokenSlot = parts.Vars.Intern(token, canonical);
  scan.Token = token;
}

// The character starts no token; it stays at the front of the rest.
[[gnu::noinline]] void ScanBadSymbol(Cursor& scan, ErrorSink& errors) {
  scan.TokenKind = TK_NONE;
  scan.Token = {};
  ReportError(errors, ERR_BAD_SYMBOL, CanonicalSite(scan.RestPos, scan.RestPos + 1));
}

}  // namespace

void TakeVariable(ScanParts& parts, const CanonicalToken& token, std::size_t at) {
  Cursor& scan = parts.Scan;
  const std::u16string_view name{scan.RestText.data() + at, token.length};
  scan.RestPos = at + token.length;
  ++scan.NextToken;
  scan.TokenOp = Op::None;
  // As ScanName: the kind first, the token once its variable exists.
  scan.TokenKind = TK_VARIABLE;
  scan.Token = {};
  scan.TokenSlot = parts.Vars.Intern(name, true);
  scan.Token = name;
}

void ScanToken(ScanParts& parts) { NextToken(parts); }

void ReadTextToken(ScanParts& parts) {
  Cursor& scan = parts.Scan;
  const char16_t* text = scan.RestText.data();
  std::size_t pos = scan.RestPos;
  const std::size_t end = scan.RestEnd;  // trailing spaces are never part of the rest
  while (pos < end && text[pos] == u' ') ++pos;
  scan.RestPos = pos;
  scan.TokenOp = Op::None;
  if (pos >= end) {
    scan.TokenKind = TK_NONE;
    scan.Token = {};
    return;
  }

  const char16_t first = text[pos];
  const CharClass first_class = ClassOf(first);
  if (first_class == SYMBOL) {
    // A two-character symbol needs a third character behind it: a remaining ">=" is
    // read as ">" and then "=".
    std::size_t length = 1;
    Op op = SingleSymbol(first);
    if (end - pos >= 3) {
      const Op pair = PairedSymbol(first, text[pos + 1]);
      if (pair != Op::None) {
        length = 2;
        op = pair;
      }
    }
    scan.Token = std::u16string_view{text + pos, length};
    scan.TokenOp = op;
    scan.TokenKind = TK_DELIMITER;
    scan.RestPos = pos + length;
    return;
  }

  if (first_class == NUMBER) {
    ScanNumber(scan, pos);
    return;
  }
  if (first_class >= LETTER) {
    ScanName(parts, pos, first_class);
    return;
  }
  ScanBadSymbol(scan, parts.Errors);
}

}  // namespace vandrelcalc

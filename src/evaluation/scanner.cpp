// Scanner: cuts the canonical text into delimiter, function, number and variable tokens.
//
// RestText is never shortened: RestPos marks where the unread rest begins, so each scan
// costs only the length of its token, and Token is a view into RestText.
#include <cstddef>
#include <cstdint>

#include "base/attributes.hpp"
#include "base/errors.hpp"
#include "base/fast_paths.hpp"
#include "base/lexicon.hpp"
#include "base/number_text.hpp"
#include "evaluation/grammar.hpp"
#include "base/symbols.hpp"

namespace vandrelcalc {
namespace {

// Digits and "." are read as they are passed; anything else before the next delimiter
// still belongs to the token, which ReadNumber then reads (and refuses). Out of line: the
// reading's registers would otherwise be saved for every symbol too.
VANDRELCALC_OUT_OF_LINE void ScanNumber(Cursor& scan, std::size_t pos) {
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
    if (ClassOfCharacter(text[stop]) & CHAR_DELIMITER) break;
    plain = false;
  }
  // Without fast paths the grammar reads every number token by the one general reading.
  double value = 0;
  const bool read = FAST_PATHS && plain && reading.Value(value);
  static_cast<ScannedToken&>(scan) = ScannedToken::Number(value, read);
  scan.Token = std::u16string_view{text + pos, stop - pos};
  scan.RestPos = stop;
}

// Names call out to the function vocabulary and the variable table: kept out of
// ScanToken, whose symbol path then needs no saved registers.
VANDRELCALC_OUT_OF_LINE void ScanName(ScanParts& parts, std::size_t pos,
                                      std::uint16_t first_class) {
  Cursor& scan = parts.Scan;
  const char16_t* text = scan.RestText.data();
  const std::size_t end = scan.RestEnd;
  // Names end only at a delimiter: spaces, letters, digits and "." all belong to them.
  std::uint16_t classes_seen = first_class;
  std::size_t stop = pos + 1;
  for (; stop < end; ++stop) {
    const std::uint16_t c = ClassOfCharacter(text[stop]);
    if (c & CHAR_DELIMITER) break;
    classes_seen |= c;
  }
  const bool canonical = (classes_seen & (CHAR_CAPITAL | CHAR_SPACE)) == 0;
  const std::u16string_view token{text + pos, stop - pos};
  scan.RestPos = stop;
  if (canonical) {
    if (const auto function = FunctionIdOf(token)) {
      static_cast<ScannedToken&>(scan) = ScannedToken::Function(*function);
      scan.Token = token;
      return;
    }
    // The host's words: a function token, or a constant read as its exact value (a changing
    // one as it stands now, with its slot for a program to read at every run).
    if (parts.Host != nullptr) {
      if (const HostWords::Word* word = parts.Host->Find(token)) {
        const std::uint32_t index = word->function;
        static_cast<ScannedToken&>(scan) =
            word->is_function ? ScannedToken::HostFunction(index)
            : word->changing
                ? ScannedToken::ChangingConstant(index, parts.Host->ChangingValueAt(index))
                : ScannedToken::HostConstant(word->value);
        scan.Token = token;
        return;
      }
    }
  }
  // The kind is set before the variable is created: if creation fails, the token
  // stays empty with this kind, as the levels above then see it.
  static_cast<ScannedToken&>(scan) = ScannedToken::Variable();
  scan.Token = {};
  scan.TokenSlot = parts.StrictNames ? parts.Vars.Lookup(token, canonical)
                                     : parts.Vars.Intern(token, canonical);
  scan.Token = token;
}

// The character starts no token; it stays at the front of the rest.
VANDRELCALC_OUT_OF_LINE void ScanBadSymbol(Cursor& scan, ErrorSink& errors) {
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
  // As ScanName: the kind first, the token once its variable exists.
  static_cast<ScannedToken&>(scan) = token.scanned;
  scan.Token = {};
  scan.TokenSlot = parts.StrictNames ? parts.Vars.Lookup(name, true) : parts.Vars.Intern(name, true);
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

  if (ReadSymbol(scan, pos, end)) return;
  const std::uint16_t first_class = ClassOfCharacter(text[pos]);
  if (first_class & CHAR_NUMBER) {
    ScanNumber(scan, pos);
    return;
  }
  if (first_class & CHAR_WORD) {
    ScanName(parts, pos, first_class);
    return;
  }
  ScanBadSymbol(scan, parts.Errors);
}

}  // namespace vandrelcalc

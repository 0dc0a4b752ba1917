// The names and numbers of a canonical text, for a scanner that takes them instead of
// reading them: what the scanner tells of each, and its place in the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/lexicon.hpp"

namespace vandrelcalc {

enum TokenKindValue : std::int16_t {
  TK_NONE = 0,
  TK_DELIMITER = 101,
  TK_FUNCTION = 102,
  TK_NUMBER = 103,
  TK_VARIABLE = 104,
};

// What the scanner tells of the token it read, besides its text.
struct ScannedToken {
  // For TK_VARIABLE: its slot, or 0 to look it up by name; for a host's function
  // (FunctionId::Host): its index among the host's functions; for TK_NUMBER: 0, or for a
  // host's changing constant 1 + its value's slot.
  std::int32_t TokenSlot = 0;
  std::int16_t TokenKind = TK_NONE;
  Op TokenOp = Op::None;                       // for TK_DELIMITER; Op::None for every other kind
  FunctionId TokenFunction = FunctionId::Iif;  // for TK_FUNCTION
  // For TK_NUMBER: its value, when it could be read on the way; otherwise the grammar
  // reads the token.
  double TokenNumber = 0;
  bool TokenNumberRead = false;

  // The one way each kind of name or number token is made, by the scanner as it reads and
  // by the quick rewriting as it cuts.
  static constexpr ScannedToken Number(double value, bool read) noexcept {
    return {0, TK_NUMBER, Op::None, FunctionId::Iif, value, read};
  }
  static constexpr ScannedToken Function(FunctionId function) noexcept {
    return {0, TK_FUNCTION, Op::None, function, 0, false};
  }
  static constexpr ScannedToken HostFunction(std::uint32_t index) noexcept {
    return {static_cast<std::int32_t>(index), TK_FUNCTION, Op::None, FunctionId::Host, 0, false};
  }
  // A host's constant is read as its exact value.
  static constexpr ScannedToken HostConstant(double value) noexcept { return Number(value, true); }
  // A changing one is read as its value now, and a program reads its slot at every run.
  static constexpr ScannedToken ChangingConstant(std::uint32_t slot, double value) noexcept {
    return {static_cast<std::int32_t>(slot) + 1, TK_NUMBER, Op::None, FunctionId::Iif, value, true};
  }
  // Its slot is found when the grammar reaches the name.
  static constexpr ScannedToken Variable() noexcept {
    return {0, TK_VARIABLE, Op::None, FunctionId::Iif, 0, false};
  }
};

// A name or number of the text. A variable's slot is left for the scanner: reading a name creates
// its variable, and only the names the grammar reaches are read.
struct CanonicalToken {
  ScannedToken scanned;
  std::uint32_t start = 0;  // position in the canonical text
  std::uint32_t length = 0;
};

// The names and numbers in the order of the text.
class CanonicalTokens {
 public:
  // Room for `count` tokens from the start on; the writer fills them and says how many.
  CanonicalToken* Room(std::size_t count) {
    if (storage_.size() < count) storage_.resize(count);
    return storage_.data();
  }
  void SetCount(std::size_t count) noexcept { count_ = count; }

  const CanonicalToken* Data() const noexcept { return storage_.data(); }
  std::size_t Size() const noexcept { return count_; }

 private:
  std::vector<CanonicalToken> storage_;
  std::size_t count_ = 0;
};

}  // namespace vandrelcalc

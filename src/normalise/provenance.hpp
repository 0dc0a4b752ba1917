// Provenance: where each character of the working and canonical texts came from in the
// host's text, recorded only when an error has to be pointed at. The rewriting is written
// once, over a tracker: NoProvenance, whose members do nothing and vanish when inlined, or
// Provenance, which the diagnostic's second run of the rewriting uses.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "base/errors.hpp"

namespace vandrelcalc {

constexpr TextSpan Union(TextSpan a, TextSpan b) noexcept {
  return {std::min(a.start, b.start), std::max(a.end, b.end)};
}

struct NoProvenance {
  // The number-literal pass: characters copied from the host's text, and the characters
  // of a rewritten literal.
  void Copied(std::size_t, std::size_t, std::size_t) noexcept {}
  void Rewritten(std::size_t, std::size_t, TextSpan) noexcept {}
  // The second pass: the working text is the literal pass's result; its unread rest moves
  // back by `shift` when the canonical text catches up with it.
  void Shifted(std::size_t) noexcept {}
  TextSpan WorkingPiece(std::size_t) const noexcept { return {}; }
  TextSpan WorkingPieces(std::size_t, std::size_t) const noexcept { return {}; }
  void Wrote(std::size_t, TextSpan) noexcept {}
  TextSpan Written(std::size_t, std::size_t) const noexcept { return {}; }
  // What the refusals point at.
  void Refused(TextSpan) noexcept {}
  void SideBySide(TextSpan) noexcept {}
  void Unbalanced(const char16_t*, std::size_t) noexcept {}
};

class Provenance {
 public:
  void Copied(std::size_t dest_at, std::size_t host_at, std::size_t count) {
    Fit(working_, dest_at + count);
    for (std::size_t i = 0; i < count; ++i) {
      const auto at = static_cast<std::uint32_t>(host_at + i);
      working_[dest_at + i] = {at, at + 1};
    }
  }
  void Rewritten(std::size_t dest_from, std::size_t dest_to, TextSpan literal) {
    Fit(working_, dest_to);
    for (std::size_t i = dest_from; i < dest_to; ++i) working_[i] = literal;
  }

  void Shifted(std::size_t shift) noexcept { shift_ += shift; }
  TextSpan WorkingPiece(std::size_t pos) const { return working_[pos - shift_]; }
  TextSpan WorkingPieces(std::size_t from, std::size_t to) const {
    TextSpan piece = WorkingPiece(from);
    for (std::size_t i = from + 1; i < to; ++i) piece = Union(piece, WorkingPiece(i));
    return piece;
  }
  void Wrote(std::size_t at, TextSpan piece) {
    Fit(canonical_, at + 1);
    canonical_[at] = piece;
  }
  TextSpan Written(std::size_t from, std::size_t to) const {
    TextSpan piece = canonical_[from];
    for (std::size_t i = from + 1; i < to; ++i) piece = Union(piece, canonical_[i]);
    return piece;
  }

  void Refused(TextSpan token) {
    if (!refused_) refused_ = token;
  }
  void SideBySide(TextSpan pair) {
    if (!side_by_side_) side_by_side_ = pair;
  }
  // The canonical text `text` of `length` characters does not balance: the first ")" that
  // closes nothing, else the first "(" that is never closed.
  void Unbalanced(const char16_t* text, std::size_t length) {
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < length; ++i) {
      if (text[i] == u'(') {
        open.push_back(i);
      } else if (text[i] == u')') {
        if (open.empty()) {
          unbalanced_ = canonical_[i];
          return;
        }
        open.pop_back();
      }
    }
    if (!open.empty()) unbalanced_ = canonical_[open.front()];
  }

  // After the rewriting: the pieces of the canonical text's characters, and the spans the
  // refusals point at.
  std::vector<TextSpan>& CanonicalPieces() noexcept { return canonical_; }
  const std::optional<TextSpan>& RefusedToken() const noexcept { return refused_; }
  const std::optional<TextSpan>& GroupsSideBySide() const noexcept { return side_by_side_; }
  const std::optional<TextSpan>& UnbalancedParenthesis() const noexcept { return unbalanced_; }

 private:
  static void Fit(std::vector<TextSpan>& pieces, std::size_t size) {
    if (pieces.size() < size) pieces.resize(std::max(size, pieces.size() * 2));
  }

  std::vector<TextSpan> working_;
  std::vector<TextSpan> canonical_;
  std::size_t shift_ = 0;
  std::optional<TextSpan> refused_;
  std::optional<TextSpan> side_by_side_;
  std::optional<TextSpan> unbalanced_;
};

}  // namespace vandrelcalc

// The writer of the canonical text, which writes over the part of the working text
// already read.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "base/errors.hpp"
#include "base/lexicon.hpp"
#include "normalise/rules.hpp"

namespace vandrelcalc {

// The canonical text gets at most one "0" per replacement text (Put makes room for one):
// none starts with a sign, and at most one sign follows "(" in it.
constexpr bool NeedsAtMostOneZero(std::u16string_view text) {
  if (!text.empty() && TakesZeroBefore(text[0], text.data(), 0)) return false;
  int zeros = 0;
  for (std::size_t i = 1; i < text.size(); ++i) zeros += TakesZeroBefore(text[i], text.data(), i);
  return zeros <= 1;
}
static_assert([] {
  for (const ConstantWord& entry : CONSTANTS) {
    if (!NeedsAtMostOneZero(entry.replacement)) return false;
  }
  for (const FunctionWord& entry : FUNCTIONS) {
    if (!NeedsAtMostOneZero(entry.spelling)) return false;
  }
  return true;
}());

// One string holds both texts: the canonical text grows from the front while the working
// text is read further on, so a text needs no second buffer and no copy. Leaving out
// spaces, TABs, CR LF pairs and the characters of word operators keeps the writing behind
// the reading; a "0" before a sign or a replacement longer than its name can catch up
// with it, and then the unread rest moves further back once, with room to spare.
//
// The reader passes its position wherever room may be made and moves on by what comes
// back when the rest moved; characters before the writing position are no longer part
// of the working text.
//
// `track` learns where each character written came from (see normalise/provenance.hpp).
template <class Tracker>
class CanonicalWriter {
 public:
  CanonicalWriter(std::u16string& s, Tracker& track) noexcept
      : s_(s), data_(s.data()), end_(s.size()), track_(track) {}
  CanonicalWriter(const CanonicalWriter&) = delete;
  CanonicalWriter& operator=(const CanonicalWriter&) = delete;

  // The working text from the writing position on; valid until the rest moves.
  char16_t* Data() const noexcept { return data_; }
  std::size_t WorkingEnd() const noexcept { return end_; }
  std::size_t WritePosition() const noexcept { return write_; }

  // Keeps `count` characters of a name or number written at the writing position
  // directly (never delimiters or spaces).
  void Advance(std::size_t count) noexcept {
    if (count == 0) return;
    write_ += count;
    after_cr_ = false;
  }

  // Makes room for `count` characters before the unread rest, which begins at `unread`.
  // Returns how far the rest moved back (usually not at all).
  std::size_t MakeRoom(std::size_t unread, std::size_t count) {
    return write_ + count <= unread ? 0 : MoveRest(unread, count);
  }

  // A delimiter, an operator symbol or a character of a replacement text, read before
  // position `unread`, which came from `piece` of the host's text. Returns how far the
  // unread rest moved back.
  std::size_t Put(char16_t c, std::size_t unread, TextSpan piece) {
    std::size_t moved = 0;
    switch (c) {
      case u'\t':
        return 0;
      case u'\n':
        if (after_cr_) {  // the CR before it was the last character kept
          --write_;
          after_cr_ = false;
          return 0;
        }
        break;
      case u'+':
      case u'-':
        if (TakesZeroBefore(c, data_, write_)) {
          moved = MakeRoom(unread, 2);
          track_.Wrote(write_, piece);  // the "0" belongs to its sign
          data_[write_++] = u'0';
          ++zeros_;
        }
        break;
      case u'(':
        groups_.Open();
        break;
      case u')':
        groups_.Close();
        break;
      default:
        break;
    }
    after_cr_ = c == u'\r';
    track_.Wrote(write_, piece);
    data_[write_++] = c;
    return moved;
  }

  // A replacement text for a name that ended before position `unread`. Returns how far
  // the unread rest moved back.
  std::size_t Put(std::u16string_view replacement, std::size_t unread, TextSpan piece) {
    // A replacement never starts with a sign and holds at most one "(" before a sign.
    const std::size_t moved = MakeRoom(unread, replacement.size() + 1);
    for (const char16_t c : replacement) Put(c, unread + moved, piece);
    return moved;
  }

  // Length of the text without spaces, TABs and CR LF pairs, before the signs' zeros.
  std::size_t RemovedLength() const noexcept { return write_ - zeros_; }
  bool Balanced() const noexcept { return groups_.Balanced(); }

  // The canonical text is complete: the string becomes it.
  void Finish() { s_.resize(write_); }

 private:
  static constexpr std::size_t ROOM_SLACK = 16;

  // Moves the unread rest back so that `count` characters fit before it, with room to
  // spare for the rest of the pass: the string at least doubles.
  std::size_t MoveRest(std::size_t unread, std::size_t count) {
    const std::size_t rest = end_ - unread;
    const std::size_t shift = write_ + count - unread + end_ + ROOM_SLACK;
    s_.resize(end_ + shift);
    data_ = s_.data();
    std::memmove(data_ + unread + shift, data_ + unread, rest * sizeof(char16_t));
    end_ += shift;
    track_.Shifted(shift);
    return shift;
  }

  std::u16string& s_;
  char16_t* data_;
  std::size_t end_;  // end of the working text
  std::size_t write_ = 0;
  std::size_t zeros_ = 0;
  GroupBalance groups_;
  bool after_cr_ = false;
  Tracker& track_;
};

}  // namespace vandrelcalc

// PreparedText: what an evaluation of one fixed text does before the grammar, worked out
// once: folding, the blank and comment tests, the rewriting with what it reported, and
// the program of the canonical text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.hpp"
#include "base/host_words.hpp"
#include "evaluation/program.hpp"

namespace vandrelcalc {

struct PreparedText {
  enum class Kind : std::uint8_t { Blank, NoteLine, Code };
  Kind kind = Kind::Code;
  std::u16string exp;        // folded and cut before its comment, as Exp comes back
  std::u16string canonical;  // the rewriting's text, when it reported nothing

  // What the rewriting reported, in order, with where: at most a literal's
  // ERR_BAD_ARGUMENT and then one refusal of its own.
  std::vector<ReportedError> rewriting_reports;
  std::optional<bool> rewriting_failed;  // its failure: true for an overflow

  std::optional<Program> program;  // nothing: the grammar reads the canonical text
  // The host's words' generation with which a run may go straight to the program: that
  // of words_generation for code the rewriting reported nothing for, with a program in
  // register form; NO_QUICK_RUN, which no generation reaches, otherwise. One compare with
  // the words' generation tells both.
  static constexpr std::uint64_t NO_QUICK_RUN = ~std::uint64_t{0};
  std::uint64_t quick_generation = NO_QUICK_RUN;

  // The text as the host passed it, and the generation of the host's words it was worked
  // out with: after a change of them it is worked out again.
  std::u16string source;
  std::uint64_t words_generation = 0;
};

// Works out the steps before the grammar for `text`, with the host's words as they stand;
// reports nothing and never fails.
PreparedText PrepareText(std::u16string text, const HostWords& words);

}  // namespace vandrelcalc

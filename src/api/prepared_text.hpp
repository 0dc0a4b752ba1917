// PreparedText: what an evaluation of one fixed text does before the grammar, worked out
// once: folding, the blank and comment tests, the rewriting with what it reported, and
// the program of the canonical text.
#pragma once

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
  // Code the rewriting reported nothing for, with a program in register form: a run may
  // go straight to it.
  bool optimistic = false;

  // The text as the host passed it, and the generation of the host's words it was worked
  // out with: after a change of them it is worked out again.
  std::u16string source;
  std::uint64_t words_generation = 0;
};

// Works out the steps before the grammar for `text`, with the host's words as they stand;
// reports nothing and never fails.
PreparedText PrepareText(std::u16string text, const HostWords& words);

}  // namespace vandrelcalc

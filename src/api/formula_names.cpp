// Evaluator::Names: the grammar reads the canonical text with actions that note names
// (evaluation/name_collector.hpp); the rewriting's trace maps their canonical spans back
// to the host's text, and tells which numbers are built-in constants it replaced.
#include "api/formula_names.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

#include "api/diagnostic.hpp"
#include "api/entry.hpp"
#include "api/evaluator_state.hpp"
#include "api/prepared_binding.hpp"
#include "base/ascii.hpp"
#include "base/failure.hpp"
#include "base/lexicon.hpp"
#include "evaluation/name_collector.hpp"
#include "normalise/provenance.hpp"
#include "normalise/rewrite.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc {
namespace {

// Each list keeps a name once, at its first appearance.
class NameList {
 public:
  explicit NameList(std::vector<NameUse>& list) : list_(list) {}
  void Add(std::u16string_view name, TextSpan span) {
    if (!seen_.emplace(name).second) return;
    list_.push_back({Utf16ToUtf8(name), span.start, span.end});
  }

 private:
  std::vector<NameUse>& list_;
  std::unordered_set<std::u16string> seen_;
};

// The host's span of canonical characters [start, end).
TextSpan HostSpan(const std::vector<TextSpan>& pieces, std::uint32_t start, std::uint32_t end) {
  TextSpan span = pieces[start];
  for (std::uint32_t i = start + 1; i < end; ++i) span = Union(span, pieces[i]);
  return span;
}

}  // namespace

FormulaNames NamesOf(const PreparedText& prepared, const HostWords& words) {
  FormulaNames names;
  // Folding keeps positions: the host's code part is as long as the folded one.
  const std::u16string_view host_text =
      std::u16string_view{prepared.source}.substr(0, prepared.exp.size());
  names.text = host_text;
  if (prepared.kind != PreparedText::Kind::Code) return names;
  ThrowIfEveryRunFails(prepared);
  const HostWords* host = words.Empty() ? nullptr : &words;
  if (!prepared.rewriting_reports.empty()) {
    names.diagnostic =
        ResolveDiagnostic(prepared.exp, host_text, prepared.rewriting_reports, host);
    return names;
  }
  NameCollector collector;
  collector.Host = host;
  try {
    CollectNames(collector, prepared.canonical);
  } catch (const ArithmeticFailure& failure) {
    throw CallFailed(failure.overflow ? FailureKind::Overflow : FailureKind::InvalidArgument,
                     "the names of the expression could not be worked out");
  }
  if (collector.Errors.ErrorCaptured) {
    names.diagnostic = ResolveDiagnostic(prepared.exp, host_text, collector.Errors.Reports, host);
  }
  if (collector.Names.empty()) return names;

  // The grammar notes a call after its arguments and a store after its right-hand side:
  // in the order of the text, each list is in the order of first appearance.
  std::stable_sort(collector.Names.begin(), collector.Names.end(),
                   [](const NotedName& a, const NotedName& b) { return a.start < b.start; });
  const RewritingTrace trace = TraceRewriting(prepared.exp, host);
  NameList reads(names.reads), assigns(names.assigns), functions(names.functions),
      constants(names.constants);
  for (const NotedName& noted : collector.Names) {
    const TextSpan span = HostSpan(trace.pieces, noted.start, noted.end);
    switch (noted.kind) {
      case NameUseKind::Read:
        reads.Add(noted.name, span);
        break;
      case NameUseKind::Assigned:
        assigns.Add(noted.name, span);
        break;
      case NameUseKind::Function:
        functions.Add(noted.name, span);
        break;
      case NameUseKind::Number: {
        if (!noted.name.empty()) {
          constants.Add(noted.name, span);
          break;
        }
        // A number the rewriting wrote for a constant's name comes from that name.
        std::u16string written = prepared.exp.substr(span.start, span.end - span.start);
        LowerInPlace(written);
        if (IsConstantName(written)) constants.Add(written, span);
        break;
      }
    }
  }
  return names;
}

FormulaNames Evaluator::Names(std::u16string_view text) const {
  return NamesOf(PrepareText(std::u16string{text}, state_->Words), state_->Words);
}

FormulaNames Evaluator::Names(std::string_view text) const {
  return Names(std::u16string_view{Utf8ToUtf16(text)});
}

FormulaNames PreparedExpression::Names() const {
  if (binding_ == nullptr || binding_->state == nullptr) {
    throw CallFailed(FailureKind::InvalidArgument, "the prepared expression's instance has ended");
  }
  const HostWords& words = binding_->state->Words;
  const PreparedText& text = binding_->text;
  if (text.words_generation == words.Generation()) return NamesOf(text, words);
  // The host's words changed since: the next evaluation works the text out again.
  return NamesOf(PrepareText(text.source, words), words);
}

}  // namespace vandrelcalc

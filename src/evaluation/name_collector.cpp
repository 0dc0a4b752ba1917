// NameCollector: the names the grammar's actions note, and CollectNames, which has the
// grammar read a canonical text with them.
#include "evaluation/name_collector.hpp"

#include <utility>

#include "base/ascii.hpp"

#include "evaluation/grammar.hpp"

namespace vandrelcalc {

void NameCollector::NoteToken(NameUseKind kind, std::u16string name) {
  const auto start = static_cast<std::uint32_t>(Scan.Token.data() - Scan.RestText.data());
  Names.push_back({kind, std::move(name), start, start + static_cast<std::uint32_t>(Scan.Token.size())});
}

void NameCollector::Report(Parts& collector, ErrorCode n) {
  ReportError(collector.Errors, n, collector.Scan.TokenSite());
}

double NameCollector::Number(Parts& collector, double) {
  // A host's constant stays a name in the canonical text; a number starts with no letter.
  const std::u16string_view token = collector.Scan.Token;
  const bool host_constant = !token.empty() && (ClassOfCharacter(token[0]) & CHAR_WORD) != 0;
  collector.NoteToken(NameUseKind::Number, host_constant ? std::u16string{token} : std::u16string{});
  return 0;
}

double NameCollector::KnownVariable(Parts& collector) { return Variable(collector); }

// A variable's name as the table keeps it: a token that needs folding has no slot of its own.
std::u16string NameCollector::VariableName(std::u16string_view token, std::int32_t slot) const {
  return slot != 0 ? std::u16string{Vars.NameAt(slot)} : FoldedName(token);
}

double NameCollector::Variable(Parts& collector) {
  const Cursor& scan = collector.Scan;
  collector.NoteToken(NameUseKind::Read, collector.VariableName(scan.Token, scan.TokenSlot));
  return 0;
}

double NameCollector::Call(Parts& collector, FunctionId function, std::uint32_t name_start,
                           std::int32_t, double) {
  const std::u16string_view text = collector.Scan.RestText;
  std::size_t end = name_start;
  while (end < text.size() && !IsDelimiterChar(text[end])) ++end;
  // A built-in is named by its canonical spelling, whatever alias the text used.
  const std::u16string_view name =
      function == FunctionId::Host ? text.substr(name_start, end - name_start)
                                   : FunctionOf(FunctionOf(function).canonical).spelling;
  collector.Names.push_back(
      {NameUseKind::Function, std::u16string{name}, name_start, static_cast<std::uint32_t>(end)});
  return 0;
}

std::int32_t NameCollector::AssignmentTarget(Parts& collector, std::u16string_view name,
                                             std::int32_t name_slot) {
  const auto start = static_cast<std::uint32_t>(name.data() - collector.Scan.RestText.data());
  collector.targets_.push_back({NameUseKind::Assigned, collector.VariableName(name, name_slot),
                                start, start + static_cast<std::uint32_t>(name.size())});
  return static_cast<std::int32_t>(collector.targets_.size() - 1);
}

void NameCollector::Store(Parts& collector, std::int32_t target, std::u16string_view, double) {
  collector.Names.push_back(collector.targets_[static_cast<std::size_t>(target)]);
}

void CollectNames(NameCollector& collector, std::u16string_view canonical) {
  collector.Errors.Settings.ErrorShowEnabled = false;
  collector.Scan.RestText.assign(canonical);
  collector.Scan.Start();
  ScanToken(collector);
  if (collector.Scan.Token.empty()) return;  // no first token
  ReadNames(collector);
}

}  // namespace vandrelcalc

// NameCollector: the grammar's actions that note the names a text uses instead of
// computing with them, with the parts the grammar reads while it notes them.
//
// The grammar reads the canonical text as it does for an evaluation; where it would read a
// variable, store into one, call a function or take a number, these actions note the name
// and its canonical span. Nothing is computed, so only the reports made while reading (a
// syntax error, a missing ")", a character that starts no token, the nesting bound) are
// recorded, in the collector's own error sink. The scanner reads on parts of the
// collector's own: the variables it creates there stay there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.hpp"
#include "base/lexicon.hpp"
#include "evaluation/evaluation_parts.hpp"

namespace vandrelcalc {

// What a noted name is to the text.
enum class NameUseKind : std::uint8_t { Read, Assigned, Function, Number };

// One name as the grammar met it, in the order it met them. For Number: the name of the
// host's constant the scanner read as a number, or empty for a number of the canonical
// text (which may stand for a built-in constant the rewriting replaced).
struct NotedName {
  NameUseKind kind;
  std::u16string name;
  std::uint32_t start;  // the canonical span
  std::uint32_t end;
};

class NameCollector : public ScanParts {
 public:
  using Parts = NameCollector;

  int GroupDepth = 0;  // groups open at the scanner's position

  // The names in the order met; an assignment's target comes after its right-hand side,
  // where the store happens.
  std::vector<NotedName> Names;

  // The actions, as the grammar calls them (grammar.cpp says what each stands for). The
  // values the grammar passes along mean nothing here.
  static void Report(Parts& collector, ErrorCode n);
  static double Number(Parts& collector, double number);
  static double KnownVariable(Parts& collector);
  static double Variable(Parts& collector);
  static double Negate(Parts&, double) { return 0; }
  static double Binary(Parts&, Op, std::uint32_t, double, double) { return 0; }
  static double GroupValue(Parts&, double) { return 0; }
  static void ArgumentsWithoutGroup(Parts&) {}
  static double EmptyList(Parts&) { return 0; }
  static double Call(Parts& collector, FunctionId function, std::uint32_t name_start,
                     std::int32_t host_function, double value);
  static std::int32_t AssignmentTarget(Parts& collector, std::u16string_view name,
                                       std::int32_t name_slot);
  static void Store(Parts& collector, std::int32_t target, std::u16string_view name,
                    double value);
  static void OneItemList(Parts&, double) {}
  static std::size_t OpenList(Parts&, double) { return 0; }
  static double AddItem(Parts&, double, double) { return 0; }
  static void CloseList(Parts&, std::size_t) {}

 private:
  void NoteToken(NameUseKind kind, std::u16string name);
  std::u16string VariableName(std::u16string_view token, std::int32_t slot) const;

  // Assignment targets met so far, by the index AssignmentTarget hands the grammar.
  std::vector<NotedName> targets_;
};

// Reads the canonical text `canonical` with the grammar, these actions noting its names.
// Throws what the scanner throws (a name past the name-list bound).
void CollectNames(NameCollector& collector, std::u16string_view canonical);

// Defined with the grammar (grammar.cpp).
void ReadNames(NameCollector& collector);

}  // namespace vandrelcalc

// Fuzz target: one evaluation on a fresh instance, through both text overloads, and the
// returned Exp evaluated again as a fixed point.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "invariants.hpp"

namespace vandrelcalc::fuzz {
namespace {

// The UTF-8 overload agrees with the UTF-16 one, and refuses malformed UTF-8 untouched.
void CheckUtf8Overload(std::string_view bytes, const Outcome& reference) {
  Evaluator calc;
  calc.SetErrorShowEnabled(false);
  std::string exp{bytes};
  if (FindInvalidUtf8(bytes)) {
    try {
      calc.GetExpressionValue(exp);
      Violation("malformed UTF-8 was evaluated");
    } catch (const CallFailed& failure) {
      Require(failure.kind() == FailureKind::InvalidArgument, "malformed UTF-8 failed as overflow");
    }
    Require(exp == bytes, "a refused UTF-8 text was changed");
    return;
  }
  std::string result;
  bool failed = false;
  try {
    result = calc.GetExpressionValue(exp);
  } catch (const CallFailed& failure) {
    failed = true;
    Require(reference.failed && failure.kind() == reference.failure,
            "the UTF-8 overload failed where the UTF-16 one did not");
  }
  Require(failed == reference.failed, "the UTF-8 overload did not fail where the UTF-16 one did");
  Require(exp == Utf16ToUtf8(reference.exp), "the UTF-8 overload returned another Exp");
  Require(result == Utf16ToUtf8(reference.result), "the UTF-8 overload returned another result");
  Require(SameBits(calc.NumericalResult(), reference.numerical),
          "the UTF-8 overload left another NumericalResult");
  Require(calc.ErrorNumber() == reference.error_number, "the UTF-8 overload left another error");
}

// The Exp that comes back is folded and cut already: evaluating it again changes nothing.
void CheckExpIsAFixedPoint(const Outcome& first, std::u16string_view first_listing) {
  if (!first.failed && (first.result.empty() || first.result == RESULT_NOTE_LINE)) return;
  Instance again;
  const Outcome second = again.Evaluate(first.exp);
  Require(second.exp == first.exp, "the returned Exp changes when evaluated again");
  Require(second.result == first.result && second.failed == first.failed &&
              (!first.failed || second.failure == first.failure),
          "the returned Exp evaluates to another result");
  Require(second.error_number == first.error_number && SameBits(second.numerical, first.numerical),
          "the returned Exp evaluates with another error state");
  Require(again.calc.VarsList() == first_listing, "the returned Exp leaves another listing");
}

}  // namespace
}  // namespace vandrelcalc::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vandrelcalc::fuzz;
  const std::u16string input = DecodeInput(data, size);

  Instance fresh;
  const Outcome outcome = fresh.Evaluate(input);
  FailureContext context;
  context.name_list_growth_bound = NameListGrowthBound(outcome.exp.size());
  CheckOutcome(outcome, context);
  Require(outcome.listing_in_box.empty(), "the error box of a fresh instance saw a listing");

  const std::u16string listing = fresh.calc.VarsList();
  const Listing lines = ParseListing(listing);
  // A fresh instance has an empty listing and table: after a completed call both still
  // agree, whether or not the grammar ran.
  if (!outcome.failed) CheckListingMatchesTable(lines, fresh.calc);

  CheckUtf8Overload({reinterpret_cast<const char*>(data), size}, outcome);
  CheckExpIsAFixedPoint(outcome, listing);
  return 0;
}

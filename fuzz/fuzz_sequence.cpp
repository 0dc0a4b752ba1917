// Fuzz target: a sequence of evaluations and commands on one instance, variables carried
// from line to line.
//
// The input is split into lines at LF. A line that starts with one of the commands below
// drives the instance; any other line is evaluated. Each line runs on two instances: the
// eager one reads and checks the listing after every step, the lazy one only when a
// ":list" line asks; both must agree on everything, the listing included.
//
//   :clear          ClearVarList
//   :get NAME       GetVariableValue(NAME)
//   :list           VarsList of both instances compared
//   :show           ErrorShowEnabled toggled
//   :caption TEXT   ErrorWindowCaption = TEXT
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "invariants.hpp"

namespace vandrelcalc::fuzz {
namespace {

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// What the eager instance knows about its table.
struct TableModel {
  // The listing stands for the table: no clear and no failed call since it was rebuilt.
  bool listing_in_sync = true;
  Listing listing;
  // Names in order of creation, as far as listings have shown them since the last clear.
  std::vector<std::u16string> names;
  FailureContext failure_context;
};

class Sequence {
 public:
  void Run(std::u16string_view line) {
    if (line == u":clear") return Clear();
    if (StartsWith(line, u":get ")) return Get(line.substr(5));
    if (line == u":list") {
      Require(lazy_.calc.VarsList() == eager_.calc.VarsList(), "the lazy listing differs");
      return;
    }
    if (line == u":show") {
      lazy_.calc.SetErrorShowEnabled(!lazy_.calc.ErrorShowEnabled());
      eager_.calc.SetErrorShowEnabled(!eager_.calc.ErrorShowEnabled());
      return;
    }
    if (StartsWith(line, u":caption ")) {
      lazy_.SetCaption(std::u16string{line.substr(9)});
      eager_.SetCaption(std::u16string{line.substr(9)});
      return;
    }
    Evaluate(line);
  }

  void Finish() {
    Require(lazy_.calc.VarsList() == eager_.calc.VarsList(), "the lazy listing differs at the end");
  }

 private:
  void Evaluate(std::u16string_view line) {
    const std::u16string listing_before = eager_.calc.VarsList();
    const Outcome lazy = lazy_.Evaluate(line);
    const Outcome eager = eager_.Evaluate(line);
    Require(SameOutcome(lazy, eager), "two instances in the same state evaluate differently");
    Require(eager.boxes == 0 || eager.listing_in_box == listing_before,
            "the error box saw a listing other than the last snapshot");
    model_.failure_context.name_list_growth_bound += NameListGrowthBound(eager.exp.size());
    CheckOutcome(eager, model_.failure_context);

    const Listing listing = ParseListing(eager_.calc.VarsList());
    if (eager.failed) {
      // The table may have grown, the listing was not rebuilt.
      model_.listing_in_sync = false;
    } else if (eager.result != RESULT_ERROR && !eager.result.empty() &&
               eager.result != RESULT_NOTE_LINE) {
      // A value: the grammar ran and the listing was rebuilt.
      model_.listing_in_sync = true;
    }
    // Otherwise the listing was rebuilt or the table left alone: in sync stays as it was.
    if (!model_.listing_in_sync) return;
    CheckListingMatchesTable(listing, eager_.calc);
    // Variables are never removed, only added at the end, until a clear.
    Require(listing.size() >= model_.names.size(), "a variable disappeared without a clear");
    for (std::size_t k = 0; k < model_.names.size(); ++k) {
      Require(listing[k].first == model_.names[k], "a variable moved in the listing");
    }
    for (std::size_t k = model_.names.size(); k < listing.size(); ++k) {
      model_.names.push_back(listing[k].first);
    }
    model_.listing = listing;
  }

  void Clear() {
    const std::u16string before = eager_.calc.VarsList();
    lazy_.calc.ClearVarList();
    eager_.calc.ClearVarList();
    for (const std::u16string& name : model_.names) {
      Require(eager_.calc.GetVariableValue(name).empty(), "a variable survived ClearVarList");
    }
    Require(eager_.calc.VarsList() == before, "ClearVarList changed the listing text");
    model_.names.clear();
    model_.listing_in_sync = false;  // the listing keeps the old table's text
    model_.failure_context = {};
  }

  void Get(std::u16string_view name) {
    const std::u16string value = eager_.calc.GetVariableValue(name);
    Require(lazy_.calc.GetVariableValue(name) == value, "the instances hold different values");
    Require(value.empty() || IsValueText(value), "a variable value is no text form of a number");
    if (!model_.listing_in_sync) return;
    // Names are kept in lower case and looked up without regard to case.
    std::u16string wanted{Trim(name)};
    for (char16_t& c : wanted) {
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    std::u16string_view listed;
    for (const auto& [listed_name, listed_value] : model_.listing) {
      if (listed_name == wanted) listed = listed_value;
    }
    Require(value == listed, "GetVariableValue differs from the listing");
  }

  Instance lazy_;
  Instance eager_;
  TableModel model_;
};

}  // namespace
}  // namespace vandrelcalc::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vandrelcalc::fuzz;
  const std::u16string input = DecodeInput(data, size);
  Sequence sequence;
  std::size_t begin = 0;
  while (begin <= input.size()) {
    std::size_t end = input.find(u'\n', begin);
    if (end == std::u16string::npos) end = input.size();
    sequence.Run(std::u16string_view{input}.substr(begin, end - begin));
    begin = end + 1;
  }
  sequence.Finish();
  return 0;
}

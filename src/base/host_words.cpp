// HostWords: a host's own functions and constants.
#include "base/host_words.hpp"

#include <algorithm>
#include <utility>

namespace vandrelcalc {

// An empty few_ sends the search to the hash map; otherwise few_ holds every word, so a miss there
// is final.
const HostWords::Word* HostWords::LookUp(std::u16string_view name) const {
  if (!few_.empty()) {
    for (const auto& [word_name, word] : few_) {
      if (word_name == name) return word;
    }
    return nullptr;
  }
  const auto found = words_.find(name);
  return found == words_.end() ? nullptr : &found->second;
}

// Each definition takes a new slot, even for a name already defined, so indexes handed out earlier
// keep their meaning.
void HostWords::DefineFunction(std::u16string name, Function function) {
  const auto index = static_cast<std::uint32_t>(functions_.size());
  functions_.push_back(std::move(function));
  words_.insert_or_assign(std::move(name), Word{true, index, 0});
  Summarise();
}

void HostWords::DefineConstant(std::u16string name, double value) {
  words_.insert_or_assign(std::move(name), Word{false, 0, value});
  Summarise();
}

bool HostWords::Undefine(std::u16string_view name, bool function) {
  const auto found = words_.find(name);
  // A constant is not removed as a function, nor a function as a constant.
  if (found == words_.end() || found->second.is_function != function) return false;
  if (function) functions_[found->second.function].call = nullptr;  // frees what it holds
  words_.erase(found);
  // Until this rebuild, few_ still points at the erased entry.
  Summarise();
  return true;
}

// After every change: the filters of Find, and a new generation.
void HostWords::Summarise() {
  first_characters_ = 0;
  lengths_ = 0;
  few_.clear();
  for (const auto& [name, word] : words_) {
    // Bits can be shared ("a" is 97, and 97 & 63 = 33, as for "!"), so a set bit only permits a
    // lookup.
    first_characters_ |= CharacterBit(name[0]);
    lengths_ |= LengthBit(name.size());
    // All or none: a ninth word leaves few_ empty.
    if (words_.size() <= FEW_WORDS) few_.emplace_back(name, &word);
  }
  ++generation_;
}

std::vector<std::u16string> HostWords::Names(bool functions) const {
  std::vector<std::u16string> names;
  for (const auto& [name, word] : words_) {
    if (word.is_function == functions) names.push_back(name);
  }
  // The map's order is unspecified.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vandrelcalc

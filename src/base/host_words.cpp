// HostWords: a host's own functions and constants.
#include "base/host_words.hpp"

#include <algorithm>
#include <atomic>
#include <utility>

namespace vandrelcalc {
namespace {

// Every change in the process takes the next number: a text worked out with one
// instance's words is never taken as current for another's that differ.
std::atomic<std::uint64_t> last_generation{0};

}  // namespace

void HostWords::CopyFrom(const HostWords& other) {
  words_ = other.words_;
  functions_ = other.functions_;
  changing_values_ = other.changing_values_;
  Summarise();
  generation_ = other.generation_;
}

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

// A callable released by a change is dropped only when the change is complete: dropping
// it can run the host's code (a Python callable's finaliser), which then finds the table
// whole.

void HostWords::DefineFunction(std::u16string name, Function function) {
  HostFunction released;
  const auto found = words_.find(name);
  if (found != words_.end() && found->second.is_function) {
    // A redefined function keeps its slot.
    Function& slot = functions_[found->second.function];
    released = std::move(slot.call);
    slot = std::move(function);
  } else {
    const auto index = static_cast<std::uint32_t>(functions_.size());
    functions_.push_back(std::move(function));
    words_.insert_or_assign(std::move(name), Word{true, index, 0, false});
  }
  Summarise();
}

void HostWords::DefineConstant(std::u16string name, double value, bool changing) {
  HostFunction released;
  const auto found = words_.find(name);
  Word* word = nullptr;
  if (found == words_.end()) {
    word = &words_.emplace(std::move(name), Word{false, 0, 0, false}).first->second;
  } else {
    word = &found->second;
    if (word->is_function) {
      released = Release(word->function);
    } else if (word->changing && !changing) {
      ReleaseValueSlot(word->function);
    } else if (word->changing) {
      changing_values_[word->function] = value;  // a changing constant keeps its slot
      Summarise();
      return;
    }
  }
  *word = Word{false, 0, changing ? 0 : value, changing};
  if (changing) {
    word->function = static_cast<std::uint32_t>(changing_values_.size());
    changing_values_.push_back(value);
  }
  Summarise();
}

bool HostWords::SetChangingValue(std::u16string_view name, double value) {
  const Word* word = Find(name);
  if (word == nullptr || word->is_function || !word->changing) return false;
  changing_values_[word->function] = value;
  return true;
}

bool HostWords::Undefine(std::u16string_view name, bool function) {
  HostFunction released;
  const auto found = words_.find(name);
  if (found == words_.end() || found->second.is_function != function) return false;
  if (function) {
    released = Release(found->second.function);
  } else if (found->second.changing) {
    ReleaseValueSlot(found->second.function);
  }
  words_.erase(found);
  Summarise();
  return true;
}

// Takes the function at `index` out of the table, and gives back its callable. The last
// function moves into the slot, so the table holds the defined functions only; the index
// that changes is renewed with the generation, as every index is.
HostFunction HostWords::Release(std::uint32_t index) {
  HostFunction released = std::move(functions_[index].call);
  const auto last = static_cast<std::uint32_t>(functions_.size() - 1);
  if (index != last) {
    functions_[index] = std::move(functions_[last]);
    for (auto& [name, word] : words_) {
      if (word.is_function && word.function == last) {
        word.function = index;
        break;
      }
    }
  }
  functions_.pop_back();
  return released;
}

// Frees a changing constant's slot, as Release frees a function's: the last one moves in.
void HostWords::ReleaseValueSlot(std::uint32_t slot) {
  const auto last = static_cast<std::uint32_t>(changing_values_.size() - 1);
  if (slot != last) {
    changing_values_[slot] = changing_values_[last];
    for (auto& [name, word] : words_) {
      if (!word.is_function && word.changing && word.function == last) {
        word.function = slot;
        break;
      }
    }
  }
  changing_values_.pop_back();
}

// After every change: the filters of Find, and a new generation.
void HostWords::Summarise() {
  first_characters_ = 0;
  lengths_ = 0;
  few_.clear();
  for (const auto& [name, word] : words_) {
    first_characters_ |= CharacterBit(name[0]);
    lengths_ |= LengthBit(name.size());
    if (words_.size() <= FEW_WORDS) few_.emplace_back(name, &word);
  }
  generation_ = last_generation.fetch_add(1, std::memory_order_relaxed) + 1;
}

void HostWords::SetReadOnly(const std::u16string& name, bool read_only) {
  const bool changed = read_only ? read_only_.insert(name).second : read_only_.erase(name) != 0;
  if (changed) generation_ = last_generation.fetch_add(1, std::memory_order_relaxed) + 1;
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

// HostWords: the functions and constants a host has defined for its instance. An instance
// that defines nothing has none, and every stage then asks nothing of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "vandrelcalc/host_words.hpp"

namespace vandrelcalc {

class HostWords {
 public:
  // Not copied: the short list of a few words points into the table's own names.
  HostWords() = default;
  HostWords(const HostWords&) = delete;
  HostWords& operator=(const HostWords&) = delete;
  // Becomes a copy of `other`, callables shared, in its generation: what was worked out
  // with the one holds for the other.
  void CopyFrom(const HostWords& other);

  struct Function {
    int min_arguments;
    int max_arguments;
    HostFunction call;
  };

  // A defined name: a function (its index in Functions()) or a constant. A fixed constant's
  // value is taken wherever the text is worked out, even computed ahead with its neighbours;
  // a changing one's is read from its slot at every run, so a new value leaves the
  // generation, and everything worked out with it, as it was.
  struct Word {
    bool is_function;
    std::uint32_t function;  // for a function; for a changing constant, its value's slot
    double value;            // for a fixed constant
    bool changing = false;   // for a constant
  };

  bool Empty() const noexcept { return words_.empty() && read_only_.empty(); }
  // The word a (folded) name stands for, or nothing. Most names are turned away by their
  // first character and their length before any lookup.
  const Word* Find(std::u16string_view name) const {
    if (name.empty() || (first_characters_ & CharacterBit(name[0])) == 0 ||
        (lengths_ & LengthBit(name.size())) == 0) {
      return nullptr;
    }
    return LookUp(name);
  }
  const Function& FunctionAt(std::uint32_t index) const { return functions_[index]; }
  double ChangingValueAt(std::uint32_t slot) const { return changing_values_[slot]; }
  // The value a constant reads as now.
  double ValueOf(const Word& constant) const {
    return constant.changing ? changing_values_[constant.function] : constant.value;
  }
  // The functions held: one per defined function name, however often names were redefined.
  std::size_t FunctionCount() const noexcept { return functions_.size(); }

  // Defining a name again replaces its definition, and a replaced or removed function's
  // callable is released (with whatever it holds). Each change starts a new generation:
  // a function's index holds only within one, as indices move when a function is removed.
  void DefineFunction(std::u16string name, Function function);
  void DefineConstant(std::u16string name, double value, bool changing = false);
  bool Undefine(std::u16string_view name, bool function);
  // A new value for a changing constant, in the same generation; false (and nothing
  // changed) when the name is no changing constant.
  bool SetChangingValue(std::u16string_view name, double value);
  // Variables the host keeps read-only (the values of its named formulas): no words of
  // their own (Find does not find them), but an assignment to one is refused as an
  // assignment to a constant is. A change of the marks starts a new generation, so a text
  // worked out before is worked out again and refused.
  void SetReadOnly(const std::u16string& name, bool read_only);
  bool HasReadOnly() const noexcept { return !read_only_.empty(); }
  bool IsReadOnly(std::u16string_view name) const {
    return !read_only_.empty() && read_only_.find(name) != read_only_.end();
  }
  // Names the table's state: what was worked out with one generation holds until the
  // next. Generations are unique in the process, so tables share one only by CopyFrom.
  std::uint64_t Generation() const noexcept { return generation_; }
  std::vector<std::u16string> Names(bool functions) const;

 private:
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view name) const noexcept {
      return std::hash<std::u16string_view>{}(name);
    }
  };
  static constexpr std::uint64_t CharacterBit(char16_t c) noexcept {
    return std::uint64_t{1} << (c & 63);
  }
  static constexpr std::uint64_t LengthBit(std::size_t length) noexcept {
    return std::uint64_t{1} << (length < 63 ? length : 63);
  }
  const Word* LookUp(std::u16string_view name) const;
  HostFunction Release(std::uint32_t index);
  void ReleaseValueSlot(std::uint32_t slot);
  void Summarise();

  std::unordered_map<std::u16string, Word, NameHash, std::equal_to<>> words_;
  std::unordered_set<std::u16string, NameHash, std::equal_to<>> read_only_;
  // A few words are compared one by one, cheaper than hashing the name.
  static constexpr std::size_t FEW_WORDS = 8;
  std::vector<std::pair<std::u16string_view, const Word*>> few_;
  std::uint64_t first_characters_ = 0;   // CharacterBit of every name's first character
  std::uint64_t lengths_ = 0;            // LengthBit of every name's length
  std::vector<Function> functions_;      // by index, only the defined ones
  std::vector<double> changing_values_;  // by slot, only the changing constants' values
  std::uint64_t generation_ = 0;
};

}  // namespace vandrelcalc

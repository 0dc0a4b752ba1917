// Variable table: names in order of creation, their values, and the listing behind VarsList.
//
// The braced name list is kept as text only for its 32,767-character bound; lookups go
// through a hash index beside the ordered slots, so finding and creating a variable take
// constant time on average. The listing is a snapshot taken at the end of an evaluation;
// its text is built only when someone reads it, from the slots as they were at the
// snapshot (a slot's first store since keeps the value it overwrote, stamped with the
// snapshot it belongs to: a new snapshot is a new stamp, with nothing to clear).
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vandrelcalc {

class VariableTable {
 public:
  VariableTable() = default;
  VariableTable(const VariableTable&) = delete;
  VariableTable& operator=(const VariableTable&) = delete;
  // Becomes a copy of `other`: the same names in the same slots, values, generation and
  // listing. Copies are made on purpose only (an instance's clone, a bulk run's workers).
  void CopyFrom(const VariableTable& other);

  // Slot of the variable with this exact (lower-case, trimmed) name, or 0 when absent.
  std::int32_t Find(std::u16string_view name) const noexcept;
  // Whether the name, folded to lower case and trimmed, is a variable.
  bool Exists(std::u16string_view name) const;
  // Creates name (folded and trimmed) with value 0 and returns its slot. The braced list
  // of names (VarNameList) may hold at most MAX_TEXT_LENGTH characters: past it, an
  // overflow failure, checked before anything changes.
  std::int32_t Add(std::u16string_view name);
  // The variable of a name token, created when it does not exist yet. Returns the token's
  // slot, or 0 when the token is not in canonical form (capitals, spaces around it) and
  // must be looked up by its text, as Read and Index do.
  // `canonical` may be passed as false conservatively; true promises no capital and no
  // space in the token.
  std::int32_t Intern(std::u16string_view token, bool canonical) {
    // A known name from the canonical text, the common case, costs one lookup; a known
    // one-character name not even a call.
    if (canonical) {
      if (token.size() == 1 && token[0] < one_character_.size()) {
        if (const std::int32_t slot = one_character_[token[0]]; slot != 0) return slot;
      } else if (const std::int32_t slot = Find(token); slot != 0) {
        return slot;
      }
    }
    return InternNew(token, canonical);
  }
  // Intern for strict names: the slot of an existing variable of a canonical token, 0 for
  // any other (a missing name creates nothing; a token that needs folding is read by text).
  std::int32_t Lookup(std::u16string_view token, bool canonical) const noexcept {
    return canonical ? Find(token) : 0;
  }
  // The slot of the trimmed name; 1 when it is not present.
  std::int32_t Index(std::u16string_view name) const noexcept;
  // The value of the trimmed name (slot 1's when it is not present); a failure when the
  // table has no slot for it.
  double Read(std::u16string_view name) const;
  // The assignment's store into slot k: a failure when the table has no such slot. The
  // first store into a slot the listing's snapshot shows keeps the value it overwrites.
  void Store(std::int32_t slot, double value) {
    if (static_cast<std::size_t>(slot) >= values_.size()) [[unlikely]] FailStore();
    StoreInto(slot, value);
  }
  // The same into a slot known to exist: one found in this generation.
  void StoreInto(std::int32_t slot, double value) {
    const auto k = static_cast<std::size_t>(slot);
    assert(k < values_.size());
    if (slot <= snapshot_count_ && saved_at_[k] != snapshot_stamp_) {
      saved_at_[k] = snapshot_stamp_;
      snapshot_values_[k] = values_[k];
    }
    values_[k] = value;
    if (watched_ != 0) [[unlikely]]
      NoteStore(slot);
  }

  // The values by slot to store into directly, while no slot is watched (nullptr else: a
  // watched slot's store must be noted, as Store does). For the inputs of a prepared run
  // over a span (prepared_inputs.cpp), which skip the copy-on-write of the listing: the
  // run's snapshot right after supersedes it, or the old values go back before anything
  // reads the listing. Valid until the next variable is created.
  double* ValuesWhileUnwatched() noexcept { return watched_ == 0 ? values_.data() : nullptr; }
  bool Watching() const noexcept { return watched_ != 0; }

  // The slots the host watches (the inputs of its named formulas): the first store into
  // one since the last TakeChanges is noted, so what reads it can be worked out again.
  // Clear forgets every mark.
  void Watch(std::int32_t slot, bool watched);
  bool ChangesPending() const noexcept { return !changed_.empty(); }
  std::vector<std::int32_t> TakeChanges();

  // ClearVarList: no variables; the listing keeps its text.
  void Clear();
  // Counts the clears: a slot found in one generation stays that variable's until the
  // next clear.
  std::uint64_t Generation() const noexcept { return generation_; }
  std::int32_t Count() const noexcept { return count_; }
  bool HasSlots() const noexcept { return !values_.empty(); }
  std::u16string_view NameAt(std::int32_t slot) const noexcept;
  double ValueAt(std::int32_t slot) const noexcept {
    return values_[static_cast<std::size_t>(slot)];
  }
  // The values by slot, valid until the next variable is created.
  const double* Values() const noexcept { return values_.data(); }
  std::size_t NameListLength() const noexcept { return name_list_.size(); }
  std::u16string_view NameList() const noexcept { return name_list_; }

  // The listing now stands for the table as it is.
  void SnapshotListing() noexcept {
    listing_pending_ = true;
    snapshot_count_ = count_;
    ++snapshot_stamp_;
  }
  // VarsList: the listing text of the last snapshot.
  const std::u16string& Listing();

 private:
  struct NameSpan {
    std::uint32_t offset;  // into name_list_, just after "{"
    std::uint32_t length;
  };
  void MaterialiseListing();
  [[noreturn]] static void FailStore();
  void NoteStore(std::int32_t slot);
  void IndexSlot(std::int32_t slot);
  void GrowIndex();
  std::int32_t InternNew(std::u16string_view token, bool canonical);

  std::u16string name_list_;     // VarNameList, capacity reserved once: views stay valid
  std::vector<NameSpan> names_;  // slot -> name; slot 0 is the empty slot
  std::vector<double> values_;   // slot -> value; empty until the first variable
  std::int32_t count_ = 0;       // the variables: values_.size() - 1, or 0 while it is empty
  // Open-addressing hash index: slot numbers, 0 for an empty bucket; at most half full.
  std::vector<std::int32_t> buckets_;
  // The slots of the one-character ASCII names, the commonest, found without hashing.
  std::array<std::int32_t, 128> one_character_{};

  std::uint64_t generation_ = 0;
  // Per slot: WATCHED, and NOTED once a store has been noted; stores look at them only
  // while some slot is watched.
  static constexpr std::uint8_t WATCHED = 1;
  static constexpr std::uint8_t NOTED = 2;
  std::vector<std::uint8_t> marks_;
  std::size_t watched_ = 0;
  std::vector<std::int32_t> changed_;
  std::u16string listing_;           // VarsListText once built
  bool listing_pending_ = false;     // listing_ is stale: build from the snapshot
  // The variables at the snapshot while the listing is stale (0 once it is built: no store
  // has a value to keep then).
  std::int32_t snapshot_count_ = 0;
  // Counts the snapshots; slot k's value at the last one is snapshot_values_[k] where
  // saved_at_[k] holds its stamp (0 never does), values_[k] otherwise.
  std::uint64_t snapshot_stamp_ = 0;
  std::vector<std::uint64_t> saved_at_;
  std::vector<double> snapshot_values_;
};

}  // namespace vandrelcalc

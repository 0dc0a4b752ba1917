// Variable table and the lazily built listing.
#include "evaluation/variables.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "base/ascii.hpp"
#include "base/failure.hpp"
#include "base/limits.hpp"
#include "base/number_text.hpp"

namespace vandrelcalc {
namespace {

// Names reach the table trimmed and in lower case from the canonical text; only texts
// handed to the engine directly need the copy.
bool NeedsFolding(std::u16string_view name) noexcept {
  if (name.empty() || name.front() == u' ' || name.back() == u' ') return true;
  return std::any_of(name.begin(), name.end(), IsAsciiCapital);
}

// FNV-1a over the code units (names are short, so a simple hash beats a general one),
// then mixed: the index takes the low bits, which plain FNV-1a spreads badly over names
// that differ only in their last digits, such as v1 to v3000.
std::uint32_t HashName(std::u16string_view name) noexcept {
  std::uint32_t h = 2166136261u;
  for (const char16_t c : name) h = (h ^ c) * 16777619u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

// Names are short: four characters at a time and a plain loop for the rest beat a call
// to a general comparison.
bool SameCharacters(const char16_t* stored, std::u16string_view name) noexcept {
  constexpr std::size_t CHUNK = sizeof(std::uint64_t) / sizeof(char16_t);
  std::size_t k = 0;
  for (; k + CHUNK <= name.size(); k += CHUNK) {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, stored + k, sizeof a);
    std::memcpy(&b, name.data() + k, sizeof b);
    if (a != b) return false;
  }
  for (; k < name.size(); ++k) {
    if (stored[k] != name[k]) return false;
  }
  return true;
}

}  // namespace

std::int32_t VariableTable::Find(std::u16string_view name) const noexcept {
  if (name.size() == 1 && name[0] < one_character_.size()) return one_character_[name[0]];
  if (buckets_.empty()) return 0;
  const std::size_t mask = buckets_.size() - 1;
  const char16_t* const names = name_list_.data();
  for (std::size_t i = HashName(name) & mask;; i = (i + 1) & mask) {
    const std::int32_t slot = buckets_[i];
    if (slot == 0) return 0;
    const NameSpan span = names_[static_cast<std::size_t>(slot)];
    if (span.length == name.size() && SameCharacters(names + span.offset, name)) return slot;
  }
}

void VariableTable::IndexSlot(std::int32_t slot) {
  const std::size_t mask = buckets_.size() - 1;
  std::size_t i = HashName(NameAt(slot)) & mask;
  while (buckets_[i] != 0) i = (i + 1) & mask;
  buckets_[i] = slot;
}

void VariableTable::GrowIndex() {
  buckets_.assign(buckets_.empty() ? 16 : buckets_.size() * 2, 0);
  for (std::int32_t slot = 1; slot <= Count(); ++slot) IndexSlot(slot);
}

bool VariableTable::Exists(std::u16string_view name) const {
  if (!NeedsFolding(name)) return Find(name) != 0;
  return Find(FoldedName(name)) != 0;
}

std::int32_t VariableTable::Add(std::u16string_view name) {
  std::u16string folded;
  if (NeedsFolding(name)) {
    folded = FoldedName(name);
    name = folded;
  }
  // The braced list is counted in 16 bits: refuse before anything changes.
  if (name_list_.size() + name.size() + 2 > MAX_TEXT_LENGTH) FailOverflow();
  if (name_list_.capacity() < MAX_TEXT_LENGTH) name_list_.reserve(MAX_TEXT_LENGTH);
  if (Trim(name_list_).empty()) {
    // The first variable after a start or a clear: slot 0 is the empty slot.
    names_.assign(1, NameSpan{0, 0});
    values_.assign(1, 0.0);
    saved_at_.assign(1, 0);
    snapshot_values_.assign(1, 0.0);
  }
  name_list_ += u'{';
  const auto offset = static_cast<std::uint32_t>(name_list_.size());
  name_list_ += name;
  name_list_ += u'}';
  const auto slot = static_cast<std::int32_t>(values_.size());
  names_.push_back(NameSpan{offset, static_cast<std::uint32_t>(name.size())});
  values_.push_back(0.0);
  count_ = slot;
  saved_at_.push_back(0);
  snapshot_values_.push_back(0.0);
  if (name.size() == 1 && name[0] < one_character_.size()) one_character_[name[0]] = slot;
  if (static_cast<std::size_t>(slot) * 2 > buckets_.size()) {
    GrowIndex();  // indexes every slot, the new one included
  } else {
    IndexSlot(slot);
  }
  return slot;
}

std::int32_t VariableTable::InternNew(std::u16string_view token, bool canonical) {
  if (!canonical && NeedsFolding(token)) {
    if (!Exists(token)) Add(token);
    return 0;
  }
  const std::int32_t slot = Find(token);
  return slot != 0 ? slot : Add(token);
}

std::int32_t VariableTable::Index(std::u16string_view name) const noexcept {
  const std::int32_t slot = Find(Trim(name));
  return slot == 0 ? 1 : slot;
}

double VariableTable::Read(std::u16string_view name) const {
  const std::int32_t slot = Index(name);
  if (static_cast<std::size_t>(slot) >= values_.size()) FailOther();
  return values_[static_cast<std::size_t>(slot)];
}

void VariableTable::FailStore() { FailOther(); }

void VariableTable::NoteStore(std::int32_t slot) {
  const auto index = static_cast<std::size_t>(slot);
  if (index >= marks_.size() || marks_[index] != WATCHED) return;
  marks_[index] |= NOTED;
  changed_.push_back(slot);
}

void VariableTable::Watch(std::int32_t slot, bool watched) {
  const auto index = static_cast<std::size_t>(slot);
  if (index >= marks_.size()) {
    if (!watched) return;
    marks_.resize(std::max(index + 1, marks_.size() * 2));
  }
  const bool was = (marks_[index] & WATCHED) != 0;
  if (was == watched) return;
  marks_[index] = watched ? WATCHED : 0;
  watched_ = watched ? watched_ + 1 : watched_ - 1;
}

std::vector<std::int32_t> VariableTable::TakeChanges() {
  for (const std::int32_t slot : changed_) marks_[static_cast<std::size_t>(slot)] &= WATCHED;
  return std::exchange(changed_, {});
}

std::u16string_view VariableTable::NameAt(std::int32_t slot) const noexcept {
  const NameSpan span = names_[static_cast<std::size_t>(slot)];
  return std::u16string_view{name_list_}.substr(span.offset, span.length);
}

void VariableTable::CopyFrom(const VariableTable& other) {
  name_list_.reserve(std::max(other.name_list_.capacity(), name_list_.capacity()));
  name_list_ = other.name_list_;  // into the reserved capacity: no view moves later
  names_ = other.names_;
  values_ = other.values_;
  count_ = other.count_;
  buckets_ = other.buckets_;
  one_character_ = other.one_character_;
  generation_ = other.generation_;
  listing_ = other.listing_;
  listing_pending_ = other.listing_pending_;
  snapshot_count_ = other.snapshot_count_;
  snapshot_stamp_ = other.snapshot_stamp_;
  saved_at_ = other.saved_at_;
  snapshot_values_ = other.snapshot_values_;
}

void VariableTable::Clear() {
  if (listing_pending_) MaterialiseListing();
  ++generation_;
  marks_.clear();
  watched_ = 0;
  changed_.clear();
  std::fill(buckets_.begin(), buckets_.end(), 0);
  one_character_.fill(0);
  name_list_.clear();
  names_.assign(1, NameSpan{0, 0});
  values_.assign(1, 0.0);
  count_ = 0;
  saved_at_.assign(1, 0);
  snapshot_values_.assign(1, 0.0);
}

const std::u16string& VariableTable::Listing() {
  if (listing_pending_) MaterialiseListing();
  return listing_;
}

void VariableTable::MaterialiseListing() {
  listing_.clear();
  for (std::int32_t k = 1; k <= snapshot_count_; ++k) {
    const auto i = static_cast<std::size_t>(k);
    listing_ += NameAt(k);
    listing_ += u"\t=\t";
    AppendNumberText(listing_, saved_at_[i] == snapshot_stamp_ ? snapshot_values_[i] : values_[i]);
    listing_ += u"\r\n";
  }
  listing_pending_ = false;
  snapshot_count_ = 0;
}

}  // namespace vandrelcalc

// Lookups in the member table.
#include "vandrelcalc/control/members.hpp"

#include <algorithm>

namespace vandrelcalc::control {

namespace {

constexpr char16_t FoldAsciiCase(char16_t c) noexcept {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EqualIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) noexcept {
  return std::ranges::equal(a, b, [](char16_t x, char16_t y) {
    return FoldAsciiCase(x) == FoldAsciiCase(y);
  });
}

}  // namespace

std::optional<MemberId> FindMemberId(std::u16string_view name) noexcept {
  for (const MemberInfo& member : CONTROL_MEMBERS) {
    if (EqualIgnoringAsciiCase(member.name, name)) return member.id;
  }
  return std::nullopt;
}

const MemberInfo* FindMember(MemberId id, InvokeKind kind) noexcept {
  for (const MemberInfo& member : CONTROL_MEMBERS) {
    if (member.id == id && member.kind == kind) return &member;
  }
  return nullptr;
}

bool HasMemberId(MemberId id) noexcept {
  return std::ranges::any_of(CONTROL_MEMBERS, [id](const MemberInfo& m) { return m.id == id; });
}

}  // namespace vandrelcalc::control

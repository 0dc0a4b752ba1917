// Lookups in the member table.
#include "control/members.hpp"

#include <algorithm>

#include "base/ascii.hpp"

namespace vandrelcalc::control {

std::optional<MemberId> FindMemberId(std::u16string_view name) noexcept {
  for (const MemberInfo& member : CONTROL_MEMBERS) {
    // Automation clients look names up in any case of the ASCII letters.
    if (std::ranges::equal(member.name, name, {}, ToLower, ToLower)) return member.id;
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

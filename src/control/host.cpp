// The host interfaces' anchors and the in-memory property store.
#include "vandrelcalc/control/host.hpp"

#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::control {

// Keeps property values in memory by name, so that a control's settings written through Write can
// be read back through Read.
PropertyStore::~PropertyStore() = default;
HostSite::~HostSite() = default;

Status InMemoryPropertyStore::Read(std::u16string_view name, Variant& value) {
  const auto found = entries_.find(name);
  if (found == entries_.end()) {
    // The caller's value is left untouched when the name is missing.
    return Status{StatusCode::KeyNotFound, "no value named \"" + Utf16ToUtf8(name) + "\""};
  }
  value = found->second;
  return Status{};
}

Status InMemoryPropertyStore::Write(std::u16string_view name, const Variant& value) {
  // Writing a name again replaces its value.
  entries_.insert_or_assign(std::u16string{name}, value);
  return Status{};
}

}  // namespace vandrelcalc::control

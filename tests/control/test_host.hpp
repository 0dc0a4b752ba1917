// A host for the control's tests: a site that records every call and a property store,
// both of which can be told to fail.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "vandrelcalc/control.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::control {

// Readable failure messages.
inline void PrintTo(const Variant& value, std::ostream* os) {
  *os << VariantKindName(value.kind());
  std::u16string text;
  if (value.kind() != VariantKind::Empty && value.ToText(text).ok()) {
    *os << " \"" << Utf16ToUtf8(text) << "\"";
  }
}

inline void PrintTo(const Status& status, std::ostream* os) {
  *os << StatusCodeName(status.code());
  if (!status.description().empty()) *os << " (" << status.description() << ")";
}

}  // namespace vandrelcalc::control

namespace vandrelcalc::control::testing {

struct ShownBox {
  std::u16string caption;
  std::u16string text;
  MessageBoxStyle style;
};

class RecordingSite final : public HostSite {
 public:
  Status NotifyPropertyChanged(std::u16string_view name) override {
    notifications.emplace_back(name);
    return notify_status;
  }
  Status SetExtent(TwipsSize size) override {
    ++extent_calls;
    if (extent_status.ok()) extent = size;
    return extent_status;
  }
  Status ShowMessageBox(std::u16string_view caption, std::u16string_view text,
                        MessageBoxStyle style) override {
    if (while_box_open) while_box_open();
    // Read after the host has acted, as a box that is still open would.
    boxes.push_back({std::u16string{caption}, std::u16string{text}, style});
    return box_status;
  }

  // What the control did.
  std::vector<std::u16string> notifications;
  TwipsSize extent{4800, 1200};  // whatever the host last gave the control
  int extent_calls = 0;
  std::vector<ShownBox> boxes;

  // What the host answers.
  Status notify_status;
  Status extent_status;
  Status box_status;
  std::function<void()> while_box_open;  // runs while a modal box is up
};

// An in-memory store that records reads and writes and fails where it is told to.
class ScriptedStore final : public PropertyStore {
 public:
  ScriptedStore() = default;
  explicit ScriptedStore(InMemoryPropertyStore::Entries entries) : store_(std::move(entries)) {}

  Status Read(std::u16string_view name, Variant& value) override {
    reads.emplace_back(name);
    if (throw_on_read == name) throw std::runtime_error("the store is unreadable");
    if (const auto failure = read_failures.find(std::u16string{name});
        failure != read_failures.end()) {
      return failure->second;
    }
    return store_.Read(name, value);
  }
  Status Write(std::u16string_view name, const Variant& value) override {
    writes.emplace_back(name);
    if (const auto failure = write_failures.find(std::u16string{name});
        failure != write_failures.end()) {
      return failure->second;
    }
    return store_.Write(name, value);
  }

  const InMemoryPropertyStore::Entries& entries() const { return store_.entries(); }

  std::vector<std::u16string> reads;
  std::vector<std::u16string> writes;
  std::map<std::u16string, Status> read_failures;
  std::map<std::u16string, Status> write_failures;
  std::u16string throw_on_read;

 private:
  InMemoryPropertyStore store_;
};

inline Status HostFailure() { return Status{StatusCode::Failed, "the host refused"}; }

// Names parameterised cases after their label: "text padded" becomes "text_padded".
struct LabelName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    std::string name{info.param.label};
    for (char& c : name) {
      const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      if (!alnum) c = '_';
    }
    return name;
  }
};

}  // namespace vandrelcalc::control::testing

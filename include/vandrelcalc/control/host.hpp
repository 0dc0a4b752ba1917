// What the control needs from its host: the property store it is saved to and loaded from,
// and the site through which it notifies changes, sets its size and shows message boxes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "vandrelcalc/control/export.hpp"
#include "vandrelcalc/control/status.hpp"
#include "vandrelcalc/control/variant.hpp"

namespace vandrelcalc::control {

/// The named values a host keeps with its form. Reads and writes give no default value:
/// a missing name is a failed read.
class VANDRELCALC_CONTROL_API PropertyStore {
 public:
  virtual ~PropertyStore();
  /// The value stored under name; KeyNotFound (or the store's own failure) otherwise.
  virtual Status Read(std::u16string_view name, Variant& value) = 0;
  /// Stores value under name, replacing what was there.
  virtual Status Write(std::u16string_view name, const Variant& value) = 0;

 protected:
  PropertyStore() = default;
  PropertyStore(const PropertyStore&) = default;
  PropertyStore& operator=(const PropertyStore&) = default;
};

/// A property store in memory, ordered by name; names are compared exactly.
class VANDRELCALC_CONTROL_API InMemoryPropertyStore final : public PropertyStore {
 public:
  using Entries = std::map<std::u16string, Variant, std::less<>>;

  InMemoryPropertyStore() = default;
  explicit InMemoryPropertyStore(Entries entries) : entries_(std::move(entries)) {}

  Status Read(std::u16string_view name, Variant& value) override;
  Status Write(std::u16string_view name, const Variant& value) override;

  const Entries& entries() const noexcept { return entries_; }

 private:
  Entries entries_;
};

/// A size in twips (1/1440 inch; 15 twips to a pixel at the usual 96 pixels an inch).
struct TwipsSize {
  std::int32_t width;
  std::int32_t height;
  friend bool operator==(const TwipsSize&, const TwipsSize&) = default;
};

enum class MessageBoxIcon : std::uint8_t { Information };
enum class MessageBoxButtons : std::uint8_t { Ok };

struct MessageBoxStyle {
  MessageBoxIcon icon;
  MessageBoxButtons buttons;
  friend bool operator==(const MessageBoxStyle&, const MessageBoxStyle&) = default;
};

/// The one style of box the control shows: the information icon and a single OK button.
inline constexpr MessageBoxStyle INFORMATION_BOX{MessageBoxIcon::Information,
                                                 MessageBoxButtons::Ok};

/// The host's side of one placed control. All calls arrive on the host's thread.
class VANDRELCALC_CONTROL_API HostSite {
 public:
  virtual ~HostSite();
  /// The property name has changed (sent on every set, also when the value is unchanged).
  virtual Status NotifyPropertyChanged(std::u16string_view name) = 0;
  /// Sets the control's own size.
  virtual Status SetExtent(TwipsSize size) = 0;
  /// Shows a modal box and returns when the user has closed it.
  virtual Status ShowMessageBox(std::u16string_view caption, std::u16string_view text,
                                MessageBoxStyle style) = 0;

 protected:
  HostSite() = default;
  HostSite(const HostSite&) = default;
  HostSite& operator=(const HostSite&) = default;
};

}  // namespace vandrelcalc::control

// The control's settings as a stream, for IPersistStreamInit. The format (little-endian
// throughout; docs/embedding.md describes it for other readers):
//
//   header   4 bytes  the signature "VCST"
//            2        the format version, FORMAT_VERSION
//            2        the number of records
//   record   2        the name's length in UTF-16 code units, then the name (UTF-16)
//            2        the value's type: 0 Empty, 2 Int16, 5 Double, 8 Text, 11 Boolean
//            4        the value's size in bytes, then the value: Int16 and Boolean
//                     2 bytes (Boolean -1 or 0), Double 8 (IEEE 754), Text its UTF-16
//                     code units, Empty none
//
// A record whose type is unknown or whose size does not fit its type is kept as an
// unreadable setting; a record cut off by the end of the stream is dropped.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vandrelcalc/control/host.hpp"

namespace vandrelcalc::windows {

class SettingsStream final : public control::PropertyStore {
 public:
  static constexpr std::uint16_t FORMAT_VERSION = 1;
  /// What Load answers for a stream of a later format version.
  static constexpr HRESULT NEWER_FORMAT = STG_E_OLDDLL;
  /// ... and for a stream that does not start with this format's header.
  static constexpr HRESULT NOT_THIS_FORMAT = STG_E_INVALIDHEADER;

  /// The value of the last record named name. KeyNotFound without one; TypeMismatch when
  /// that record is unreadable.
  control::Status Read(std::u16string_view name, control::Variant& value) override;
  /// Replaces the record named name, or adds one after the others.
  control::Status Write(std::u16string_view name, const control::Variant& value) override;

  /// Reads the records from the stream's current position, replacing any held. An empty
  /// stream holds none. On NEWER_FORMAT, NOT_THIS_FORMAT or the stream's own failure within
  /// the header, nothing is held.
  HRESULT Load(IStream& stream);
  /// Writes the header and the records at the stream's current position.
  HRESULT Save(IStream& stream) const;
  /// The number of bytes Save writes.
  std::uint64_t SavedSize() const;

 private:
  struct Record {
    std::u16string name;
    std::optional<control::Variant> value;  // none: unreadable
  };

  std::vector<std::uint8_t> Encoded() const;

  std::vector<Record> records_;
};

}  // namespace vandrelcalc::windows

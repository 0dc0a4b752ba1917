/*
 * Keeps named settings in memory as an ordered list of records and turns that list into bytes and
 * back. Load checks the header, then reads records until the count is met or the stream runs out,
 * and ValueOf decides whether a record's type and size agree. Read and Write touch the list alone,
 * so a change reaches a stream only through Save. Save and SavedSize both work from the bytes that
 * Encoded builds, and the Put and Get helpers shift byte by byte, which gives little-endian order
 * on any machine.
 */
#include "settings_stream.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <utility>

namespace vandrelcalc::windows {

namespace {

using control::Status;
using control::StatusCode;
using control::Variant;
using control::VariantKind;

constexpr std::array<std::uint8_t, 4> SIGNATURE{'V', 'C', 'S', 'T'};
constexpr std::size_t HEADER_SIZE = 8;

// The value types of a record: the platform's VARTYPE numbers of the same kinds.
constexpr std::uint16_t TYPE_EMPTY = VT_EMPTY;
constexpr std::uint16_t TYPE_INT16 = VT_I2;
constexpr std::uint16_t TYPE_DOUBLE = VT_R8;
constexpr std::uint16_t TYPE_TEXT = VT_BSTR;
constexpr std::uint16_t TYPE_BOOLEAN = VT_BOOL;

// A huge size in a damaged stream must not be allocated at once: values arrive in pieces.
constexpr ULONG READ_PIECE = 64 * 1024;

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(Bytes& out, std::uint32_t value) {
  Put16(out, static_cast<std::uint16_t>(value));
  Put16(out, static_cast<std::uint16_t>(value >> 16));
}

void PutText(Bytes& out, std::u16string_view text) {
  for (const char16_t unit : text) Put16(out, unit);
}

std::uint16_t Get16(const std::uint8_t* in) {
  return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}

std::uint32_t Get32(const std::uint8_t* in) {
  return Get16(in) | (static_cast<std::uint32_t>(Get16(in + 2)) << 16);
}

// Two bytes make one unit, so callers pass an even size: a name's size is twice its length, and
// ValueOf tests a text's.
std::u16string TextOfBytes(const Bytes& in) {
  std::u16string text(in.size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(Get16(&in[2 * i]));
  return text;
}

void PutValue(Bytes& out, const Variant& value) {
  switch (value.kind()) {
    case VariantKind::Empty:
      Put16(out, TYPE_EMPTY);
      Put32(out, 0);
      return;
    case VariantKind::Boolean:
      Put16(out, TYPE_BOOLEAN);
      Put32(out, 2);
      Put16(out, static_cast<std::uint16_t>(value.boolean()));
      return;
    case VariantKind::Int16:
      Put16(out, TYPE_INT16);
      Put32(out, 2);
      Put16(out, static_cast<std::uint16_t>(value.int16()));
      return;
    case VariantKind::Double: {
      Put16(out, TYPE_DOUBLE);
      Put32(out, 8);
      // The bit pattern is copied, not converted, so a NaN or a negative zero comes back
      // unchanged; the low half goes out first.
      std::uint64_t bits = 0;
      const double real = value.real();
      std::memcpy(&bits, &real, sizeof bits);
      Put32(out, static_cast<std::uint32_t>(bits));
      Put32(out, static_cast<std::uint32_t>(bits >> 32));
      return;
    }
    case VariantKind::Text:
      Put16(out, TYPE_TEXT);
      // The size counts bytes, two for each unit: a text of 3 units is stored with size 6.
      Put32(out, static_cast<std::uint32_t>(value.text().size() * 2));
      PutText(out, value.text());
      return;
  }
}

// The value a record's type and bytes stand for; none when they do not fit together.
std::optional<Variant> ValueOf(std::uint16_t type, const Bytes& bytes) {
  switch (type) {
    case TYPE_EMPTY:
      if (bytes.empty()) return Variant{};
      break;
    case TYPE_BOOLEAN:
      // Any nonzero pair of bytes reads as true, not just the FF FF of -1.
      if (bytes.size() == 2) return Variant::Boolean(Get16(bytes.data()) != 0);
      break;
    case TYPE_INT16:
      if (bytes.size() == 2) return Variant::Int16(static_cast<std::int16_t>(Get16(bytes.data())));
      break;
    case TYPE_DOUBLE:
      if (bytes.size() == 8) {
        const std::uint64_t bits =
            Get32(bytes.data()) | (static_cast<std::uint64_t>(Get32(bytes.data() + 4)) << 32);
        double real = 0;
        std::memcpy(&real, &bits, sizeof real);
        return Variant::Double(real);
      }
      break;
    case TYPE_TEXT:
      if (bytes.size() % 2 == 0) return Variant::Text(TextOfBytes(bytes));
      break;
    default:
      break;
  }
  return std::nullopt;
}

// Reads up to size bytes, fewer only where the stream ends. A failure of the stream
// itself is returned.
HRESULT ReadUpTo(IStream& stream, std::size_t size, Bytes& out) {
  out.clear();
  while (out.size() < size) {
    // The buffer is extended by at most one piece before its bytes arrive, so a size field
    // claiming gigabytes in a short stream costs little.
    const ULONG wanted = static_cast<ULONG>(std::min<std::size_t>(size - out.size(), READ_PIECE));
    const std::size_t start = out.size();
    out.resize(start + wanted);
    ULONG got = 0;
    const HRESULT result = stream.Read(out.data() + start, wanted, &got);
    // Cuts the buffer back to what was delivered; the minimum keeps it within the piece even if
    // the stream reports more than it was asked for.
    out.resize(start + std::min(got, wanted));
    if (FAILED(result)) return result;
    // Zero bytes with a success code is the end of the stream; without this test the loop would
    // never finish.
    if (got == 0) break;
  }
  return S_OK;
}

// One whole record, or false where the stream ends or fails first.
bool ReadRecord(IStream& stream, std::u16string& name, std::uint16_t& type, Bytes& value) {
  Bytes field;
  if (FAILED(ReadUpTo(stream, 2, field)) || field.size() != 2) return false;
  // The length counts UTF-16 units and is widened before doubling: the largest, 65535, gives
  // 131070 bytes, which 16 bits could not hold.
  const std::size_t name_bytes = 2 * std::size_t{Get16(field.data())};
  Bytes name_field;
  if (FAILED(ReadUpTo(stream, name_bytes, name_field)) || name_field.size() != name_bytes) {
    return false;
  }
  // Type (2 bytes) and size (4 bytes) are read together as 6.
  if (FAILED(ReadUpTo(stream, 6, field)) || field.size() != 6) return false;
  type = Get16(field.data());
  const std::size_t size = Get32(field.data() + 2);
  if (FAILED(ReadUpTo(stream, size, value)) || value.size() != size) return false;
  name = TextOfBytes(name_field);
  return true;
}

}  // namespace

Status SettingsStream::Read(std::u16string_view name, Variant& value) {
  const auto found = std::find_if(records_.rbegin(), records_.rend(),
                                  [&](const Record& record) { return record.name == name; });
  if (found == records_.rend()) return Status{StatusCode::KeyNotFound};
  if (!found->value) return Status{StatusCode::TypeMismatch, "the stored value is unreadable"};
  value = *found->value;
  return Status{};
}

Status SettingsStream::Write(std::u16string_view name, const Variant& value) {
  // These bounds come from the record's fields: 16 bits for the name's length, and 32 bits for a
  // text's size in bytes, hence half that maximum in units.
  if (name.size() > std::numeric_limits<std::uint16_t>::max() ||
      (value.kind() == VariantKind::Text &&
       value.text().size() > std::numeric_limits<std::uint32_t>::max() / 2)) {
    return Status{StatusCode::Overflow, "a setting is too long for the stream"};
  }
  const auto found = std::find_if(records_.begin(), records_.end(),
                                  [&](const Record& record) { return record.name == name; });
  if (found != records_.end()) {
    found->value = value;
  } else {
    records_.push_back({std::u16string{name}, value});
  }
  return Status{};
}

HRESULT SettingsStream::Load(IStream& stream) {
  records_.clear();
  Bytes header;
  const HRESULT result = ReadUpTo(stream, HEADER_SIZE, header);
  if (FAILED(result)) return result;
  if (header.empty()) return S_OK;
  // The size is tested first, because comparing the signature would read past the end of a header
  // shorter than 4 bytes.
  if (header.size() != HEADER_SIZE ||
      !std::equal(SIGNATURE.begin(), SIGNATURE.end(), header.begin())) {
    return NOT_THIS_FORMAT;
  }
  const std::uint16_t version = Get16(&header[4]);
  if (version == 0) return NOT_THIS_FORMAT;
  if (version > FORMAT_VERSION) return NEWER_FORMAT;

  const std::uint16_t count = Get16(&header[6]);
  for (std::uint16_t index = 0; index < count; ++index) {
    std::u16string name;
    std::uint16_t type = 0;
    Bytes value;
    // A cut-off record ends the loop, yet the load succeeds with the records read before it.
    if (!ReadRecord(stream, name, type, value)) break;
    std::optional<Variant> read = ValueOf(type, value);
    const auto found = std::find_if(records_.begin(), records_.end(),
                                    [&](const Record& record) { return record.name == name; });
    // A repeated name drops the earlier record and goes to the end, so at most one record per name
    // is held, which Write's search for the first match relies on.
    if (found != records_.end()) records_.erase(found);
    records_.push_back({std::move(name), std::move(read)});
  }
  return S_OK;
}

std::vector<std::uint8_t> SettingsStream::Encoded() const {
  Bytes out(SIGNATURE.begin(), SIGNATURE.end());
  Put16(out, FORMAT_VERSION);
  Put16(out, static_cast<std::uint16_t>(records_.size()));
  for (const Record& record : records_) {
    Put16(out, static_cast<std::uint16_t>(record.name.size()));
    PutText(out, record.name);
    // The bytes of an unreadable record were not kept, so it is written as Empty and reads as
    // Empty after the next load.
    PutValue(out, record.value.value_or(Variant{}));
  }
  return out;
}

HRESULT SettingsStream::Save(IStream& stream) const {
  const Bytes out = Encoded();
  ULONG written = 0;
  const HRESULT result = stream.Write(out.data(), static_cast<ULONG>(out.size()), &written);
  if (FAILED(result)) return result;
  // A stream may accept fewer bytes and still report success; that short write is turned into a
  // failure here.
  return written == out.size() ? S_OK : STG_E_MEDIUMFULL;
}

std::uint64_t SettingsStream::SavedSize() const { return Encoded().size(); }

}  // namespace vandrelcalc::windows

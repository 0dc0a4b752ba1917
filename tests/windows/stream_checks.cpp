// IPersistStreamInit as a container drives it: a new instance, the bytes a save writes
// (checked against the documented format, written out here on its own), loading saved and
// hand-made streams, a stream of a later format, and a stream that fails.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <ocidl.h>

#include "check.hpp"
#include "com_client.hpp"
#include "expected_identity.hpp"
#include "sections.hpp"

namespace client {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The results a refused Load must give: one for a version above the known one, the other for data
// that is not in this format at all.
constexpr HRESULT NEWER_FORMAT = STG_E_OLDDLL;
constexpr HRESULT NOT_THIS_FORMAT = STG_E_INVALIDHEADER;

// The documented format, little-endian.
void Put16(Bytes& out, unsigned value) {
  // Low byte first: 0x0102 becomes 02 01. Higher bits of value are dropped.
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}
// The low half goes first, so 0x01020304 becomes 04 03 02 01.
void Put32(Bytes& out, unsigned long value) {
  Put16(out, value & 0xFFFF);
  Put16(out, (value >> 16) & 0xFFFF);
}
// Two bytes for each UTF-16 unit, with neither a length nor a terminator; PutRecord writes the
// lengths.
void PutText(Bytes& out, std::wstring_view text) {
  for (wchar_t unit : text) Put16(out, unit);
}
// Eight bytes: a four-byte tag, the version and the number of records. The count is whatever the
// caller claims and is not compared with the records added later.
Bytes Header(unsigned version, unsigned count) {
  Bytes out{'V', 'C', 'S', 'T'};
  Put16(out, version);
  Put16(out, count);
  return out;
}
// The name's length counts UTF-16 units, while the value's length counts bytes. The record for
// SHOW_KEY with a Boolean takes 2 + 32 + 2 + 4 + 2 = 42 bytes: name length, 16 units of name,
// type, value length and value.
void PutRecord(Bytes& out, std::wstring_view name, unsigned type, const Bytes& value) {
  Put16(out, static_cast<unsigned>(name.size()));
  PutText(out, name);
  Put16(out, type);
  Put32(out, static_cast<unsigned long>(value.size()));
  out.insert(out.end(), value.begin(), value.end());
}
// VARIANT_TRUE is -1, which is 0xFFFF in 16 bits.
Bytes Bool(bool value) {
  Bytes out;
  Put16(out, value ? 0xFFFF : 0);
  return out;
}
Bytes Text(std::wstring_view text) {
  Bytes out;
  PutText(out, text);
  return out;
}
// The mask keeps the two's complement form of a negative number: -1 becomes 0xFFFF.
Bytes Int16(int value) {
  Bytes out;
  Put16(out, static_cast<unsigned>(value) & 0xFFFF);
  return out;
}

const std::wstring SHOW_KEY = L"ErrorShowEnabled";
const std::wstring CAPTION_KEY = L"ErrorWindowCaption";

// Gives a memory stream that holds the bytes and stands at its start. TRUE lets the stream free
// its memory with its last reference. The result is empty when the stream could not be created.
ComPtr<IStream> StreamOf(const Bytes& bytes) {
  ComPtr<IStream> stream;
  CHECK_OK(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()));
  if (!stream) return stream;
  ULONG written = 0;
  if (!bytes.empty())
    CHECK_OK(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written));
  LARGE_INTEGER start{};
  // Writing leaves the position at the end, and Load reads from where the stream stands, so
  // without this it would find nothing.
  CHECK_OK(stream->Seek(start, STREAM_SEEK_SET, nullptr));
  return stream;
}

// A seek by zero from the current position reports it without moving the stream.
ULONGLONG Position(IStream* stream) {
  LARGE_INTEGER none{};
  ULARGE_INTEGER position{};
  CHECK_OK(stream->Seek(none, STREAM_SEEK_CUR, &position));
  return position.QuadPart;
}

// Reads the whole stream from the start, wherever it stood, and leaves it at the end.
// STATFLAG_NONAME keeps Stat from allocating a name that would have to be freed.
Bytes Contents(IStream* stream) {
  STATSTG stat{};
  CHECK_OK(stream->Stat(&stat, STATFLAG_NONAME));
  Bytes out(static_cast<std::size_t>(stat.cbSize.QuadPart));
  LARGE_INTEGER start{};
  CHECK_OK(stream->Seek(start, STREAM_SEEK_SET, nullptr));
  ULONG read = 0;
  if (!out.empty()) CHECK_OK(stream->Read(out.data(), static_cast<ULONG>(out.size()), &read));
  return out;
}

// Two interfaces of one control: the checks save and load through persist and look at the outcome
// through dispatch.
struct Control {
  ComPtr<IDispatch> dispatch;
  ComPtr<IPersistStreamInit> persist;
};

// When the control or its stream interface cannot be had, persist stays empty; callers test that
// alone before going on.
Control CreateStreamed() {
  Control created{CreateControl(), {}};
  CHECK(static_cast<bool>(created.dispatch));
  if (created.dispatch) CHECK_OK(created.dispatch.As(IID_IPersistStreamInit, created.persist));
  return created;
}

VARIANT_BOOL ShowOf(IDispatch* control) {
  Variant show;
  CHECK_OK(Invoke(control, ID_ERROR_SHOW_ENABLED, DISPATCH_PROPERTYGET, {}, show.get()));
  return V_BOOL(show.get());
}

std::wstring CaptionOf(IDispatch* control) {
  Variant caption;
  CHECK_OK(Invoke(control, ID_ERROR_WINDOW_CAPTION, DISPATCH_PROPERTYGET, {}, caption.get()));
  return caption.text();
}

void SetBoth(IDispatch* control, bool show, std::wstring_view caption) {
  Variant show_value = Variant::Boolean(show);
  Variant caption_value = Variant::Text(caption);
  CHECK_OK(Invoke(control, ID_ERROR_SHOW_ENABLED, DISPATCH_PROPERTYPUT, {show_value.get()}));
  CHECK_OK(Invoke(control, ID_ERROR_WINDOW_CAPTION, DISPATCH_PROPERTYPUT, {caption_value.get()}));
}

// GetErrorInfo hands over the thread's error object and clears it, so a second call in a row finds
// none and gives an empty text.
std::wstring ErrorDescription() {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || info == nullptr) return L"";
  Bstr description;
  info->GetDescription(description.put());
  info->Release();
  return description.str();
}

// Follows one control through its life: new, saved, changed, saved again, then loaded into a
// second control. IsDirty answers S_OK for unsaved changes and S_FALSE for none, so both are
// success codes and the exact value matters.
void CheckNewAndSaved() {
  Control calc = CreateStreamed();
  if (!calc.persist) return;
  CLSID clsid{};
  CHECK_OK(calc.persist->GetClassID(&clsid));
  CHECK(IsEqualCLSID(clsid, GuidOf(CLASS_GUID)));
  CHECK_OK(calc.persist->InitNew());
  CHECK_EQ(ShowOf(calc.dispatch.get()), VARIANT_TRUE);
  CHECK_EQ(CaptionOf(calc.dispatch.get()), DEFAULT_ERROR_CAPTION);
  CHECK_HR(calc.persist->IsDirty(), S_FALSE);

  // A new instance saves both settings, in the documented bytes, and says how many first.
  Bytes expected = Header(1, 2);
  // The order of the records counts, because the saved bytes are compared as a whole.
  PutRecord(expected, SHOW_KEY, VT_BOOL, Bool(true));
  PutRecord(expected, CAPTION_KEY, VT_BSTR, Text(DEFAULT_ERROR_CAPTION));
  ULARGE_INTEGER size{};
  CHECK_OK(calc.persist->GetSizeMax(&size));
  // The interface allows an upper bound here, but this check asks for the exact size: 8 bytes of
  // header, 42 for the first record, and 44 plus two for each caption unit for the second.
  CHECK_EQ(size.QuadPart, static_cast<ULONGLONG>(expected.size()));
  ComPtr<IStream> stream = StreamOf({});
  if (!stream) return;
  CHECK_OK(calc.persist->Save(stream.get(), TRUE));
  CHECK(Contents(stream.get()) == expected);

  // Every set makes it dirty, also to the same value; only a clearing save cleans it.
  SetBoth(calc.dispatch.get(), false, L"Saved caption");
  CHECK_OK(calc.persist->IsDirty());
  ComPtr<IStream> kept = StreamOf({});
  // FALSE asks for a copy that leaves the dirty state alone, so the control still counts as
  // unsaved afterwards.
  CHECK_OK(calc.persist->Save(kept.get(), FALSE));
  CHECK_OK(calc.persist->IsDirty());
  ComPtr<IStream> saved = StreamOf({});
  CHECK_OK(calc.persist->Save(saved.get(), TRUE));
  CHECK_HR(calc.persist->IsDirty(), S_FALSE);
  SetBoth(calc.dispatch.get(), false, L"Saved caption");
  CHECK_OK(calc.persist->IsDirty());

  // Loaded into another instance, from the position where it was written; the load reads
  // its own bytes only, so that what a container wrote after them stays for the next reader.
  Bytes with_more = Header(1, 0);
  // The loaded stream is made of an 8-byte header without records, then the saved settings, then
  // one byte that belongs to someone else.
  const Bytes settings = Contents(saved.get());
  with_more.insert(with_more.end(), settings.begin(), settings.end());
  with_more.push_back(0x5A);
  ComPtr<IStream> shared = StreamOf(with_more);
  LARGE_INTEGER after_first{};
  // Skips the first header. A load that went back to the start of the stream would find zero
  // records there and leave the settings out.
  after_first.QuadPart = 8;
  CHECK_OK(shared->Seek(after_first, STREAM_SEEK_SET, nullptr));
  Control other = CreateStreamed();
  if (!other.persist) return;
  CHECK_OK(other.persist->Load(shared.get()));
  // One byte must be left: a load that read to the end of the stream would stand one further.
  CHECK_EQ(Position(shared.get()), static_cast<ULONGLONG>(8 + settings.size()));
  CHECK_EQ(ShowOf(other.dispatch.get()), VARIANT_FALSE);
  CHECK_EQ(CaptionOf(other.dispatch.get()), L"Saved caption");
  CHECK_HR(other.persist->IsDirty(), S_FALSE);
}

// What a stream loads into an instance that was never initialised (False and "", as for a
// property bag) or, with initialised, into a new instance.
struct LoadCase {
  // Printed after a failed check, to tell which case it came from.
  const char* what;
  Bytes stream;
  // True runs InitNew first, so a setting the stream does not supply shows its default rather than
  // False or an empty text.
  bool initialised;
  VARIANT_BOOL show;
  std::wstring caption;
};

std::vector<LoadCase> LoadCases() {
  std::vector<LoadCase> cases;
  // No bytes at all load successfully, unlike the header cut to three bytes in
  // CheckRefusedStreams.
  cases.push_back({"an empty stream holds no setting", {}, false, VARIANT_FALSE, L""});
  cases.push_back({"no record: both kept", Header(1, 0), true, VARIANT_TRUE,
                   std::wstring{DEFAULT_ERROR_CAPTION}});
  {
    Bytes s = Header(1, 2);
    PutRecord(s, SHOW_KEY, VT_BOOL, Bool(true));
    PutRecord(s, CAPTION_KEY, VT_BSTR, Text(L"   "));
    cases.push_back({"a blank caption stays blank", s, false, VARIANT_TRUE, L"   "});
  }
  {
    Bytes s = Header(1, 1);
    PutRecord(s, CAPTION_KEY, VT_BSTR, Text(L"Only this"));
    cases.push_back({"a missing setting keeps its value", s, true, VARIANT_TRUE, L"Only this"});
  }
  {
    Bytes s = Header(1, 2);
    // "maybe" does not convert to a Boolean, so the default True stays; the number 42 does convert
    // and becomes the caption "42".
    PutRecord(s, SHOW_KEY, VT_BSTR, Text(L"maybe"));
    PutRecord(s, CAPTION_KEY, VT_I2, Int16(42));
    cases.push_back({"values convert, or keep their field", s, true, VARIANT_TRUE, L"42"});
  }
  {
    Bytes s = Header(1, 2);
    // Three bytes are no 16-bit Boolean, and an object pointer cannot come from a stream. The load
    // must still succeed and keep both defaults.
    PutRecord(s, SHOW_KEY, VT_BOOL, Bytes{1, 0, 0});
    PutRecord(s, CAPTION_KEY, VT_DISPATCH, Bytes{1, 2, 3, 4, 5, 6, 7, 8});
    cases.push_back({"unreadable records keep their fields", s, true, VARIANT_TRUE,
                     std::wstring{DEFAULT_ERROR_CAPTION}});
  }
  {
    // The count covers all four records, the unknown name and the repeated one included. True wins
    // over False because it comes later.
    Bytes s = Header(1, 4);
    PutRecord(s, L"SomethingElse", VT_BSTR, Text(L"ignored"));
    PutRecord(s, SHOW_KEY, VT_BOOL, Bool(false));
    PutRecord(s, SHOW_KEY, VT_BOOL, Bool(true));
    PutRecord(s, CAPTION_KEY, VT_BSTR, Text(L"Last"));
    cases.push_back({"other names are ignored, the last record of a name counts", s, false,
                     VARIANT_TRUE, L"Last"});
  }
  {
    Bytes s = Header(1, 2);
    PutRecord(s, SHOW_KEY, VT_BOOL, Bool(false));
    Bytes cut;
    PutRecord(cut, CAPTION_KEY, VT_BSTR, Text(L"Cut off"));
    // The record promises 14 bytes for the seven units of "Cut off", and 11 of them are left. The
    // load still succeeds, and the complete record before it takes effect.
    s.insert(s.end(), cut.begin(), cut.end() - 3);
    cases.push_back({"a record cut off by the end is missing", s, true, VARIANT_FALSE,
                     std::wstring{DEFAULT_ERROR_CAPTION}});
  }
  return cases;
}

void CheckLoadCases() {
  for (const LoadCase& load : LoadCases()) {
    Control calc = CreateStreamed();
    if (!calc.persist) return;
    if (load.initialised) CHECK_OK(calc.persist->InitNew());
    // Taken before the load, so that the case is named when one of its own checks raises the
    // count.
    const int failed_before = CurrentTally().failed;
    ComPtr<IStream> stream = StreamOf(load.stream);
    CHECK_OK(calc.persist->Load(stream.get()));
    CHECK_EQ(ShowOf(calc.dispatch.get()), load.show);
    CHECK_EQ(CaptionOf(calc.dispatch.get()), load.caption);
    if (CurrentTally().failed != failed_before) std::printf("  in the case: %s\n", load.what);
  }
}

// A refused load must change nothing: both settings and the unsaved state have to be as they were
// before it.
void CheckRefusedStreams() {
  struct Refused {
    Bytes stream;
    HRESULT expected;
  };
  Bytes later = Header(2, 1);
  // The record itself is well formed, so the version is the one reason to refuse this stream.
  PutRecord(later, CAPTION_KEY, VT_BSTR, Text(L"From the future"));
  // Equals Header(1, 0) except for the last byte of the tag.
  Bytes foreign{'V', 'C', 'S', 'X', 1, 0, 0, 0};
  Bytes version_zero = Header(0, 0);
  // Three of the eight header bytes, and those are correct: a header that is begun but incomplete
  // is refused.
  Bytes short_header{'V', 'C', 'S'};
  const Refused refused[] = {{later, NEWER_FORMAT},
                             {foreign, NOT_THIS_FORMAT},
                             {version_zero, NOT_THIS_FORMAT},
                             {short_header, NOT_THIS_FORMAT}};
  for (const Refused& each : refused) {
    Control calc = CreateStreamed();
    if (!calc.persist) return;
    CHECK_OK(calc.persist->InitNew());
    // Neither value is a default, so a load that reset the settings before refusing would be
    // noticed. Setting them also makes the control dirty, which the last check of the loop relies
    // on.
    SetBoth(calc.dispatch.get(), false, L"Kept");
    ComPtr<IStream> stream = StreamOf(each.stream);
    CHECK_HR(calc.persist->Load(stream.get()), each.expected);
    // Load has to leave an error object on this thread besides its result; reading it here also
    // clears it for the next round.
    CHECK(ErrorDescription().starts_with(L"Load failed: "));
    CHECK_EQ(ShowOf(calc.dispatch.get()), VARIANT_FALSE);
    CHECK_EQ(CaptionOf(calc.dispatch.get()), L"Kept");
    CHECK_OK(calc.persist->IsDirty());  // still unsaved
  }
}

// A stream whose reads and writes fail, as a full or locked medium does.
class FailingStream final : public IStream {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ISequentialStream) ||
        IsEqualIID(riid, IID_IStream)) {
      *object = static_cast<IStream*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives on the client's stack
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG* read) override {
    // The count is set even on failure, so that a caller looking at it sees that nothing was
    // transferred.
    if (read != nullptr) *read = 0;
    return STG_E_ACCESSDENIED;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override {
    if (written != nullptr) *written = 0;
    return STG_E_MEDIUMFULL;
  }
  // The remaining methods answer E_NOTIMPL, which differs from the results of Read and Write. If a
  // control passed on a failure from one of these instead, the expected codes in
  // CheckFailingStreams would not match.
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*,
                                   ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }
};

// Reading and writing fail with different codes, so each check shows that the control passes on
// the stream's result and not a general one of its own.
void CheckFailingStreams() {
  Control calc = CreateStreamed();
  if (!calc.persist) return;
  CHECK_OK(calc.persist->InitNew());
  SetBoth(calc.dispatch.get(), false, L"Kept");
  FailingStream failing;
  // The stream's own failure comes back; a failed save leaves the control dirty.
  CHECK_HR(calc.persist->Save(&failing, TRUE), STG_E_MEDIUMFULL);
  CHECK_OK(calc.persist->IsDirty());
  CHECK_HR(calc.persist->Load(&failing), STG_E_ACCESSDENIED);
  // The load failed at its first read, so the caption set above must still be there.
  CHECK_EQ(CaptionOf(calc.dispatch.get()), L"Kept");
  // A missing stream or result pointer is refused with E_POINTER.
  CHECK_HR(calc.persist->Save(nullptr, TRUE), E_POINTER);
  CHECK_HR(calc.persist->Load(nullptr), E_POINTER);
  CHECK_HR(calc.persist->GetSizeMax(nullptr), E_POINTER);
}

}  // namespace

// Each check creates its own controls, so none depends on what an earlier one left behind, and one
// that returns early does not stop the rest.
void StreamSection() {
  CheckNewAndSaved();
  CheckLoadCases();
  CheckRefusedStreams();
  CheckFailingStreams();
}

}  // namespace client

/*
 * Reads and writes the control's settings by name in a COM property bag, converting names to wide
 * strings and values to and from VARIANT. A call that the bag refuses goes through BagFailure,
 * which words the Status and remembers the first HRESULT.
 */
#include "property_bag_store.hpp"

#include <string>

#include "com_text.hpp"
#include "com_variant.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::windows {

using control::Status;
using control::StatusCode;

Status PropertyBagStore::BagFailure(HRESULT result, StatusCode code, std::string_view action,
                                    std::u16string_view name) {
  // Later failures do not replace the first. Conversion failures never come here, so they leave
  // S_OK in place.
  if (SUCCEEDED(first_failure_)) first_failure_ = result;
  return Status{code, "the property bag could not " + std::string{action} + " \"" +
                          Utf16ToUtf8(name) + "\" (" + HResultText(result) + ")"};
}

Status PropertyBagStore::Read(std::u16string_view name, control::Variant& value) {
  const std::wstring key = WideOf(name);
  VARIANT stored;
  VariantInit(&stored);  // VT_EMPTY: the value in the type the bag holds
  const HRESULT result = bag_.Read(key.c_str(), &stored, log_);
  if (FAILED(result)) {
    // A bag answers a read of a name it does not hold with E_INVALIDARG.
    return BagFailure(result, result == E_INVALIDARG ? StatusCode::KeyNotFound : StatusCode::Failed,
                      "read", name);
  }
  Status status = FromComVariant(stored, value);
  // Freed whether or not the conversion succeeded, since the bag handed over ownership of the
  // contents.
  VariantClear(&stored);
  return status;
}

Status PropertyBagStore::Write(std::u16string_view name, const control::Variant& value) {
  const std::wstring key = WideOf(name);
  VARIANT written;
  Status status = ToComVariant(value, written);
  if (!status.ok()) return status;
  const HRESULT result = bag_.Write(key.c_str(), &written);
  // The VARIANT stays ours after the write, so it is cleared before the result is examined.
  VariantClear(&written);
  if (FAILED(result)) return BagFailure(result, StatusCode::Failed, "write", name);
  return Status{};
}

}  // namespace vandrelcalc::windows

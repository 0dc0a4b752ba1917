#include "com_variant.hpp"

#include <string>

#include "com_text.hpp"

namespace vandrelcalc::windows {

namespace {

using control::Status;
using control::StatusCode;
using control::Variant;

// Owns a VARIANT for the length of a conversion.
class ScopedVariant {
 public:
  ScopedVariant() noexcept { VariantInit(&value_); }
  ~ScopedVariant() { VariantClear(&value_); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;
  VARIANT* get() noexcept { return &value_; }

 private:
  VARIANT value_;
};

bool IsOtherNumber(VARTYPE type) noexcept {
  switch (type) {
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_CY:
    case VT_DECIMAL:
      return true;
    default:
      return false;
  }
}

Status Mismatch(VARTYPE type) {
  return Status{StatusCode::TypeMismatch,
                "a stored value of variant type " + std::to_string(type) + " does not convert"};
}

}  // namespace

Status FromComVariant(const VARIANT& in, Variant& out) {
  ScopedVariant value;
  // Follows a reference, so that only plain values remain below.
  if (FAILED(VariantCopyInd(value.get(), const_cast<VARIANT*>(&in)))) return Mismatch(V_VT(&in));
  VARIANT* const v = value.get();
  switch (V_VT(v)) {
    case VT_EMPTY:
      out = Variant{};
      return Status{};
    case VT_BOOL:
      out = Variant::Boolean(V_BOOL(v) != VARIANT_FALSE);
      return Status{};
    case VT_I2:
      out = Variant::Int16(V_I2(v));
      return Status{};
    case VT_R8:
      out = Variant::Double(V_R8(v));
      return Status{};
    case VT_BSTR:
      out = Variant::Text(std::u16string{TextOf(V_BSTR(v))});
      return Status{};
    default:
      break;
  }
  const VARTYPE original = V_VT(v);
  // Stored values are read without regard to the user's locale.
  const VARTYPE target = IsOtherNumber(original) ? VT_R8 : VT_BSTR;
  if (original == VT_NULL || FAILED(VariantChangeTypeEx(v, v, LOCALE_INVARIANT, 0, target))) {
    return Mismatch(original);
  }
  return FromComVariant(*v, out);
}

Status ToComVariant(const Variant& value, VARIANT& out) noexcept {
  // VariantInit frees nothing, so out must not own a value on entry.
  VariantInit(&out);
  switch (value.kind()) {
    case control::VariantKind::Empty:
      return Status{};
    case control::VariantKind::Boolean:
      V_VT(&out) = VT_BOOL;
      V_BOOL(&out) = value.boolean();
      return Status{};
    case control::VariantKind::Int16:
      V_VT(&out) = VT_I2;
      V_I2(&out) = value.int16();
      return Status{};
    case control::VariantKind::Double:
      V_VT(&out) = VT_R8;
      V_R8(&out) = value.real();
      return Status{};
    case control::VariantKind::Text: {
      BSTR text = AllocateBstr(value.text());
      if (text == nullptr) return Status{StatusCode::OutOfMemory};
      V_VT(&out) = VT_BSTR;
      V_BSTR(&out) = text;
      return Status{};
    }
  }
  return Status{StatusCode::TypeMismatch};
}

}  // namespace vandrelcalc::windows

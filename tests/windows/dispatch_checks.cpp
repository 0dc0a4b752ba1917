// Every member through IDispatch by its member id, as a compiled host calls it, and the
// dual interface's own slots: results and their types, Exp in and out, the ErrorNumber and
// blank-caption rules, failed calls with their IErrorInfo.
#include <string>

#include "check.hpp"
#include "com_client.hpp"
#include "expected_identity.hpp"
#include "sections.hpp"
#include "vandrelcalc_idl.h"

namespace client {

namespace {

// Property gets and method calls with their results.
struct Caller {
  IDispatch* control;

  Variant Get(DISPID id) const {
    Variant result;
    CHECK_OK(Invoke(control, id, DISPATCH_PROPERTYGET, {}, result.get()));
    return result;
  }
  HRESULT Put(DISPID id, Variant value) const {
    return Invoke(control, id, DISPATCH_PROPERTYPUT, {value.get()});
  }
  // GetExpressionValue with Exp as a BSTR by reference; exp takes what comes back.
  std::wstring Evaluate(std::wstring& exp) const {
    BSTR text = SysAllocStringLen(exp.data(), static_cast<UINT>(exp.size()));
    VARIANT reference;  // refers to text: not cleared
    V_VT(&reference) = VT_BYREF | VT_BSTR;
    V_BSTRREF(&reference) = &text;
    Variant result;
    CHECK_OK(Invoke(control, ID_GET_EXPRESSION_VALUE, DISPATCH_METHOD, {&reference}, result.get()));
    exp.assign(text, SysStringLen(text));
    SysFreeString(text);
    CHECK_EQ(result.type(), VT_BSTR);
    return result.text();
  }
  std::wstring Evaluate(std::wstring_view exp) const {
    std::wstring copy{exp};
    return Evaluate(copy);
  }
};

void CheckNames(IDispatch* control) {
  for (const ExpectedSlot& slot : ExpectedSlots()) {
    std::wstring name{slot.name};
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    CHECK_OK(control->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
    CHECK_EQ(id, slot.id);
  }
  // Automation clients look names up in any case.
  std::wstring lower = L"getexpressionvalue";
  LPOLESTR names[] = {lower.data()};
  DISPID id = 0;
  CHECK_OK(control->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
  CHECK_EQ(id, ID_GET_EXPRESSION_VALUE);
  std::wstring unknown = L"Evaluate";
  names[0] = unknown.data();
  CHECK_HR(control->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id),
           DISP_E_UNKNOWNNAME);
}

void CheckMembers(const Caller& calc) {
  // A control that no host initialised yet: no variables, no error, neither setting.
  Variant number = calc.Get(ID_ERROR_NUMBER);
  CHECK_EQ(number.type(), VT_I2);
  CHECK_EQ(V_I2(number.get()), -1);
  Variant captured = calc.Get(ID_ERROR_CAPTURED);
  CHECK_EQ(captured.type(), VT_BOOL);
  CHECK_EQ(V_BOOL(captured.get()), VARIANT_FALSE);
  CHECK_EQ(V_BOOL(calc.Get(ID_ERROR_SHOW_ENABLED).get()), VARIANT_FALSE);

  // Exp in and out: it comes back cut before its comment.
  std::wstring exp = L"a=6*7'the answer";
  CHECK_EQ(calc.Evaluate(exp), L"42");
  CHECK_EQ(exp, L"a=6*7");
  Variant numerical = calc.Get(ID_NUMERICAL_RESULT);
  CHECK_EQ(numerical.type(), VT_R8);
  CHECK_EQ(V_R8(numerical.get()), 42.0);
  CHECK_EQ(calc.Get(ID_VARS_LIST).text(), L"a\t=\t42\r\n");

  Variant name = Variant::Text(L"a");
  Variant value;
  CHECK_OK(Invoke(calc.control, ID_GET_VARIABLE_VALUE, DISPATCH_METHOD, {name.get()}, value.get()));
  CHECK_EQ(value.text(), L"42");
  CHECK_OK(Invoke(calc.control, ID_CLEAR_VAR_LIST, DISPATCH_METHOD, {}));
  Variant cleared;
  CHECK_OK(
      Invoke(calc.control, ID_GET_VARIABLE_VALUE, DISPATCH_METHOD, {name.get()}, cleared.get()));
  CHECK_EQ(cleared.text(), L"");

  // ErrorNumber: the last error's number after an evaluation with errors, -1 after one
  // without.
  CHECK_EQ(calc.Evaluate(L"1/0"), L"Error");
  CHECK_EQ(V_BOOL(calc.Get(ID_ERROR_CAPTURED).get()), VARIANT_TRUE);
  CHECK_EQ(V_I2(calc.Get(ID_ERROR_NUMBER).get()), 5);
  CHECK_EQ(V_R8(calc.Get(ID_NUMERICAL_RESULT).get()), 0.0);
  CHECK_EQ(calc.Evaluate(L"2"), L"2");
  CHECK_EQ(V_I2(calc.Get(ID_ERROR_NUMBER).get()), -1);

  // Full-width input is folded, and the host gets the folded text back.
  std::wstring wide = L"\uFF11\uFF0B\uFF12";
  CHECK_EQ(calc.Evaluate(wide), L"3");
  CHECK_EQ(wide, L"1+2");

  // The settings, and the blank-caption rule of the setter.
  CHECK_OK(calc.Put(ID_ERROR_SHOW_ENABLED, Variant::Boolean(true)));
  CHECK_EQ(V_BOOL(calc.Get(ID_ERROR_SHOW_ENABLED).get()), VARIANT_TRUE);
  CHECK_OK(calc.Put(ID_ERROR_SHOW_ENABLED, Variant::Boolean(false)));
  CHECK_EQ(V_BOOL(calc.Get(ID_ERROR_SHOW_ENABLED).get()), VARIANT_FALSE);
  for (const wchar_t* blank : {L"", L"   "}) {
    CHECK_OK(calc.Put(ID_ERROR_WINDOW_CAPTION, Variant::Text(blank)));
    CHECK_EQ(calc.Get(ID_ERROR_WINDOW_CAPTION).text(), BLANK_ERROR_CAPTION);
  }
  CHECK_OK(calc.Put(ID_ERROR_WINDOW_CAPTION, Variant::Text(L"  spaced  ")));
  CHECK_EQ(calc.Get(ID_ERROR_WINDOW_CAPTION).text(), L"  spaced  ");

  // The read-only properties refuse a put; unknown ids are refused.
  for (DISPID read_only : {ID_NUMERICAL_RESULT, ID_VARS_LIST, ID_ERROR_CAPTURED, ID_ERROR_NUMBER}) {
    CHECK_HR(calc.Put(read_only, Variant::Int32(1)), DISP_E_MEMBERNOTFOUND);
  }
  Variant ignored;
  CHECK_HR(Invoke(calc.control, 0x60030033, DISPATCH_METHOD, {}, ignored.get()),
           DISP_E_MEMBERNOTFOUND);
}

// What script clients pass for Exp: a reference to their variable, or a value.
void CheckExpArgumentForms(const Caller& calc) {
  Variant variable = Variant::Text(L"b=2^10'kilo");
  VARIANT reference;  // refers to the variable: not cleared
  V_VT(&reference) = VT_BYREF | VT_VARIANT;
  V_VARIANTREF(&reference) = variable.get();
  Variant result;
  CHECK_OK(
      Invoke(calc.control, ID_GET_EXPRESSION_VALUE, DISPATCH_METHOD, {&reference}, result.get()));
  CHECK_EQ(result.text(), L"1024");
  CHECK_EQ(variable.text(), L"b=2^10");

  // A variable holding a number takes its text form, then the folded text.
  Variant holds_number = Variant::Int32(12);
  V_VARIANTREF(&reference) = holds_number.get();
  Variant number_result;
  CHECK_OK(Invoke(calc.control, ID_GET_EXPRESSION_VALUE, DISPATCH_METHOD, {&reference},
                  number_result.get()));
  CHECK_EQ(number_result.text(), L"12");
  CHECK_EQ(holds_number.type(), VT_BSTR);
  CHECK_EQ(holds_number.text(), L"12");

  // A value: evaluated, nothing to write back.
  Variant by_value = Variant::Text(L"b+1");
  Variant value_result;
  CHECK_OK(Invoke(calc.control, ID_GET_EXPRESSION_VALUE, DISPATCH_METHOD, {by_value.get()},
                  value_result.get()));
  CHECK_EQ(value_result.text(), L"1025");
  CHECK_EQ(by_value.text(), L"b+1");
}

// A call that fails (a 32,767-character bound) returns a failed status whose IErrorInfo
// says what failed, through IDispatch and through the vtable alike.
void CheckFailedCall(IDispatch* control) {
  const std::wstring too_long(40000, L'a');
  Variant exp = Variant::Text(too_long);
  Variant result;
  EXCEPINFO exception{};
  CHECK_HR(Invoke(control, ID_GET_EXPRESSION_VALUE, DISPATCH_METHOD, {exp.get()}, result.get(),
                  &exception),
           DISP_E_EXCEPTION);
  CHECK_EQ(static_cast<HRESULT>(exception.scode), DISP_E_OVERFLOW);
  const std::wstring description{exception.bstrDescription,
                                 SysStringLen(exception.bstrDescription)};
  CHECK(description.find(L"GetExpressionValue") != std::wstring::npos);
  CHECK(description.find(L"32,767") != std::wstring::npos);
  CHECK_EQ(std::wstring(exception.bstrSource, SysStringLen(exception.bstrSource)), PROG_ID);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrHelpFile);

  ComPtr<_VandrelCalc> dual;
  CHECK_OK(control->QueryInterface(GuidOf(DEFAULT_INTERFACE_GUID), dual.put_void()));
  ComPtr<ISupportErrorInfo> supports;
  CHECK_OK(control->QueryInterface(IID_ISupportErrorInfo, supports.put_void()));
  if (!dual || !supports) return;
  CHECK_OK(supports->InterfaceSupportsErrorInfo(GuidOf(DEFAULT_INTERFACE_GUID)));

  Bstr value;
  CHECK_HR(dual->GetExpressionValue(nullptr, value.put()), E_POINTER);
  BSTR in_out = SysAllocStringLen(too_long.data(), static_cast<UINT>(too_long.size()));
  CHECK_HR(dual->GetExpressionValue(&in_out, value.put()), DISP_E_OVERFLOW);
  SysFreeString(in_out);
  CHECK(value.get() == nullptr);
  ComPtr<IErrorInfo> info;
  CHECK_OK(GetErrorInfo(0, info.put()));
  if (info) {
    Bstr info_description;
    CHECK_OK(info->GetDescription(info_description.put()));
    CHECK(info_description.str().find(L"32,767") != std::wstring::npos);
  }

  // The vtable slots answer like their dispatch ids.
  short number = 0;
  CHECK_OK(dual->get_ErrorNumber(&number));
  CHECK_EQ(number, -1);
  in_out = SysAllocString(L"7*6");
  CHECK_OK(dual->GetExpressionValue(&in_out, value.put()));
  CHECK_EQ(value.str(), L"42");
  SysFreeString(in_out);
}

}  // namespace

void DispatchSection() {
  ComPtr<IDispatch> control = CreateControl();
  CHECK(static_cast<bool>(control));
  if (!control) return;
  CheckNames(control.get());
  const Caller calc{control.get()};
  CheckMembers(calc);
  CheckExpArgumentForms(calc);
  CheckFailedCall(control.get());
}

}  // namespace client

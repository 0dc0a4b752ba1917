// The control's published interface as hosts rely on it, written out here on its own so that
// the clients check the server against it rather than against the server's own tables.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string_view>
#include <vector>

namespace client {

inline constexpr DISPID ID_CLEAR_VAR_LIST = 0x60030031;
inline constexpr DISPID ID_GET_VARIABLE_VALUE = 0x60030032;
inline constexpr DISPID ID_GET_EXPRESSION_VALUE = 0x60030034;
inline constexpr DISPID ID_SHOW_ABOUT = 0x60030035;
inline constexpr DISPID ID_ERROR_SHOW_ENABLED = 0x68030005;
inline constexpr DISPID ID_NUMERICAL_RESULT = 0x68030004;
inline constexpr DISPID ID_VARS_LIST = 0x68030003;
inline constexpr DISPID ID_ERROR_CAPTURED = 0x68030002;
inline constexpr DISPID ID_ERROR_NUMBER = 0x68030001;
inline constexpr DISPID ID_ERROR_WINDOW_CAPTION = 0x68030000;

// The identifiers in registry form, without braces.
inline constexpr std::wstring_view TYPE_LIBRARY_GUID = L"44825EF9-2183-43EF-AB72-D347BFE344E6";
inline constexpr std::wstring_view CLASS_GUID = L"03E5A847-898B-4876-B15D-402D417FF8DC";
inline constexpr std::wstring_view DEFAULT_INTERFACE_GUID = L"AEB1FA50-4E7D-4E7E-A3DC-B35163A25D4A";
inline constexpr std::wstring_view EVENT_INTERFACE_GUID = L"46DF8DF2-23C0-4F6F-B76F-3887865EB337";

inline constexpr std::wstring_view LIBRARY_NAME = L"VandrelCalcLib";
inline constexpr std::wstring_view LIBRARY_HELP_STRING = L"VandrelCalcLib";
inline constexpr std::wstring_view CLASS_NAME = L"VandrelCalc";
inline constexpr std::wstring_view PROG_ID = L"VandrelCalcLib.VandrelCalc";
inline constexpr std::wstring_view DEFAULT_INTERFACE_NAME = L"_VandrelCalc";
inline constexpr std::wstring_view EVENT_INTERFACE_NAME = L"__VandrelCalc";
inline constexpr DWORD MISC_STATUS = 0x00020591;
inline constexpr int TOOLBOX_BITMAP_ID = 30000;
inline constexpr LONG TOOLBOX_BITMAP_WIDTH = 16;
inline constexpr LONG TOOLBOX_BITMAP_HEIGHT = 15;
inline constexpr WORD TOOLBOX_BITMAP_BITS = 24;
// The type library's platform, and its key under TypeLib\{...}\1.0\0, for the bitness of
// this client, which is the bitness of the server it loads.
inline constexpr SYSKIND LIBRARY_SYSKIND = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;
inline constexpr std::wstring_view LIBRARY_PLATFORM_KEY = sizeof(void*) == 8 ? L"win64" : L"win32";
// 660 twips at 1440 twips an inch, in HIMETRIC (2540 an inch), rounded.
inline constexpr LONG CONTROL_EXTENT_HIMETRIC = 1164;

inline constexpr std::wstring_view DEFAULT_ERROR_CAPTION = L"[岚舟表达式求值控件]发现错误：(";
inline constexpr std::wstring_view BLANK_ERROR_CAPTION = L"岚舟表达式求值控件发现错误：(";
inline constexpr std::wstring_view ABOUT_CAPTION =
    L"关于[岚舟表达式求值控件(VandrelCalc)]^_^  \u3000\u3000  \u3000\u3000 ";
inline constexpr std::wstring_view ABOUT_FIRST_LINES =
    L"     岚舟表达式求值控件(VandrelCalcLib)  \u3000\u3000  \u3000\u3000 \r\n"
    L"                V3.4\r\n\r\n";

struct ExpectedParameter {
  std::wstring_view name;  // empty for the return value, whose name is not published
  VARTYPE type;            // the type pointed to, for a pointer
  bool pointer;
  USHORT flags;
};

struct ExpectedSlot {
  std::wstring_view name;
  INVOKEKIND kind;
  MEMBERID id;
  std::vector<ExpectedParameter> parameters;
};

inline constexpr USHORT IN_PARAMETER = PARAMFLAG_FIN;
inline constexpr USHORT IN_OUT_PARAMETER = PARAMFLAG_FIN | PARAMFLAG_FOUT;
inline constexpr USHORT RETURN_VALUE = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;

/// The twelve slots of _VandrelCalc after those of IDispatch, in order.
inline const std::vector<ExpectedSlot>& ExpectedSlots() {
  static const std::vector<ExpectedSlot> slots{
      {L"ClearVarList", INVOKE_FUNC, ID_CLEAR_VAR_LIST, {}},
      {L"GetVariableValue",
       INVOKE_FUNC,
       ID_GET_VARIABLE_VALUE,
       {{L"varName", VT_BSTR, false, IN_PARAMETER}, {L"", VT_BSTR, true, RETURN_VALUE}}},
      {L"GetExpressionValue",
       INVOKE_FUNC,
       ID_GET_EXPRESSION_VALUE,
       {{L"Exp", VT_BSTR, true, IN_OUT_PARAMETER}, {L"", VT_BSTR, true, RETURN_VALUE}}},
      {L"ShowAbout", INVOKE_FUNC, ID_SHOW_ABOUT, {}},
      {L"ErrorShowEnabled",
       INVOKE_PROPERTYGET,
       ID_ERROR_SHOW_ENABLED,
       {{L"", VT_BOOL, true, RETURN_VALUE}}},
      {L"ErrorShowEnabled",
       INVOKE_PROPERTYPUT,
       ID_ERROR_SHOW_ENABLED,
       {{L"NewVal", VT_BOOL, false, IN_PARAMETER}}},
      {L"NumericalResult",
       INVOKE_PROPERTYGET,
       ID_NUMERICAL_RESULT,
       {{L"", VT_R8, true, RETURN_VALUE}}},
      {L"VarsList", INVOKE_PROPERTYGET, ID_VARS_LIST, {{L"", VT_BSTR, true, RETURN_VALUE}}},
      {L"ErrorCaptured",
       INVOKE_PROPERTYGET,
       ID_ERROR_CAPTURED,
       {{L"", VT_BOOL, true, RETURN_VALUE}}},
      {L"ErrorNumber", INVOKE_PROPERTYGET, ID_ERROR_NUMBER, {{L"", VT_I2, true, RETURN_VALUE}}},
      {L"ErrorWindowCaption",
       INVOKE_PROPERTYGET,
       ID_ERROR_WINDOW_CAPTION,
       {{L"", VT_BSTR, true, RETURN_VALUE}}},
      {L"ErrorWindowCaption",
       INVOKE_PROPERTYPUT,
       ID_ERROR_WINDOW_CAPTION,
       {{L"NewVal", VT_BSTR, false, IN_PARAMETER}}},
  };
  return slots;
}

}  // namespace client

// The members of the control's automation interface: names, member ids, kinds, parameters
// and result types, in the order of their slots. A property with a get and a put has one
// entry for each and one member id.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "vandrelcalc/control/export.hpp"

namespace vandrelcalc::control {

using MemberId = std::int32_t;

enum class InvokeKind : std::uint8_t { Method, PropertyGet, PropertyPut };

inline constexpr MemberId MEMBER_ID_CLEAR_VAR_LIST = 0x60030031;
inline constexpr MemberId MEMBER_ID_GET_VARIABLE_VALUE = 0x60030032;
inline constexpr MemberId MEMBER_ID_GET_EXPRESSION_VALUE = 0x60030034;
inline constexpr MemberId MEMBER_ID_SHOW_ABOUT = 0x60030035;
inline constexpr MemberId MEMBER_ID_ERROR_SHOW_ENABLED = 0x68030005;
inline constexpr MemberId MEMBER_ID_NUMERICAL_RESULT = 0x68030004;
inline constexpr MemberId MEMBER_ID_VARS_LIST = 0x68030003;
inline constexpr MemberId MEMBER_ID_ERROR_CAPTURED = 0x68030002;
inline constexpr MemberId MEMBER_ID_ERROR_NUMBER = 0x68030001;
inline constexpr MemberId MEMBER_ID_ERROR_WINDOW_CAPTION = 0x68030000;

/// The type of a parameter or result; None for a member without a result.
enum class ValueType : std::uint8_t { None, Boolean, Int16, Double, Text };

enum class ParameterDirection : std::uint8_t {
  In,     ///< passed by value
  InOut,  ///< passed by reference and written back
};

struct ParameterInfo {
  std::u16string_view name;
  ValueType type;
  ParameterDirection direction;
};

struct MemberInfo {
  int slot;  ///< 1-based, after the operations of the dispatch base
  std::u16string_view name;
  InvokeKind kind;
  MemberId id;
  std::span<const ParameterInfo> parameters;
  ValueType result;
};

inline constexpr std::array<ParameterInfo, 1> VAR_NAME_PARAMETERS{
    {{u"varName", ValueType::Text, ParameterDirection::In}}};
inline constexpr std::array<ParameterInfo, 1> EXP_PARAMETERS{
    {{u"Exp", ValueType::Text, ParameterDirection::InOut}}};
inline constexpr std::array<ParameterInfo, 1> BOOLEAN_PUT_PARAMETERS{
    {{u"NewVal", ValueType::Boolean, ParameterDirection::In}}};
inline constexpr std::array<ParameterInfo, 1> TEXT_PUT_PARAMETERS{
    {{u"NewVal", ValueType::Text, ParameterDirection::In}}};

inline constexpr std::array<MemberInfo, 12> CONTROL_MEMBERS{{
    {1, u"ClearVarList", InvokeKind::Method, MEMBER_ID_CLEAR_VAR_LIST, {}, ValueType::None},
    {2, u"GetVariableValue", InvokeKind::Method, MEMBER_ID_GET_VARIABLE_VALUE,
     VAR_NAME_PARAMETERS, ValueType::Text},
    {3, u"GetExpressionValue", InvokeKind::Method, MEMBER_ID_GET_EXPRESSION_VALUE,
     EXP_PARAMETERS, ValueType::Text},
    {4, u"ShowAbout", InvokeKind::Method, MEMBER_ID_SHOW_ABOUT, {}, ValueType::None},
    {5, u"ErrorShowEnabled", InvokeKind::PropertyGet, MEMBER_ID_ERROR_SHOW_ENABLED, {},
     ValueType::Boolean},
    {6, u"ErrorShowEnabled", InvokeKind::PropertyPut, MEMBER_ID_ERROR_SHOW_ENABLED,
     BOOLEAN_PUT_PARAMETERS, ValueType::None},
    {7, u"NumericalResult", InvokeKind::PropertyGet, MEMBER_ID_NUMERICAL_RESULT, {},
     ValueType::Double},
    {8, u"VarsList", InvokeKind::PropertyGet, MEMBER_ID_VARS_LIST, {}, ValueType::Text},
    {9, u"ErrorCaptured", InvokeKind::PropertyGet, MEMBER_ID_ERROR_CAPTURED, {},
     ValueType::Boolean},
    {10, u"ErrorNumber", InvokeKind::PropertyGet, MEMBER_ID_ERROR_NUMBER, {}, ValueType::Int16},
    {11, u"ErrorWindowCaption", InvokeKind::PropertyGet, MEMBER_ID_ERROR_WINDOW_CAPTION, {},
     ValueType::Text},
    {12, u"ErrorWindowCaption", InvokeKind::PropertyPut, MEMBER_ID_ERROR_WINDOW_CAPTION,
     TEXT_PUT_PARAMETERS, ValueType::None},
}};

/// The member id of name, compared case-insensitively (ASCII letters); nullopt when no
/// member has that name.
VANDRELCALC_CONTROL_API std::optional<MemberId> FindMemberId(std::u16string_view name) noexcept;

/// The entry for id invoked as kind; nullptr when there is none.
VANDRELCALC_CONTROL_API const MemberInfo* FindMember(MemberId id, InvokeKind kind) noexcept;

/// True when some entry carries id, whatever its kind.
VANDRELCALC_CONTROL_API bool HasMemberId(MemberId id) noexcept;

}  // namespace vandrelcalc::control

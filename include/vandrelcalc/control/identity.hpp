// The control's identity as a component: everything a platform binding needs to register
// the class, its type library and its interfaces, kept in this one place.
#pragma once

#include <cstdint>
#include <string_view>

#include "vandrelcalc/control/members.hpp"

namespace vandrelcalc::control {

// Type library.
inline constexpr std::u16string_view TYPE_LIBRARY_NAME = u"VandrelCalcLib";
inline constexpr std::uint16_t TYPE_LIBRARY_MAJOR_VERSION = 1;
inline constexpr std::uint16_t TYPE_LIBRARY_MINOR_VERSION = 0;
inline constexpr std::u16string_view TYPE_LIBRARY_GUID = u"44825EF9-2183-43EF-AB72-D347BFE344E6";

// The class: a control, known by "type library name.class name".
inline constexpr std::u16string_view CLASS_NAME = u"VandrelCalc";
inline constexpr std::u16string_view PROG_ID = u"VandrelCalcLib.VandrelCalc";
inline constexpr bool CLASS_IS_CONTROL = true;
inline constexpr std::u16string_view CLASS_GUID = u"03E5A847-898B-4876-B15D-402D417FF8DC";

// The default interface: dual (the dispatch interface of dispatch.hpp plus the slots of
// members.hpp).
inline constexpr std::u16string_view DEFAULT_INTERFACE_NAME = u"_VandrelCalc";
inline constexpr std::u16string_view DEFAULT_INTERFACE_GUID =
    u"AEB1FA50-4E7D-4E7E-A3DC-B35163A25D4A";

// The default source interface: the control raises no events, so it has no members.
inline constexpr std::u16string_view EVENT_INTERFACE_NAME = u"__VandrelCalc";
inline constexpr std::u16string_view EVENT_INTERFACE_GUID =
    u"46DF8DF2-23C0-4F6F-B76F-3887865EB337";

enum class ThreadingModel : std::uint8_t { Apartment };
/// Every call arrives on the thread that created the instance.
inline constexpr ThreadingModel THREADING_MODEL = ThreadingModel::Apartment;

// Miscellaneous status bits the host reads before it places the control.
enum MiscStatusBit : std::uint32_t {
  MISC_RECOMPOSE_ON_RESIZE = 0x00000001,
  MISC_CANNOT_LINK_INSIDE = 0x00000010,
  MISC_INSIDE_OUT = 0x00000080,
  MISC_ACTIVATE_WHEN_VISIBLE = 0x00000100,
  MISC_INVISIBLE_AT_RUN_TIME = 0x00000400,
  MISC_SET_CLIENT_SITE_FIRST = 0x00020000,
};
inline constexpr std::uint32_t MISC_STATUS = MISC_RECOMPOSE_ON_RESIZE | MISC_CANNOT_LINK_INSIDE |
                                             MISC_INSIDE_OUT | MISC_ACTIVATE_WHEN_VISIBLE |
                                             MISC_INVISIBLE_AT_RUN_TIME |
                                             MISC_SET_CLIENT_SITE_FIRST;
static_assert(MISC_STATUS == 0x00020591);

// The toolbox picture (resources/toolbox.bmp) among the server's resources.
inline constexpr int TOOLBOX_BITMAP_RESOURCE_ID = 30000;

}  // namespace vandrelcalc::control

# Reads the control's identity list (identity.cmake) into the caller's scope and checks it,
# so that a slip in the list stops the configuration instead of reaching a header or the
# type library. Both the main build and the Windows build read it through this file.
#
# vandrelcalc_read_member(SLOT PREFIX) gives the row of SLOT (from 1) as PREFIX_NAME,
# PREFIX_KIND, PREFIX_ID, PREFIX_PARAMETERS (a list of name:type:direction entries) and
# PREFIX_RESULT; VANDRELCALC_MEMBER_COUNT is the number of slots.
#
# VANDRELCALC_IDENTITY_LIST names another list to read, for the test of the checks.
if(NOT DEFINED VANDRELCALC_IDENTITY_LIST)
  set(VANDRELCALC_IDENTITY_LIST ${CMAKE_CURRENT_LIST_DIR}/identity.cmake)
endif()
include(${VANDRELCALC_IDENTITY_LIST})

set(VANDRELCALC_MEMBER_COLUMNS 5)
set(VANDRELCALC_MEMBER_KINDS Method PropertyGet PropertyPut)
set(VANDRELCALC_VALUE_TYPES Boolean Int16 Double Text)
set(VANDRELCALC_PARAMETER_DIRECTIONS In InOut)

function(vandrelcalc_read_member slot prefix)
  math(EXPR first "(${slot} - 1) * ${VANDRELCALC_MEMBER_COLUMNS}")
  list(SUBLIST VANDRELCALC_MEMBERS ${first} ${VANDRELCALC_MEMBER_COLUMNS} row)
  list(GET row 0 name)
  list(GET row 1 kind)
  list(GET row 2 id)
  list(GET row 3 parameters)
  list(GET row 4 result)
  if(parameters STREQUAL "-")
    set(parameters "")
  else()
    string(REPLACE "," ";" parameters "${parameters}")
  endif()
  set(${prefix}_NAME ${name} PARENT_SCOPE)
  set(${prefix}_KIND ${kind} PARENT_SCOPE)
  set(${prefix}_ID ${id} PARENT_SCOPE)
  set(${prefix}_PARAMETERS "${parameters}" PARENT_SCOPE)
  set(${prefix}_RESULT ${result} PARENT_SCOPE)
endfunction()

# Every identifier in the form 8-4-4-4-12 of upper-case hexadecimal digits; the rows
# complete, their words known; one member id for each name and one name for each id; one
# row for each name and kind; no parameter named like a member in any case.
function(vandrelcalc_check_identity)
  string(REPEAT "[0-9A-F]" 4 hex4)
  set(guid_form "^${hex4}${hex4}-${hex4}-${hex4}-${hex4}-${hex4}${hex4}${hex4}$")
  foreach(guid TYPE_LIBRARY_GUID CLASS_GUID DEFAULT_INTERFACE_GUID EVENT_INTERFACE_GUID)
    if(NOT VANDRELCALC_${guid} MATCHES "${guid_form}")
      message(FATAL_ERROR "identity.cmake: ${guid} '${VANDRELCALC_${guid}}' is not a GUID")
    endif()
  endforeach()

  list(LENGTH VANDRELCALC_MEMBERS cells)
  math(EXPR count "${cells} / ${VANDRELCALC_MEMBER_COLUMNS}")
  math(EXPR left "${cells} % ${VANDRELCALC_MEMBER_COLUMNS}")
  if(count EQUAL 0 OR NOT left EQUAL 0)
    message(FATAL_ERROR "identity.cmake: the member rows need ${VANDRELCALC_MEMBER_COLUMNS} "
                        "columns each")
  endif()

  set(names "")
  set(ids "")
  set(rows "")
  set(parameter_names "")
  foreach(slot RANGE 1 ${count})
    vandrelcalc_read_member(${slot} member)
    set(where "identity.cmake, slot ${slot} (${member_NAME})")
    if(NOT member_KIND IN_LIST VANDRELCALC_MEMBER_KINDS)
      message(FATAL_ERROR "${where}: unknown kind ${member_KIND}")
    endif()
    if(NOT member_ID MATCHES "^0x[0-9A-F]+$")
      message(FATAL_ERROR "${where}: the member id ${member_ID} is not hexadecimal")
    endif()
    if(NOT member_RESULT STREQUAL "None" AND NOT member_RESULT IN_LIST VANDRELCALC_VALUE_TYPES)
      message(FATAL_ERROR "${where}: unknown result type ${member_RESULT}")
    endif()
    list(FIND names ${member_NAME} named)
    list(FIND ids ${member_ID} numbered)
    if(NOT named EQUAL numbered)
      message(FATAL_ERROR "${where}: a name and its member id belong together")
    elseif(named EQUAL -1)
      list(APPEND names ${member_NAME})
      list(APPEND ids ${member_ID})
    endif()
    if("${member_NAME}.${member_KIND}" IN_LIST rows)
      message(FATAL_ERROR "${where}: a second row for ${member_KIND}")
    endif()
    list(APPEND rows "${member_NAME}.${member_KIND}")
    foreach(parameter IN LISTS member_PARAMETERS)
      string(REPLACE ":" ";" parts "${parameter}")
      list(LENGTH parts part_count)
      if(NOT part_count EQUAL 3)
        message(FATAL_ERROR "${where}: the parameter '${parameter}' is not name:type:direction")
      endif()
      list(GET parts 0 parameter_name)
      list(GET parts 1 parameter_type)
      list(GET parts 2 parameter_direction)
      if(NOT parameter_type IN_LIST VANDRELCALC_VALUE_TYPES OR
         NOT parameter_direction IN_LIST VANDRELCALC_PARAMETER_DIRECTIONS)
        message(FATAL_ERROR "${where}: the parameter '${parameter}' has an unknown type "
                            "or direction")
      endif()
      string(TOLOWER "${parameter_name}" parameter_name)
      list(APPEND parameter_names ${parameter_name})
    endforeach()
  endforeach()

  string(TOLOWER "${names}" lower_names)
  foreach(parameter_name IN LISTS parameter_names)
    if(parameter_name IN_LIST lower_names)
      message(FATAL_ERROR "identity.cmake: the parameter ${parameter_name} is named like a "
                          "member, which would rename that member in the type library")
    endif()
  endforeach()
  set(VANDRELCALC_MEMBER_COUNT ${count} PARENT_SCOPE)
endfunction()

vandrelcalc_check_identity()

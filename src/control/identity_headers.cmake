# vandrelcalc_configure_identity_headers(OUTPUT_DIR): control/identity.hpp and
# control/members.hpp under OUTPUT_DIR, configured from their templates in
# internal/control with the constants and the member table of the identity list. Expects
# read_identity.cmake to have been read.
set(VANDRELCALC_IDENTITY_TEMPLATES ${CMAKE_CURRENT_LIST_DIR}/internal/control)

function(vandrelcalc_configure_identity_headers output_dir)
  set(member_ids "")
  set(parameter_lists "")
  set(member_rows "")
  set(named "")
  foreach(slot RANGE 1 ${VANDRELCALC_MEMBER_COUNT})
    vandrelcalc_read_member(${slot} member)
    # ClearVarList: MEMBER_ID_CLEAR_VAR_LIST, once for a get and a put.
    string(REGEX REPLACE "([a-z0-9])([A-Z])" "\\1_\\2" id_constant "${member_NAME}")
    string(TOUPPER "MEMBER_ID_${id_constant}" id_constant)
    if(NOT member_NAME IN_LIST named)
      list(APPEND named ${member_NAME})
      string(APPEND member_ids "inline constexpr MemberId ${id_constant} = ${member_ID};\n")
    endif()

    set(parameters "{}")
    if(member_PARAMETERS)
      set(entries "")
      foreach(parameter IN LISTS member_PARAMETERS)
        string(REPLACE ":" ";" parts "${parameter}")
        list(GET parts 0 name)
        list(GET parts 1 type)
        list(GET parts 2 direction)
        list(APPEND entries "{u\"${name}\", ValueType::${type}, ParameterDirection::${direction}}")
      endforeach()
      list(LENGTH entries count)
      list(JOIN entries ",\n     " entries)
      set(parameters SLOT_${slot}_PARAMETERS)
      string(APPEND parameter_lists
        "inline constexpr std::array<ParameterInfo, ${count}> ${parameters}{\n    {${entries}}};\n")
    endif()
    string(APPEND member_rows "    {${slot}, u\"${member_NAME}\", InvokeKind::${member_KIND}, "
                             "${id_constant},\n     ${parameters}, ValueType::${member_RESULT}},\n")
  endforeach()

  set(VANDRELCALC_MEMBER_ID_CONSTANTS "${member_ids}")
  set(VANDRELCALC_MEMBER_PARAMETER_LISTS "${parameter_lists}")
  set(VANDRELCALC_MEMBER_ROWS "${member_rows}")
  foreach(header members.hpp identity.hpp)
    configure_file(${VANDRELCALC_IDENTITY_TEMPLATES}/${header}.in
                   ${output_dir}/control/${header} @ONLY)
  endforeach()
endfunction()

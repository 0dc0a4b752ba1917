# The checks of the identity list: the list as it stands passes them, and each slip below,
# made in a copy of it, stops the configuration with its own message.
#
# cmake -D SOURCE_DIR=<src/control> -D WORK_DIR=... -P identity_list_check.cmake
# Each list is read in a run of its own: this script again, given VANDRELCALC_IDENTITY_LIST.
cmake_minimum_required(VERSION 3.25)
if(DEFINED VANDRELCALC_IDENTITY_LIST)
  include(${SOURCE_DIR}/read_identity.cmake)
  return()
endif()

file(READ ${SOURCE_DIR}/identity.cmake list_text)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# Reads text as the identity list; "ok" when the checks pass, else what they said.
function(read_list label text out)
  set(list_file ${WORK_DIR}/${label}.cmake)
  file(WRITE ${list_file} "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -D VANDRELCALC_IDENTITY_LIST=${list_file}
                          -D SOURCE_DIR=${SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(status EQUAL 0)
    set(${out} ok PARENT_SCOPE)
  else()
    string(REGEX REPLACE "[ \n]+" " " output "${output}")
    set(${out} "${output}" PARENT_SCOPE)
  endif()
endfunction()

set(failures "")
read_list(as_it_stands "${list_text}" outcome)
if(NOT outcome STREQUAL "ok")
  list(APPEND failures "the list as it stands is refused: ${outcome}")
endif()

# Each case: a label, the text of the list it replaces, its replacement, and a piece of
# the message that must refuse it.
set(cases
  "lower-case GUID" "03E5A847-898B-4876-B15D-402D417FF8DC" "03e5a847-898b-4876-b15d-402d417ff8dc"
      "CLASS_GUID '03e5a847-898b-4876-b15d-402d417ff8dc' is not a GUID"
  "short GUID" "46DF8DF2-23C0-4F6F-B76F-3887865EB337" "46DF8DF2-23C0-4F6F-B76F-3887865EB33"
      "EVENT_INTERFACE_GUID '46DF8DF2-23C0-4F6F-B76F-3887865EB33' is not a GUID"
  "put with another id" "PropertyPut  0x68030005" "PropertyPut  0x68030006"
      "slot 6 (ErrorShowEnabled): a name and its member id belong together"
  "two names, one id" "NumericalResult     PropertyGet  0x68030004" "NumericalResult     PropertyGet  0x68030003"
      "slot 8 (VarsList): a name and its member id belong together"
  "a second get" "ErrorWindowCaption  PropertyPut  0x68030000  NewVal:Text:In     None" "ErrorWindowCaption  PropertyGet  0x68030000  -     Text"
      "slot 12 (ErrorWindowCaption): a second row for PropertyGet"
  "decimal id" "0x60030035" "1610809397"
      "slot 4 (ShowAbout): the member id 1610809397 is not hexadecimal"
  "unknown kind" "ShowAbout           Method" "ShowAbout           Function"
      "slot 4 (ShowAbout): unknown kind Function"
  "unknown type" "Exp:Text:InOut" "Exp:String:InOut"
      "the parameter 'Exp:String:InOut' has an unknown type or direction"
  "unknown direction" "varName:Text:In " "varName:Text:Out "
      "the parameter 'varName:Text:Out' has an unknown type or direction"
  "parameter without a type" "NewVal:Boolean:In" "NewVal:In"
      "the parameter 'NewVal:In' is not name:type:direction"
  "parameter named like a member" "varName:Text:In" "varsList:Text:In"
      "the parameter varslist is named like a member"
  "missing column" "ClearVarList        Method       0x60030031  -                  None" "ClearVarList        Method       0x60030031  None"
      "the member rows need 5 columns each")
list(LENGTH cases cells)
math(EXPR last "${cells} - 1")
foreach(first RANGE 0 ${last} 4)
  list(SUBLIST cases ${first} 4 case)
  list(GET case 0 label)
  list(GET case 1 old)
  list(GET case 2 new)
  list(GET case 3 expected)
  string(FIND "${list_text}" "${old}" at)
  if(at EQUAL -1)
    list(APPEND failures "${label}: the list holds no '${old}'")
    continue()
  endif()
  string(REPLACE "${old}" "${new}" slipped "${list_text}")
  string(MAKE_C_IDENTIFIER "${label}" file_label)
  read_list(${file_label} "${slipped}" outcome)
  string(FIND "${outcome}" "${expected}" found)
  if(outcome STREQUAL "ok")
    list(APPEND failures "${label}: accepted")
  elseif(found EQUAL -1)
    list(APPEND failures "${label}: refused with '${outcome}', not '${expected}'")
  endif()
endforeach()

if(failures)
  string(JOIN "\n" text ${failures})
  message(FATAL_ERROR "${text}")
endif()
math(EXPR count "${cells} / 4")
message(STATUS "the identity list passes its checks; ${count} slips refused")

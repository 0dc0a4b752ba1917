# Cross compilation for 64-bit Windows with Debian's mingw-w64 tool chain. Test programs run
# through Wine, so CTest can start the cross-built executables on this machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VANDRELCALC_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VANDRELCALC_MINGW_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VANDRELCALC_MINGW_TRIPLET}-g++)
set(CMAKE_RC_COMPILER ${VANDRELCALC_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VANDRELCALC_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The 64-bit loader itself: the wine launcher script only adds a hint about a missing
# 32-bit Wine, which this build never needs.
find_program(VANDRELCALC_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(VANDRELCALC_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VANDRELCALC_WINE})
endif()

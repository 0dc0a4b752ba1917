# Cross compilation for 64-bit Windows with Debian's mingw-w64 tool chain; the tests run
# through Wine's 64-bit loader itself (the wine launcher script only adds a hint about a
# missing 32-bit Wine).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VANDRELCALC_MINGW_TRIPLET x86_64-w64-mingw32)
set(VANDRELCALC_WINE_LOADER wine64 wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

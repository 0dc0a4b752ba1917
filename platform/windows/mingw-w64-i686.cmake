# Cross compilation for 32-bit Windows with Debian's mingw-w64 tool chain; the tests run
# through Wine's 32-bit loader (package wine32), in a 32-bit prefix or as WoW64 processes
# in a 64-bit one.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VANDRELCALC_MINGW_TRIPLET i686-w64-mingw32)
set(VANDRELCALC_WINE_LOADER wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

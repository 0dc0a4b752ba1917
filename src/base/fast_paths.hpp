// Whether the build keeps its fast paths. Each fast path stands in for a general path and
// must give exactly what that path gives; a build with VANDRELCALC_FAST_PATHS=0 (the CMake
// option of that name, off) takes the general paths alone, so its test suite proves them
// without the fast paths' help.
#pragma once

#ifndef VANDRELCALC_FAST_PATHS
#define VANDRELCALC_FAST_PATHS 1
#endif

namespace vandrelcalc {

inline constexpr bool FAST_PATHS = VANDRELCALC_FAST_PATHS != 0;

}  // namespace vandrelcalc

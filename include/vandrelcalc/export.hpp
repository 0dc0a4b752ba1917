/// @file export.hpp
/// @brief Symbol visibility for the shared library: only what carries VANDRELCALC_API is
/// exported. Plain preprocessor code, included by the C header as well.
///
/// VANDRELCALC_SHARED (set by the VandrelCalc::vandrelcalc target) selects dllimport on
/// Windows; elsewhere VANDRELCALC_API gives default visibility.
#pragma once

#if defined(_WIN32) && defined(VANDRELCALC_SHARED)
#if defined(VANDRELCALC_BUILDING)
#define VANDRELCALC_API __declspec(dllexport)
#else
#define VANDRELCALC_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define VANDRELCALC_API __attribute__((visibility("default")))
#else
#define VANDRELCALC_API
#endif

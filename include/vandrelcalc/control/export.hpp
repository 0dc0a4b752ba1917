// Symbol visibility of the control library: only what carries VANDRELCALC_CONTROL_API is
// exported when it is built as a shared library.
#pragma once

#if defined(_WIN32) && defined(VANDRELCALC_CONTROL_SHARED)
#if defined(VANDRELCALC_CONTROL_BUILDING)
#define VANDRELCALC_CONTROL_API __declspec(dllexport)
#else
#define VANDRELCALC_CONTROL_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define VANDRELCALC_CONTROL_API __attribute__((visibility("default")))
#else
#define VANDRELCALC_CONTROL_API
#endif

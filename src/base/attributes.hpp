// The compiler attributes the hot paths use, each with its reason, in one place.
#pragma once

// Inlined into its callers in optimised builds: a step called once per token or per
// evaluation, where a call costs what a short text does. Unoptimised builds keep it a
// function of its own: there, forced inlining gives each inlined copy's locals their own
// stack slots, and the grammar's deep nesting would need a much larger stack.
#if defined(__OPTIMIZE__)
#define VANDRELCALC_HOT_INLINE [[gnu::always_inline]] inline
#else
#define VANDRELCALC_HOT_INLINE inline
#endif

// Kept out of its callers: its locals stay off their frames (the grammar's recursive ones
// above all), or the hot loop around the call stays small.
#define VANDRELCALC_OUT_OF_LINE [[gnu::noinline]]

// Out of line and laid out away from the hot code: the reports of error paths.
#define VANDRELCALC_COLD [[gnu::noinline, gnu::cold]]

// A point no run reaches, such as the default of a switch over every value a table writes:
// the compiler drops the switch's range check.
#if defined(_MSC_VER) && !defined(__clang__)
#define VANDRELCALC_UNREACHABLE() __assume(0)
#else
#define VANDRELCALC_UNREACHABLE() __builtin_unreachable()
#endif

// "rnd": the instance's pseudo-random numbers in [0, 1).
#pragma once

namespace vandrelcalc {

struct EvaluatorState;

// The generator is the instance's own std::mt19937_64 (64-bit Mersenne Twister),
// default-constructed and never seeded by the evaluator, so every new instance runs the
// same sequence. The argument steers it as calculator hosts expect:
//   argument < 0:  the sequence restarts from a seed made of the argument's bits, and its
//                  first number is returned (the same negative argument, the same number);
//   argument = 0:  the last number is returned again (the first one when none was drawn);
//   otherwise:     the next number of the sequence.
double NextRandom(EvaluatorState& state, double argument);

}  // namespace vandrelcalc

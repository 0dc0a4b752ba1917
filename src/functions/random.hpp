// "rnd": the instance's pseudo-random numbers in [0, 1).
#pragma once

#include <random>

namespace vandrelcalc {

// The instance's generator, a std::mt19937_64 (64-bit Mersenne Twister), default-constructed
// and never seeded by the evaluator, so every new instance runs the same sequence.
struct RandomState {
  std::mt19937_64 Engine;
  double Last = 0;
  bool Drawn = false;
};

// The argument steers the sequence as calculator hosts expect:
//   argument < 0:  the sequence restarts from a seed made of the argument's bits, and its
//                  first number is returned (the same negative argument, the same number);
//   argument = 0:  the last number is returned again (the first one when none was drawn);
//   otherwise:     the next number of the sequence.
double NextRandom(RandomState& random, double argument);

}  // namespace vandrelcalc

/*
 * Checks that the evaluator adds two numbers and returns text.
 */
#include <gtest/gtest.h>
#include "vandrelcalc/evaluator.hpp"
TEST(Smoke, Adds) {
  vandrelcalc::Evaluator calc;
  EXPECT_EQ(calc.Evaluate("1+2"), "3");
}

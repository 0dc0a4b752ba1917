// The scalar functions: each works on the value of its one argument at full precision.
//
// Failures (ArithmeticFailure) are thrown for the steps that cannot produce a value and
// caught by ApplyFunction; a result that is infinite or NaN for a finite argument is
// turned into an overflow failure there, once for all of them.
#pragma once

#include "functions/function_signatures.hpp"

namespace vandrelcalc::scalar {

// Circular functions; sin, cos, tan and cot give exact zeros and ±LARGEST_VALUE at the
// angles the angle tests recognise.
double Sin(EvaluatorState& state, double x);
double Cos(EvaluatorState& state, double x);
double Tan(EvaluatorState& state, double x);
double Cot(EvaluatorState& state, double x);
double Sec(EvaluatorState& state, double x);
double Csc(EvaluatorState& state, double x);

// Inverse circular functions, principal values.
double Arcsin(EvaluatorState& state, double x);
double Arccos(EvaluatorState& state, double x);
double Arctan(EvaluatorState& state, double x);
double Arccot(EvaluatorState& state, double x);
double Arcsec(EvaluatorState& state, double x);
double Arccsc(EvaluatorState& state, double x);

// Degrees and radians, with PI_VALUE.
double AngToRad(EvaluatorState& state, double x);
double RadToAng(EvaluatorState& state, double x);

// Hyperbolic functions and their inverses.
double Sh(EvaluatorState& state, double x);
double Ch(EvaluatorState& state, double x);
double Th(EvaluatorState& state, double x);
double Arsh(EvaluatorState& state, double x);
double Arch(EvaluatorState& state, double x);
double Arth(EvaluatorState& state, double x);

// Exponential, logarithms and the square root.
double Exp(EvaluatorState& state, double x);
double Ln(EvaluatorState& state, double x);
double Lg(EvaluatorState& state, double x);
double Sqr(EvaluatorState& state, double x);

// Sign, magnitude, rounding and the 32-bit complement.
double Abs(EvaluatorState& state, double x);
double Sgn(EvaluatorState& state, double x);
double Int(EvaluatorState& state, double x);
double Fix(EvaluatorState& state, double x);
double Not(EvaluatorState& state, double x);

}  // namespace vandrelcalc::scalar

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
double Sin(double x);
double Cos(double x);
double Tan(double x);
double Cot(double x);
double Sec(double x);
double Csc(double x);

// Inverse circular functions, principal values.
double Arcsin(double x, ErrorSink& errors);
double Arccos(double x, ErrorSink& errors);
double Arctan(double x);
double Arccot(double x);
double Arcsec(double x, ErrorSink& errors);
double Arccsc(double x, ErrorSink& errors);

// Degrees and radians, with PI_VALUE.
double AngToRad(double x);
double RadToAng(double x);

// Hyperbolic functions and their inverses.
double Sh(double x);
double Ch(double x);
double Th(double x);
double Arsh(double x);
double Arch(double x, ErrorSink& errors);
double Arth(double x, ErrorSink& errors);

// Exponential, logarithms and the square root.
double Exp(double x);
double Ln(double x, ErrorSink& errors);
double Lg(double x, ErrorSink& errors);
double Sqr(double x, ErrorSink& errors);

// Sign, magnitude, rounding and the 32-bit complement.
double Abs(double x);
double Sgn(double x);
double Int(double x);
double Fix(double x);
double Not(double x);

}  // namespace vandrelcalc::scalar

// The scalar functions: each works on the value of its one argument at full precision.
//
// Each returns the failure of a step that cannot produce a value, which ApplyFunction
// reports; a result that is infinite or NaN for a finite argument is turned into an
// overflow failure there, once for all of them.
#pragma once

#include "functions/function_signatures.hpp"

namespace vandrelcalc::scalar {

// Circular functions; sin, cos, tan and cot give exact zeros and ±LARGEST_VALUE at the
// angles the angle tests recognise.
Checked<double> Sin(double x);
Checked<double> Cos(double x);
Checked<double> Tan(double x);
Checked<double> Cot(double x);
Checked<double> Sec(double x);
Checked<double> Csc(double x);

// Inverse circular functions, principal values.
Checked<double> Arcsin(double x, ErrorSink& errors);
Checked<double> Arccos(double x, ErrorSink& errors);
double Arctan(double x);
double Arccot(double x);
Checked<double> Arcsec(double x, ErrorSink& errors);
Checked<double> Arccsc(double x, ErrorSink& errors);

// Degrees and radians, with PI_VALUE.
double AngToRad(double x);
double RadToAng(double x);

// Hyperbolic functions and their inverses.
double Sh(double x);
double Ch(double x);
double Th(double x);
double Arsh(double x);
Checked<double> Arch(double x, ErrorSink& errors);
Checked<double> Arth(double x, ErrorSink& errors);

// Exponential, logarithms and the square root.
double Exp(double x);
Checked<double> Ln(double x, ErrorSink& errors);
Checked<double> Lg(double x, ErrorSink& errors);
Checked<double> Sqr(double x, ErrorSink& errors);

// Sign, magnitude, rounding and the 32-bit complement.
double Abs(double x);
double Sgn(double x);
double Int(double x);
double Fix(double x);
Checked<double> Not(double x);

}  // namespace vandrelcalc::scalar

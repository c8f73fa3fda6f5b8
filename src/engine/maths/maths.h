// The transcendental functions of the simulation and of the game's rules, Bullet's included
// (its btSin, btCos, ... call these), written here so that every build computes them alike:
// each platform's C library rounds its own way in the last bit, and a ragdoll grows a last bit
// into a different climb. Only + - * / and sqrt on doubles (which IEEE 754 rounds exactly, the
// same on every machine), integer operations and exact conversions; argument reduction, then
// polynomials from the series. Build with cmake/float-options.txt (no fused multiply-add).
//
// Accuracy, single precision (tests/engine/maths_test.cpp measures it against the C library's
// double-precision functions): at most 1 ulp from the exact result for every finite argument,
// and 0 ulp for nearly all; special values (zeros, infinities, NaN, domain edges) as C's
// functions of the same name give them. Drawing and sound may keep using <cmath>: they never
// feed back into a step.
#pragma once

namespace hh::maths {

float sin(float x);
float cos(float x);
float tan(float x);
float asin(float x);
float acos(float x);
float atan(float x);
float atan2(float y, float x);
float exp(float x);
float exp2(float x);
float log(float x);
float log2(float x);
float pow(float x, float y);
// Exact, as IEEE defines it: x - n*y with n = x/y rounded toward zero, the sign of x.
float fmod(float x, float y);

}  // namespace hh::maths

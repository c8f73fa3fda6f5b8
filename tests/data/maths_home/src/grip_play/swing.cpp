// A rule that reads the C library's sine: refused.
#include <cmath>
float swing(float a) { return std::sin(a) + hh::maths::cos(a) + body.exp(a); }

// Drawing may keep <cmath>.
#include <cmath>
float sky(float a) { return std::sin(a); }

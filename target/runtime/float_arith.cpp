// Soft-float add, subtract, multiply, divide and negate under libgcc's names.
#include "norvo_runtime.h"
#include "soft_float.hpp"

using namespace norvo_rt;

float NORVO_RT(addsf3)(float a, float b) { return float_of(add<Single>(bits_of(a), bits_of(b))); }
float NORVO_RT(subsf3)(float a, float b) { return NORVO_RT(addsf3)(a, float_of(bits_of(b) ^ Single::sign)); }
float NORVO_RT(mulsf3)(float a, float b) { return float_of(mul<Single>(bits_of(a), bits_of(b))); }
float NORVO_RT(divsf3)(float a, float b) { return float_of(div<Single>(bits_of(a), bits_of(b))); }
// Negation only flips the sign, NaNs included, as GCC does when it inlines it.
float NORVO_RT(negsf2)(float a) { return float_of(bits_of(a) ^ Single::sign); }

double NORVO_RT(adddf3)(double a, double b) { return double_of(add<Double>(bits_of(a), bits_of(b))); }
double NORVO_RT(subdf3)(double a, double b) { return NORVO_RT(adddf3)(a, double_of(bits_of(b) ^ Double::sign)); }
double NORVO_RT(muldf3)(double a, double b) { return double_of(mul<Double>(bits_of(a), bits_of(b))); }
double NORVO_RT(divdf3)(double a, double b) { return double_of(div<Double>(bits_of(a), bits_of(b))); }
double NORVO_RT(negdf2)(double a) { return double_of(bits_of(a) ^ Double::sign); }

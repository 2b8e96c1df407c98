// Soft-float conversions between the two formats and to and from 32- and 64-bit integers, under
// libgcc's names. Float to integer never traps: see norvo_runtime.h for the saturation rule.
#include "norvo_runtime.h"
#include "soft_float.hpp"

using namespace norvo_rt;

// Widening also normalises subnormals: the smallest float, bits 0x00000001, unpacks to exponent
// -22, and -22 - 127 + 1023 = 874 is the double's biased exponent for 2^-149.
double NORVO_RT(extendsfdf2)(float a) { return double_of(convert<Double, Single>(bits_of(a))); }
float NORVO_RT(truncdfsf2)(double a) { return float_of(convert<Single, Double>(bits_of(a))); }

// to_integer returns an unsigned bit pattern, and the cast restores the sign: -2.5f truncates to
// magnitude 2, becomes 0xFFFFFFFE, and reads as -2.
int32_t NORVO_RT(fixsfsi)(float a) { return int32_t(to_integer<Single, uint32_t, true>(bits_of(a))); }
uint32_t NORVO_RT(fixunssfsi)(float a) { return to_integer<Single, uint32_t, false>(bits_of(a)); }
// The significand is widened to 64 bits before shifting; 2^40 needs a left shift of 17, which
// would overflow the float's own 32-bit word.
int64_t NORVO_RT(fixsfdi)(float a) { return int64_t(to_integer<Single, uint64_t, true>(bits_of(a))); }
uint64_t NORVO_RT(fixunssfdi)(float a) { return to_integer<Single, uint64_t, false>(bits_of(a)); }
int32_t NORVO_RT(fixdfsi)(double a) { return int32_t(to_integer<Double, uint32_t, true>(bits_of(a))); }
uint32_t NORVO_RT(fixunsdfsi)(double a) { return to_integer<Double, uint32_t, false>(bits_of(a)); }
int64_t NORVO_RT(fixdfdi)(double a) { return int64_t(to_integer<Double, uint64_t, true>(bits_of(a))); }
uint64_t NORVO_RT(fixunsdfdi)(double a) { return to_integer<Double, uint64_t, false>(bits_of(a)); }

float NORVO_RT(floatsisf)(int32_t a) { return float_of(from_signed<Single, uint32_t>(a)); }
float NORVO_RT(floatunsisf)(uint32_t a) { return float_of(from_integer<Single>(0, a)); }
float NORVO_RT(floatdisf)(int64_t a) { return float_of(from_signed<Single, uint64_t>(a)); }
// Bits dropped from the 64-bit value leave a sticky bit, so rounding happens once: 2^40 + 2^16 + 1
// lies just above a tie and rounds up to 2^40 + 2^17.
float NORVO_RT(floatundisf)(uint64_t a) { return float_of(from_integer<Single>(0, a)); }
double NORVO_RT(floatsidf)(int32_t a) { return double_of(from_signed<Double, uint32_t>(a)); }
double NORVO_RT(floatunsidf)(uint32_t a) { return double_of(from_integer<Double>(0, a)); }
double NORVO_RT(floatdidf)(int64_t a) { return double_of(from_signed<Double, uint64_t>(a)); }
double NORVO_RT(floatundidf)(uint64_t a) { return double_of(from_integer<Double>(0, a)); }

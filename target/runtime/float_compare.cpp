// Soft-float comparisons under libgcc's names. The routines whose test is false for a NaN when the result
// is positive share one body, those for which it is false when negative share the other.
#include "norvo_runtime.h"
#include "soft_float.hpp"

using namespace norvo_rt;

#define NORVO_RT_STRING(x) NORVO_RT_STRING_(x)
#define NORVO_RT_STRING_(x) #x
#define NORVO_RT_ALIAS(stem) __attribute__((alias(NORVO_RT_STRING(NORVO_RT(stem)))))

int NORVO_RT(eqsf2)(float a, float b) { return compare<Single>(bits_of(a), bits_of(b), 1); }
int NORVO_RT(nesf2)(float a, float b) NORVO_RT_ALIAS(eqsf2);
int NORVO_RT(ltsf2)(float a, float b) NORVO_RT_ALIAS(eqsf2);
int NORVO_RT(lesf2)(float a, float b) NORVO_RT_ALIAS(eqsf2);
int NORVO_RT(gesf2)(float a, float b) { return compare<Single>(bits_of(a), bits_of(b), -1); }
int NORVO_RT(gtsf2)(float a, float b) NORVO_RT_ALIAS(gesf2);
int NORVO_RT(unordsf2)(float a, float b) { return is_nan<Single>(bits_of(a)) || is_nan<Single>(bits_of(b)); }

int NORVO_RT(eqdf2)(double a, double b) { return compare<Double>(bits_of(a), bits_of(b), 1); }
int NORVO_RT(nedf2)(double a, double b) NORVO_RT_ALIAS(eqdf2);
int NORVO_RT(ltdf2)(double a, double b) NORVO_RT_ALIAS(eqdf2);
int NORVO_RT(ledf2)(double a, double b) NORVO_RT_ALIAS(eqdf2);
int NORVO_RT(gedf2)(double a, double b) { return compare<Double>(bits_of(a), bits_of(b), -1); }
int NORVO_RT(gtdf2)(double a, double b) NORVO_RT_ALIAS(gedf2);
int NORVO_RT(unorddf2)(double a, double b) { return is_nan<Double>(bits_of(a)) || is_nan<Double>(bits_of(b)); }

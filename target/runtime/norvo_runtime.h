// Entry points of the arithmetic runtime: libgcc's names and o32 soft-float convention on the chip,
// norvo_rt_ names in the host build so the tests can put them beside the host's own libgcc.
#ifndef NORVO_RUNTIME_H
#define NORVO_RUNTIME_H

#include <stddef.h>
#include <stdint.h>

#ifdef NORVO_RT_HOST
#define NORVO_RT(stem) norvo_rt_##stem
#define NORVO_RT_MEM(stem) norvo_rt_##stem
#else
#define NORVO_RT(stem) __##stem
#define NORVO_RT_MEM(stem) stem
#endif

extern "C" {

float NORVO_RT(addsf3)(float a, float b);
float NORVO_RT(subsf3)(float a, float b);
float NORVO_RT(mulsf3)(float a, float b);
float NORVO_RT(divsf3)(float a, float b);
float NORVO_RT(negsf2)(float a);
double NORVO_RT(adddf3)(double a, double b);
double NORVO_RT(subdf3)(double a, double b);
double NORVO_RT(muldf3)(double a, double b);
double NORVO_RT(divdf3)(double a, double b);
double NORVO_RT(negdf2)(double a);

// libgcc's comparison contract: test the result against 0 with the operator named by the routine
// (eq: == 0, ne: != 0, lt: < 0, le: <= 0, gt: > 0, ge: >= 0); a NaN operand makes that test false,
// except for ne. unord is nonzero when either operand is a NaN.
int NORVO_RT(eqsf2)(float a, float b);
int NORVO_RT(nesf2)(float a, float b);
int NORVO_RT(ltsf2)(float a, float b);
int NORVO_RT(lesf2)(float a, float b);
int NORVO_RT(gtsf2)(float a, float b);
int NORVO_RT(gesf2)(float a, float b);
int NORVO_RT(unordsf2)(float a, float b);
int NORVO_RT(eqdf2)(double a, double b);
int NORVO_RT(nedf2)(double a, double b);
int NORVO_RT(ltdf2)(double a, double b);
int NORVO_RT(ledf2)(double a, double b);
int NORVO_RT(gtdf2)(double a, double b);
int NORVO_RT(gedf2)(double a, double b);
int NORVO_RT(unorddf2)(double a, double b);

double NORVO_RT(extendsfdf2)(float a);
float NORVO_RT(truncdfsf2)(double a);

// Float to integer truncates toward zero; out of range saturates to the type's minimum or maximum
// (so every negative value gives 0 for the unsigned types) and a NaN gives 0.
int32_t NORVO_RT(fixsfsi)(float a);
uint32_t NORVO_RT(fixunssfsi)(float a);
int64_t NORVO_RT(fixsfdi)(float a);
uint64_t NORVO_RT(fixunssfdi)(float a);
int32_t NORVO_RT(fixdfsi)(double a);
uint32_t NORVO_RT(fixunsdfsi)(double a);
int64_t NORVO_RT(fixdfdi)(double a);
uint64_t NORVO_RT(fixunsdfdi)(double a);
float NORVO_RT(floatsisf)(int32_t a);
float NORVO_RT(floatunsisf)(uint32_t a);
float NORVO_RT(floatdisf)(int64_t a);
float NORVO_RT(floatundisf)(uint64_t a);
double NORVO_RT(floatsidf)(int32_t a);
double NORVO_RT(floatunsidf)(uint32_t a);
double NORVO_RT(floatdidf)(int64_t a);
double NORVO_RT(floatundidf)(uint64_t a);

// 64-bit division never traps: x / 0 gives all ones (-1 signed) and x % 0 gives x;
// INT64_MIN / -1 wraps to INT64_MIN with remainder 0.
int64_t NORVO_RT(divdi3)(int64_t a, int64_t b);
int64_t NORVO_RT(moddi3)(int64_t a, int64_t b);
uint64_t NORVO_RT(udivdi3)(uint64_t a, uint64_t b);
uint64_t NORVO_RT(umoddi3)(uint64_t a, uint64_t b);
// Shifts by a variable count, which GCC calls at -Os; the count is taken modulo 64.
int64_t NORVO_RT(ashldi3)(int64_t a, int b);
int64_t NORVO_RT(ashrdi3)(int64_t a, int b);
int64_t NORVO_RT(lshrdi3)(int64_t a, int b);

void* NORVO_RT_MEM(memcpy)(void* dst, const void* src, size_t n);
void* NORVO_RT_MEM(memmove)(void* dst, const void* src, size_t n);
void* NORVO_RT_MEM(memset)(void* dst, int value, size_t n);
int NORVO_RT_MEM(memcmp)(const void* a, const void* b, size_t n);
}

#endif

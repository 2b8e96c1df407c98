// Every vector op as the C++ expression that GCC compiles into a call of the runtime routine on the chip.
// Compiled for the host, these expressions give the reference results from the host's hardware; compiled
// for MIPS, they are what the checker runs under qemu. Needs only <stdint.h>, so it builds freestanding.
#ifndef NORVO_RUNTIME_OPERATORS_H
#define NORVO_RUNTIME_OPERATORS_H

#include <stdint.h>

#include "vector_ops.h"

namespace vector_eval {

inline float f32(uint64_t x) { return __builtin_bit_cast(float, uint32_t(x)); }
inline double f64(uint64_t x) { return __builtin_bit_cast(double, x); }
inline uint64_t bits(float v) { return __builtin_bit_cast(uint32_t, v); }
inline uint64_t bits(double v) { return __builtin_bit_cast(uint64_t, v); }

template <typename T>
uint64_t compare_mask(T a, T b) {
  return (a == b ? compare_eq : 0) | (a != b ? compare_ne : 0) | (a < b ? compare_lt : 0) |
         (a <= b ? compare_le : 0) | (a > b ? compare_gt : 0) | (a >= b ? compare_ge : 0) |
         (__builtin_isunordered(a, b) ? compare_unord : 0);
}

// On the host, only for operands whose result the language defines: the reference deals with the others.
inline uint64_t evaluate_operators(uint32_t op, uint64_t a, uint64_t b) {
  const int64_t sa = int64_t(a), sb = int64_t(b);
  switch (op) {
    case op_addsf3: return bits(f32(a) + f32(b));
    case op_subsf3: return bits(f32(a) - f32(b));
    case op_mulsf3: return bits(f32(a) * f32(b));
    case op_divsf3: return bits(f32(a) / f32(b));
    case op_negsf2: return bits(-f32(a));
    case op_cmpsf2: return compare_mask(f32(a), f32(b));
    case op_adddf3: return bits(f64(a) + f64(b));
    case op_subdf3: return bits(f64(a) - f64(b));
    case op_muldf3: return bits(f64(a) * f64(b));
    case op_divdf3: return bits(f64(a) / f64(b));
    case op_negdf2: return bits(-f64(a));
    case op_cmpdf2: return compare_mask(f64(a), f64(b));
    case op_extendsfdf2: return bits(double(f32(a)));
    case op_truncdfsf2: return bits(float(f64(a)));
    case op_fixsfsi: return uint32_t(int32_t(f32(a)));
    case op_fixunssfsi: return uint32_t(f32(a));
    case op_fixsfdi: return uint64_t(int64_t(f32(a)));
    case op_fixunssfdi: return uint64_t(f32(a));
    case op_fixdfsi: return uint32_t(int32_t(f64(a)));
    case op_fixunsdfsi: return uint32_t(f64(a));
    case op_fixdfdi: return uint64_t(int64_t(f64(a)));
    case op_fixunsdfdi: return uint64_t(f64(a));
    case op_floatsisf: return bits(float(int32_t(a)));
    case op_floatunsisf: return bits(float(uint32_t(a)));
    case op_floatdisf: return bits(float(sa));
    case op_floatundisf: return bits(float(a));
    case op_floatsidf: return bits(double(int32_t(a)));
    case op_floatunsidf: return bits(double(uint32_t(a)));
    case op_floatdidf: return bits(double(sa));
    case op_floatundidf: return bits(double(a));
    case op_divdi3: return uint64_t(sa / sb);
    case op_moddi3: return uint64_t(sa % sb);
    case op_udivdi3: return a / b;
    case op_umoddi3: return a % b;
    case op_ashldi3: return a << b;
    case op_ashrdi3: return uint64_t(sa >> b);
    case op_lshrdi3: return a >> b;
  }
  return ~uint64_t(0);
}

}  // namespace vector_eval

#endif

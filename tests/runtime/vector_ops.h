// The operations that test vectors exercise and the vector stream's layout, shared by the host side
// (reference results, vector generator) and the MIPS checker run under qemu.
#ifndef NORVO_RUNTIME_VECTOR_OPS_H
#define NORVO_RUNTIME_VECTOR_OPS_H

#include <stdint.h>

// Each op with the classes of its two operands (none for a unary op). cmpsf2/cmpdf2 stand for the seven
// comparisons at once; their result is a mask of the compare_ bits.
#define NORVO_VECTOR_OPS(X)                                                                        \
  X(addsf3, f32, f32) X(subsf3, f32, f32) X(mulsf3, f32, f32) X(divsf3, f32, f32)                  \
  X(negsf2, f32, none) X(cmpsf2, f32, f32)                                                         \
  X(adddf3, f64, f64) X(subdf3, f64, f64) X(muldf3, f64, f64) X(divdf3, f64, f64)                  \
  X(negdf2, f64, none) X(cmpdf2, f64, f64)                                                         \
  X(extendsfdf2, f32, none) X(truncdfsf2, f64, none)                                               \
  X(fixsfsi, f32, none) X(fixunssfsi, f32, none) X(fixsfdi, f32, none) X(fixunssfdi, f32, none)    \
  X(fixdfsi, f64, none) X(fixunsdfsi, f64, none) X(fixdfdi, f64, none) X(fixunsdfdi, f64, none)    \
  X(floatsisf, i32, none) X(floatunsisf, i32, none) X(floatdisf, i64, none) X(floatundisf, i64, none) \
  X(floatsidf, i32, none) X(floatunsidf, i32, none) X(floatdidf, i64, none) X(floatundidf, i64, none) \
  X(divdi3, i64, i64) X(moddi3, i64, i64) X(udivdi3, i64, i64) X(umoddi3, i64, i64)                \
  X(ashldi3, i64, shift_count) X(ashrdi3, i64, shift_count) X(lshrdi3, i64, shift_count)

enum VectorOp : uint32_t {
#define NORVO_VECTOR_OP_ENUM(name, a, b) op_##name,
  NORVO_VECTOR_OPS(NORVO_VECTOR_OP_ENUM)
#undef NORVO_VECTOR_OP_ENUM
  vector_op_count
};

constexpr uint32_t compare_eq = 1u << 0, compare_ne = 1u << 1, compare_lt = 1u << 2, compare_le = 1u << 3,
                   compare_gt = 1u << 4, compare_ge = 1u << 5, compare_unord = 1u << 6;

// The stream: blocks of a header and `count` vectors, ended by a header with op == vector_stream_end
// whose count is the number of vectors sent, so a cut-short stream is told from a complete one.
// Little-endian; a 32-bit operand or result sits in the low half of its word.
struct VectorHeader {
  uint32_t op, count;
};
struct Vector {
  uint64_t a, b, result;
};
constexpr uint32_t vector_stream_end = 0xFFFFFFFFu;

#endif

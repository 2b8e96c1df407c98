// Host side of the test vectors: operand classes, edge-case and random operands, and the expected result
// of every operation computed with the host's hardware floating point and integer unit.
#ifndef NORVO_RUNTIME_VECTORS_HPP
#define NORVO_RUNTIME_VECTORS_HPP

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "vector_ops.h"

namespace rt_test {

// The documented NaN result: the quiet NaN of GCC's MIPS legacy encoding, whatever the inputs were.
constexpr uint32_t default_nan_f = 0x7FBFFFFF;
constexpr uint64_t default_nan_d = 0x7FF7FFFFFFFFFFFF;

enum class Operand { none, f32, f64, i32, i64, shift_count };

struct OpInfo {
  std::string_view name;
  Operand a, b;
};

const OpInfo& op_info(VectorOp op);

// Expected result of op on the operand patterns a and b, NaN results replaced by the documented NaN.
uint64_t reference(VectorOp op, uint64_t a, uint64_t b);

// Splitmix64: a fixed seed gives the same operands on every host.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t next();
  uint64_t below(uint64_t n) { return next() % n; }

 private:
  uint64_t state_;
};

std::vector<uint64_t> edge_operands(Operand kind);

using VectorSink = std::function<void(uint64_t a, uint64_t b)>;
// Every pair of edge operands of op's operand classes.
void edge_vectors(VectorOp op, const VectorSink& sink);
// count random operand pairs spread over all exponents and bit lengths, with pairs biased toward
// cancellation, rounding ties and the overflow and underflow boundaries.
void random_vectors(VectorOp op, uint64_t count, uint64_t seed, const VectorSink& sink);

}  // namespace rt_test

#endif

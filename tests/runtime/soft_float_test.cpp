// The runtime's arithmetic, compiled for the host, against the host's hardware floating point and
// integer division, bit for bit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "norvo_runtime.h"
#include "operators.h"
#include "vectors.hpp"

namespace rt_test {
namespace {

using vector_eval::bits;
using vector_eval::f32;
using vector_eval::f64;
// Results narrower than 64 bits must be zero-extended, because that is the form the reference
// returns. The parameter type does it: an int32_t result of -1 arrives as 0xFFFFFFFF and widens to
// 0x00000000FFFFFFFF.
uint64_t u32(uint32_t v) { return v; }

// libgcc's reading of each comparison routine's result.
template <typename T>
uint64_t compare_mask(int (*eq)(T, T), int (*ne)(T, T), int (*lt)(T, T), int (*le)(T, T), int (*gt)(T, T),
                      int (*ge)(T, T), int (*unord)(T, T), T a, T b) {
  // Only the sign or zeroness of each int matters. For 1.0 and 2.0 the mask is ne, lt and le,
  // 0x0E. With a NaN operand the host's mask is ne and unord alone, 0x42, so le has to come back
  // positive and ge negative for the two to match.
  return (eq(a, b) == 0 ? compare_eq : 0) | (ne(a, b) != 0 ? compare_ne : 0) | (lt(a, b) < 0 ? compare_lt : 0) |
         (le(a, b) <= 0 ? compare_le : 0) | (gt(a, b) > 0 ? compare_gt : 0) | (ge(a, b) >= 0 ? compare_ge : 0) |
         (unord(a, b) != 0 ? compare_unord : 0);
}

// The counterpart of reference(): the same op and raw operand bits, but evaluated by calling the
// runtime routines by name, since on the host the plain operators would use the hardware. A 32-bit
// operand is read from the low half of its word, and results go back to raw bits so that the two
// sides can be compared as integers.
uint64_t run(VectorOp op, uint64_t a, uint64_t b) {
  const int64_t sa = int64_t(a), sb = int64_t(b);
  switch (op) {
    case op_addsf3: return bits(norvo_rt_addsf3(f32(a), f32(b)));
    case op_subsf3: return bits(norvo_rt_subsf3(f32(a), f32(b)));
    case op_mulsf3: return bits(norvo_rt_mulsf3(f32(a), f32(b)));
    case op_divsf3: return bits(norvo_rt_divsf3(f32(a), f32(b)));
    case op_negsf2: return bits(norvo_rt_negsf2(f32(a)));
    case op_cmpsf2:
      return compare_mask(norvo_rt_eqsf2, norvo_rt_nesf2, norvo_rt_ltsf2, norvo_rt_lesf2, norvo_rt_gtsf2,
                          norvo_rt_gesf2, norvo_rt_unordsf2, f32(a), f32(b));
    case op_adddf3: return bits(norvo_rt_adddf3(f64(a), f64(b)));
    case op_subdf3: return bits(norvo_rt_subdf3(f64(a), f64(b)));
    case op_muldf3: return bits(norvo_rt_muldf3(f64(a), f64(b)));
    case op_divdf3: return bits(norvo_rt_divdf3(f64(a), f64(b)));
    case op_negdf2: return bits(norvo_rt_negdf2(f64(a)));
    case op_cmpdf2:
      return compare_mask(norvo_rt_eqdf2, norvo_rt_nedf2, norvo_rt_ltdf2, norvo_rt_ledf2, norvo_rt_gtdf2,
                          norvo_rt_gedf2, norvo_rt_unorddf2, f64(a), f64(b));
    case op_extendsfdf2: return bits(norvo_rt_extendsfdf2(f32(a)));
    case op_truncdfsf2: return bits(norvo_rt_truncdfsf2(f64(a)));
    case op_fixsfsi: return u32(uint32_t(norvo_rt_fixsfsi(f32(a))));
    case op_fixunssfsi: return u32(norvo_rt_fixunssfsi(f32(a)));
    case op_fixsfdi: return uint64_t(norvo_rt_fixsfdi(f32(a)));
    case op_fixunssfdi: return norvo_rt_fixunssfdi(f32(a));
    case op_fixdfsi: return u32(uint32_t(norvo_rt_fixdfsi(f64(a))));
    case op_fixunsdfsi: return u32(norvo_rt_fixunsdfsi(f64(a)));
    case op_fixdfdi: return uint64_t(norvo_rt_fixdfdi(f64(a)));
    case op_fixunsdfdi: return norvo_rt_fixunsdfdi(f64(a));
    case op_floatsisf: return bits(norvo_rt_floatsisf(int32_t(a)));
    case op_floatunsisf: return bits(norvo_rt_floatunsisf(uint32_t(a)));
    case op_floatdisf: return bits(norvo_rt_floatdisf(sa));
    case op_floatundisf: return bits(norvo_rt_floatundisf(a));
    case op_floatsidf: return bits(norvo_rt_floatsidf(int32_t(a)));
    case op_floatunsidf: return bits(norvo_rt_floatunsidf(uint32_t(a)));
    case op_floatdidf: return bits(norvo_rt_floatdidf(sa));
    case op_floatundidf: return bits(norvo_rt_floatundidf(a));
    case op_divdi3: return uint64_t(norvo_rt_divdi3(sa, sb));
    case op_moddi3: return uint64_t(norvo_rt_moddi3(sa, sb));
    case op_udivdi3: return norvo_rt_udivdi3(a, b);
    case op_umoddi3: return norvo_rt_umoddi3(a, b);
    // The vectors keep b within 0 to 63, so narrowing the count to int loses nothing.
    case op_ashldi3: return uint64_t(norvo_rt_ashldi3(sa, int(b)));
    case op_ashrdi3: return uint64_t(norvo_rt_ashrdi3(sa, int(b)));
    case op_lshrdi3: return uint64_t(norvo_rt_lshrdi3(sa, int(b)));
    // Listed so that the switch names all enumerators without a default label; a compiler that
    // warns about unhandled enumerators can then point out an op added to the list but not here.
    case vector_op_count: break;
  }
  return 0;
}

// Counts the vectors where the runtime and the host disagree and keeps the first few for the report.
class Mismatches {
 public:
  explicit Mismatches(VectorOp op) : op_(op) {}
  // Compares bit patterns rather than values, so +0 and -0 count as different, and two NaNs agree
  // only when their bits do.
  void check(uint64_t a, uint64_t b) {
    ++checked_;
    const uint64_t want = reference(op_, a, b), got = run(op_, a, b);
    if (want == got) return;
    // The increment sits in the condition so that failures past the eighth are still counted,
    // though they add no text to the report.
    if (failed_++ < 8) {
      char line[160];
      std::snprintf(line, sizeof line, "\n  a=%016llx b=%016llx expected %016llx got %016llx", (unsigned long long)a,
                    (unsigned long long)b, (unsigned long long)want, (unsigned long long)got);
      report_ += line;
    }
  }
  uint64_t checked() const { return checked_; }
  ::testing::AssertionResult result() const {
    // Returning an AssertionResult lets EXPECT_TRUE print the collected operands along with the
    // verdict.
    if (failed_ == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << failed_ << " of " << checked_ << " vectors differ from the host" << report_;
  }

 private:
  VectorOp op_;
  uint64_t checked_ = 0, failed_ = 0;
  std::string report_;
};

// Random pairs per op: enough to reach every exponent pairing many times while the whole suite stays
// well under a minute with the sanitizers on.
uint64_t random_count(VectorOp op) {
  // The first operand's class alone decides, so conversions from floating point get the larger
  // counts and conversions from integers get 500,000.
  const Operand a = op_info(op).a;
  if (a == Operand::f64) return 1'000'000;
  if (a == Operand::f32) return 2'000'000;
  return 500'000;
}

// The parameter is the op, so a failure in one routine shows up under its own test and leaves the
// others running.
class AgainstHost : public ::testing::TestWithParam<VectorOp> {};

TEST_P(AgainstHost, EveryPairOfEdgeCases) {
  Mismatches m(GetParam());
  // The lambda captures m by reference because the counts and the report have to accumulate across
  // calls.
  edge_vectors(GetParam(), [&](uint64_t a, uint64_t b) { m.check(a, b); });
  EXPECT_TRUE(m.result());
  RecordProperty("vectors", std::to_string(m.checked()));
}

TEST_P(AgainstHost, RandomOperands) {
  Mismatches m(GetParam());
  // The seed is fixed so that a failing vector turns up again on the next run; random_vectors
  // mixes the op into it, which gives the ops different sequences.
  random_vectors(GetParam(), random_count(GetParam()), 20240611, [&](uint64_t a, uint64_t b) { m.check(a, b); });
  EXPECT_TRUE(m.result());
  RecordProperty("vectors", std::to_string(m.checked()));
}

// Relies on the enumerators running from 0 without gaps and on vector_op_count staying last.
std::vector<VectorOp> all_ops() {
  std::vector<VectorOp> ops;
  for (uint32_t i = 0; i < vector_op_count; ++i) ops.push_back(VectorOp(i));
  return ops;
}

// The op's name becomes the test's suffix, as in Runtime/AgainstHost.RandomOperands/addsf3.
// GoogleTest needs these suffixes to be unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(Runtime, AgainstHost, ::testing::ValuesIn(all_ops()),
                         [](const ::testing::TestParamInfo<VectorOp>& p) { return std::string(op_info(p.param).name); });

// The results the host cannot tell us: they are our own definitions, and the reference above assumes them.
struct Defined {
  const char* what;
  VectorOp op;
  // Raw bits in the same layout as the vectors: b is 0 for a unary op, and a 32-bit expected value
  // is not sign-extended, so INT32_MIN is written 0x80000000.
  uint64_t a, b, expected;
};

// The first constant has the top fraction bit set, which x86 reads as quiet. The second has it
// clear but keeps a nonzero fraction; with a zero fraction it would be infinity.
constexpr uint64_t nan_f_x86 = 0x7FC00000, snan_f = 0x7F800001, inf_f = 0x7F800000, one_f = 0x3F800000;
constexpr uint64_t int64_min = 0x8000000000000000;

// For example, 3e9 lies above INT32_MAX, 2147483647, so the conversion saturates; and -7 / 2
// truncates to -3, which leaves a remainder of -1.
const Defined defined[] = {
    {"0/0 gives the legacy quiet NaN", op_divsf3, 0, 0, default_nan_f},
    {"inf - inf gives the legacy quiet NaN", op_subdf3, 0x7FF0000000000000, 0x7FF0000000000000, default_nan_d},
    {"a NaN operand's payload is dropped", op_addsf3, nan_f_x86 | 0x1234, one_f, default_nan_f},
    {"a signalling NaN comes out quiet", op_mulsf3, snan_f, one_f, default_nan_f},
    {"widening a NaN", op_extendsfdf2, 0xFFC00001, 0, default_nan_d},
    {"narrowing a NaN", op_truncdfsf2, 0x7FF8000000000001, 0, default_nan_f},
    {"negation flips a NaN's sign and keeps its payload", op_negsf2, 0x7FC01234, 0, 0xFFC01234},
    {"3e9f saturates to INT32_MAX", op_fixsfsi, 0x4F32D05E, 0, 0x7FFFFFFF},
    {"-3e9f saturates to INT32_MIN", op_fixsfsi, 0xCF32D05E, 0, 0x80000000},
    {"-1.5f gives 0 unsigned", op_fixunssfsi, 0xBFC00000, 0, 0},
    {"-0.5f truncates to 0", op_fixsfsi, 0xBF000000, 0, 0},
    {"NaN gives 0", op_fixunsdfdi, 0x7FF8000000000000, 0, 0},
    {"+inf gives INT64_MAX", op_fixsfdi, inf_f, 0, 0x7FFFFFFFFFFFFFFF},
    {"-inf gives INT32_MIN", op_fixdfsi, 0xFFF0000000000000, 0, 0x80000000},
    {"2^64 gives UINT64_MAX", op_fixunsdfdi, 0x43F0000000000000, 0, ~uint64_t(0)},
    {"x / 0 is -1", op_divdi3, 5, 0, ~uint64_t(0)},
    {"negative x / 0 is -1 too", op_divdi3, uint64_t(-5), 0, ~uint64_t(0)},
    {"x % 0 is x", op_moddi3, uint64_t(-5), 0, uint64_t(-5)},
    {"unsigned x / 0 is all ones", op_udivdi3, 12345, 0, ~uint64_t(0)},
    {"unsigned x % 0 is x", op_umoddi3, 12345, 0, 12345},
    {"INT64_MIN / -1 wraps to INT64_MIN", op_divdi3, int64_min, uint64_t(-1), int64_min},
    {"INT64_MIN % -1 is 0", op_moddi3, int64_min, uint64_t(-1), 0},
    {"the remainder takes the dividend's sign", op_moddi3, uint64_t(-7), 2, uint64_t(-1)},
};

// Both sides are held to literal values, because the comparison tests would still pass if the
// runtime and the reference changed in the same wrong way.
TEST(DefinedResults, RuntimeAndReferenceAgreeOnOurDefinitions) {
  for (const Defined& d : defined) {
    EXPECT_EQ(run(d.op, d.a, d.b), d.expected) << d.what;
    EXPECT_EQ(reference(d.op, d.a, d.b), d.expected) << d.what << " (reference)";
  }
}

}  // namespace
}  // namespace rt_test

// Edge-case and random operands, and the host's results for them.
#include "vectors.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "operators.h"

namespace rt_test {
namespace {

// The format's field sizes, which let the generators below serve both widths. The exponents are
// biased, and max_exp, the field with all bits set, marks infinities and NaNs.
template <typename T>
struct Traits;
template <>
struct Traits<float> {
  static constexpr int frac_bits = 23, max_exp = 255, bias = 127;
  static constexpr uint64_t nan = default_nan_f;
};
template <>
struct Traits<double> {
  static constexpr int frac_bits = 52, max_exp = 2047, bias = 1023;
  static constexpr uint64_t nan = default_nan_d;
};

using vector_eval::bits;
using vector_eval::f32;
using vector_eval::f64;

// Folds all NaNs into the one pattern the runtime produces; the host may return another sign or
// payload, which a bitwise comparison would report as a mismatch.
template <typename T>
uint64_t result(T v) {
  return std::isnan(v) ? Traits<T>::nan : bits(v);
}
// Goes through the unsigned type of the same width first, so int32_t -1 becomes 0xFFFFFFFF and not
// 64 set bits.
template <typename I>
uint64_t pattern(I v) {
  return uint64_t(std::make_unsigned_t<I>(v));
}

// The exponent is already biased and must lie within 0 to max_exp: unlike the fraction it is not
// masked, and a larger value would spill into the sign. encode<float>(false, 127, 0) gives
// 0x3F800000, which is 1.0f.
template <typename T>
uint64_t encode(bool negative, int exp, uint64_t frac) {
  constexpr int frac_bits = Traits<T>::frac_bits;
  constexpr int sign_bit = int(sizeof(T) * 8) - 1;
  return (uint64_t(negative) << sign_bit) | (uint64_t(exp) << frac_bits) | (frac & ((uint64_t(1) << frac_bits) - 1));
}

// Truncation where the host's conversion is defined, the documented saturation elsewhere.
template <typename I, typename T>
uint64_t to_integer(T v) {
  // NaN has to go first: it fails the range comparisons below and would otherwise reach the
  // undefined cast.
  if (std::isnan(v)) return 0;
  // The limit is one past the maximum, 2^31 for int32_t and 2^32 for uint32_t. A power of two is
  // exact in T, whereas INT32_MAX itself would round up to 2^31 as a float.
  const T limit = std::ldexp(T(1), std::numeric_limits<I>::digits);
  if (v >= limit) return pattern(std::numeric_limits<I>::max());
  if (std::is_signed_v<I> ? v <= -limit : v < 0) return pattern(std::numeric_limits<I>::min());
  return pattern(I(v));
}

template <typename T>
void float_edges(std::vector<uint64_t>& out) {
  constexpr int bias = Traits<T>::bias, max = Traits<T>::max_exp, frac_bits = Traits<T>::frac_bits;
  // Zeros, subnormals, the normal range's ends, one and its neighbours, infinities and NaNs, and the
  // integer conversions' limits.
  std::vector<int> exps = {0,         1,         2,         bias - 1,  bias,      bias + 1,  max - 2,   max - 1, max,
                           bias + 23, bias + 24, bias + 31, bias + 32, bias + 52, bias + 53, bias + 63, bias + 64};
  // `half` is the top fraction bit alone and `all` is the full fraction. Combined with exponent 0
  // the fractions give zero and subnormals; with the maximum exponent they give infinity and NaNs
  // with the top bit both set and clear.
  constexpr uint64_t half = uint64_t(1) << (frac_bits - 1), all = (half << 1) - 1;
  std::vector<uint64_t> fracs = {0, 1, 2, half - 1, half, half + 1, all - 1, all};
  if constexpr (std::is_same_v<T, double>) {
    // Where a double meets the float format's overflow, underflow and half-ulp rounding points.
    for (int e : {-151, -150, -149, -127, -126, -125, -24, 126, 127, 128}) exps.push_back(bias + e);
    // A float keeps 23 of the 52 fraction bits, so the highest dropped bit is bit 28. That bit
    // alone is a tie that rounds down to even; three times it is a tie whose last kept bit is odd,
    // so it rounds up.
    constexpr uint64_t float_half_ulp = uint64_t(1) << (frac_bits - 24);
    for (uint64_t f : {float_half_ulp, float_half_ulp + 1, 3 * float_half_ulp, 2 * float_half_ulp - 1}) fracs.push_back(f);
  }
  // This makes 2 * 17 * 8 = 272 floats or 2 * 27 * 12 = 648 doubles, and edge_vectors squares that
  // for a binary op.
  for (bool negative : {false, true})
    for (int e : exps)
      for (uint64_t f : fracs) out.push_back(encode<T>(negative, e, f));
}

void integer_edges(std::vector<uint64_t>& out, bool narrow) {
  // Many of these sit where conversion to floating point starts to round. 2^54 + 2 and 2^54 + 6
  // are both ties for a double, going down to 2^54 and up to 2^54 + 8. As a float, 0x7FFFFFBF
  // rounds down while 0x7FFFFFC0 ties up to 2^31.
  const uint64_t magnitudes[] = {0,
                                 1,
                                 2,
                                 3,
                                 7,
                                 10,
                                 0xFF,
                                 0xFFFF,
                                 (1u << 24) - 1,
                                 1u << 24,
                                 (1u << 24) + 1,
                                 (1u << 25) + 1,
                                 (1u << 25) + 3,
                                 1000000007,
                                 0x7FFFFFBF,
                                 0x7FFFFFC0,
                                 0x7FFFFFFF,
                                 0x80000000,
                                 0xFFFFFFFF,
                                 0x100000000,
                                 0x100000001,
                                 0x123456789,
                                 (uint64_t(1) << 53) - 1,
                                 uint64_t(1) << 53,
                                 (uint64_t(1) << 53) + 1,
                                 (uint64_t(1) << 54) + 2,
                                 (uint64_t(1) << 54) + 6,
                                 0x0123456789ABCDEF,
                                 0x7FFFFFFFFFFFFDFF,
                                 0x7FFFFFFFFFFFFE00,
                                 0x7FFFFFFFFFFFFFFF};
  for (uint64_t m : magnitudes)
    for (uint64_t v : {m, 0 - m}) {
      // Narrowing makes some values coincide, such as 0x100000000 and 0, hence the search before
      // adding.
      uint64_t x = narrow ? uint32_t(v) : v;
      if (std::find(out.begin(), out.end(), x) == out.end()) out.push_back(x);
    }
}

// Built from the same list as the enum, so an op's value is its index here.
const OpInfo infos[] = {
#define NORVO_VECTOR_OP_INFO(name, a, b) {#name, Operand::a, Operand::b},
    NORVO_VECTOR_OPS(NORVO_VECTOR_OP_INFO)
#undef NORVO_VECTOR_OP_INFO
};

}  // namespace

const OpInfo& op_info(VectorOp op) { return infos[op]; }

// Works in three steps: cases the language leaves undefined are answered directly, the rest go to
// the host's operators, and then NaN results are made uniform. The order matters, since an integer
// division by zero can trap on the host before there is a result to correct.
uint64_t reference(VectorOp op, uint64_t a, uint64_t b) {
  const float fa = f32(a);
  const double da = f64(a);
  const bool min_by_minus_one = a == uint64_t(std::numeric_limits<int64_t>::min()) && int64_t(b) == -1;
  switch (op) {
    // The host's conversion is undefined out of range: these give the documented saturation.
    case op_fixsfsi: return to_integer<int32_t>(fa);
    case op_fixunssfsi: return to_integer<uint32_t>(fa);
    case op_fixsfdi: return to_integer<int64_t>(fa);
    case op_fixunssfdi: return to_integer<uint64_t>(fa);
    case op_fixdfsi: return to_integer<int32_t>(da);
    case op_fixunsdfsi: return to_integer<uint32_t>(da);
    case op_fixdfdi: return to_integer<int64_t>(da);
    case op_fixunsdfdi: return to_integer<uint64_t>(da);
    // So are division by zero and INT64_MIN / -1.
    case op_divdi3:
    case op_udivdi3:
      if (b == 0) return ~uint64_t(0);
      // The op is checked too because the same bits are an ordinary unsigned division: 2^63 /
      // (2^64 - 1) is 0.
      if (op == op_divdi3 && min_by_minus_one) return a;
      break;
    case op_moddi3:
    case op_umoddi3:
      if (b == 0) return a;
      if (op == op_moddi3 && min_by_minus_one) return 0;
      break;
    default: break;
  }
  const uint64_t r = vector_eval::evaluate_operators(op, a, b);
  switch (op) {
    case op_addsf3:
    case op_subsf3:
    case op_mulsf3:
    case op_divsf3:
    case op_truncdfsf2: return result(f32(r));
    case op_adddf3:
    case op_subdf3:
    case op_muldf3:
    case op_divdf3:
    case op_extendsfdf2: return result(f64(r));
    default: return r;  // negation keeps a NaN's payload
  }
}

// The SplitMix64 step. The increment is odd, so the state passes through all 2^64 values before
// repeating. An extra draw anywhere shifts the vectors that follow it.
uint64_t Rng::next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

std::vector<uint64_t> edge_operands(Operand kind) {
  std::vector<uint64_t> out;
  switch (kind) {
    // One zero rather than an empty list: edge_vectors pairs the two lists, and an empty one would
    // leave a unary op without vectors.
    case Operand::none: out.push_back(0); break;
    case Operand::f32: float_edges<float>(out); break;
    case Operand::f64: float_edges<double>(out); break;
    case Operand::i32: integer_edges(out, true); break;
    case Operand::i64: integer_edges(out, false); break;
    case Operand::shift_count:
      // Stops at 63 because shifting a 64-bit value by 64 or more is undefined.
      for (uint64_t n = 0; n < 64; ++n) out.push_back(n);
      break;
  }
  return out;
}

void edge_vectors(VectorOp op, const VectorSink& sink) {
  const std::vector<uint64_t> as = edge_operands(op_info(op).a), bs = edge_operands(op_info(op).b);
  for (uint64_t a : as)
    for (uint64_t b : bs) sink(a, b);
}

namespace {

// A fraction that is either fully random or has a random number of trailing zeros, which makes exact
// products, sums and conversions, and with them rounding ties, common.
template <typename T>
uint64_t random_fraction(Rng& rng) {
  constexpr int frac_bits = Traits<T>::frac_bits;
  uint64_t f = rng.next() & ((uint64_t(1) << frac_bits) - 1);
  // A shift by frac_bits clears the fraction entirely, which leaves a power of two when the
  // exponent is normal.
  if (rng.below(2)) f &= ~uint64_t(0) << rng.below(frac_bits + 1);
  return f;
}

template <typename T>
uint64_t random_float(Rng& rng, int exp_lo, int exp_hi) {
  int e = exp_lo + int(rng.below(uint64_t(exp_hi - exp_lo + 1)));
  // Callers may ask for exponents outside the format. Clamping turns those below into zeros or
  // subnormals and those above into infinities or NaNs.
  return encode<T>(rng.below(2), std::clamp(e, 0, Traits<T>::max_exp), random_fraction<T>(rng));
}

template <typename T>
int exponent(uint64_t x) {
  return int((x >> Traits<T>::frac_bits) & uint64_t(Traits<T>::max_exp));
}

template <typename T>
void random_float_pair(VectorOp op, Rng& rng, uint64_t& a, uint64_t& b) {
  constexpr int bias = Traits<T>::bias, max = Traits<T>::max_exp, frac_bits = Traits<T>::frac_bits;
  const bool unary = op_info(op).b == Operand::none;
  // Two of the four outcomes fall through to the targeted choices below, which aim at the
  // exponents where rounding and range errors are likely.
  switch (rng.below(4)) {
    case 0:  // any encoding at all
      a = rng.next() >> (64 - sizeof(T) * 8);
      b = rng.next() >> (64 - sizeof(T) * 8);
      return;
    case 1:  // any exponent
      a = random_float<T>(rng, 0, max);
      b = random_float<T>(rng, 0, max);
      return;
    default:
      break;
  }
  if (unary) {
    // Conversions: the integer ranges, or for a narrowing the float format's range ends.
    if (op == op_truncdfsf2)
      a = random_float<T>(rng, bias - 152, bias + 129);
    else
      a = random_float<T>(rng, bias - 2, bias + 65);
    b = 0;
    return;
  }
  // Keeps a finite and normal, so that its exponent is a usable base for choosing b's.
  a = random_float<T>(rng, 1, max - 1);
  const int ea = exponent<T>(a);
  if (rng.below(2)) {
    // Close exponents: cancellation in a difference, the rounding of nearly equal magnitudes.
    int d = int(rng.below(2 * frac_bits + 7)) - (frac_bits + 3);
    // Equal bounds fix the exponent. d spans frac_bits + 3 either way, 26 for a float, far enough
    // that the smaller operand can fall below the larger one's last bit and only affect rounding.
    b = random_float<T>(rng, ea + d, ea + d);
  } else {
    // A product or quotient that lands near the subnormal range or near overflow.
    int target = rng.below(2) ? int(rng.below(frac_bits + 6)) - (frac_bits + 2) : max - 3 + int(rng.below(5));
    // A product's exponent is about ea + eb - bias and a quotient's ea - eb + bias; this solves
    // one or the other for eb. For floats with ea = 100 and target = 1, that gives 28 for the
    // product and 226 for the quotient.
    int eb = rng.below(2) ? target - ea + bias : ea - target + bias;
    b = random_float<T>(rng, eb, eb);
  }
}

// Draws the bit length first, so short numbers are as likely as long ones; uniform 64-bit values
// would almost never be small.
uint64_t random_integer(Rng& rng, int width) {
  int length = int(rng.below(uint64_t(width) + 1));
  // Length 0 is handled apart because it would mean a shift by 64.
  uint64_t x = length == 0 ? 0 : rng.next() >> (64 - length);
  if (length && rng.below(2)) x &= ~uint64_t(0) << rng.below(uint64_t(length));
  if (rng.below(2)) x = 0 - x;
  return width == 32 ? uint32_t(x) : x;
}

uint64_t random_operand(Operand kind, Rng& rng) {
  switch (kind) {
    case Operand::i32: return random_integer(rng, 32);
    case Operand::i64: return random_integer(rng, 64);
    case Operand::shift_count: return rng.below(64);
    // Floating-point operands do not come through here: random_vectors sends ops that start with
    // one to random_float_pair.
    default: return 0;
  }
}

}  // namespace

void random_vectors(VectorOp op, uint64_t count, uint64_t seed, const VectorSink& sink) {
  // The op goes into the upper half, so a seed below 2^32 cannot give two ops the same state: seed
  // 7 with op 1 starts at 0x100000007.
  Rng rng(seed ^ (uint64_t(op) << 32));
  const OpInfo& o = op_info(op);
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t a, b;
    if (o.a == Operand::f32)
      random_float_pair<float>(op, rng, a, b);
    else if (o.a == Operand::f64)
      random_float_pair<double>(op, rng, a, b);
    else {
      a = random_operand(o.a, rng);
      b = random_operand(o.b, rng);
    }
    // random_float_pair fills b even for a unary op in two of its cases, so it is cleared here to
    // match the edge vectors.
    if (o.b == Operand::none) b = 0;
    sink(a, b);
  }
}

}  // namespace rt_test

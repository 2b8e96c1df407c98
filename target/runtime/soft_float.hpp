// IEEE 754 binary32/binary64 arithmetic on integer registers, one template body for both formats.
// Rounding is to nearest, ties to even; subnormals are produced and consumed; no exception flags.
#ifndef NORVO_SOFT_FLOAT_HPP
#define NORVO_SOFT_FLOAT_HPP

#include <stdint.h>

// The body of a routine that has one entry point: inlined there, so the entry point is the routine.
#define NORVO_RT_BODY [[gnu::always_inline]] inline

namespace norvo_rt {

template <typename U>
inline constexpr int width_of = int(sizeof(U) * 8);

inline int leading_zeros(uint32_t x) { return __builtin_clz(x); }
inline int leading_zeros(uint64_t x) { return __builtin_clzll(x); }

// o32 soft float passes a float in one integer register and a double in an aligned pair, so moving
// between the value and its encoding costs nothing.
inline uint32_t bits_of(float x) { return __builtin_bit_cast(uint32_t, x); }
inline uint64_t bits_of(double x) { return __builtin_bit_cast(uint64_t, x); }
inline float float_of(uint32_t x) { return __builtin_bit_cast(float, x); }
inline double double_of(uint64_t x) { return __builtin_bit_cast(double, x); }

// Right shift that folds every bit shifted out into bit 0, so rounding still sees an inexact tail.
template <typename U>
inline U shift_right_sticky(U x, int n) {
  if (n >= width_of<U>) return x != 0;
  return (x >> n) | ((x & ((U(1) << n) - 1)) != 0);
}

template <typename U, typename S, int ExpBits, int FracBits>
struct Format {
  using Bits = U;
  using Signed = S;
  static constexpr int width = width_of<U>;
  static constexpr int frac_bits = FracBits;
  static constexpr int max_exp = (1 << ExpBits) - 1;
  static constexpr int bias = max_exp >> 1;
  static constexpr U sign = U(1) << (width - 1);
  static constexpr U implicit = U(1) << FracBits;
  static constexpr U frac_mask = implicit - 1;
  static constexpr U inf = U(max_exp) << FracBits;
  // GCC's NaN encoding for this core is the MIPS legacy one: the top fraction bit set means signalling.
  // Every NaN result is this quiet NaN (what GCC folds 0.0 / 0.0 to), so folded and computed NaNs agree;
  // payloads are not carried through.
  static constexpr U default_nan = inf | (frac_mask >> 1);
  // Working significands keep their leading one at bit `lead`: guard bits below the stored fraction for
  // rounding, one spare bit above for the carry of an addition.
  static constexpr int lead = width - 2;
  static constexpr int guard = lead - FracBits;
};

using Single = Format<uint32_t, int32_t, 8, 23>;
using Double = Format<uint64_t, int64_t, 11, 52>;

template <class F>
inline bool is_nan(typename F::Bits x) {
  return (x & ~F::sign) > F::inf;
}

template <class F>
struct Unpacked {
  typename F::Bits sign;
  int exp;  // biased; below 1 for a subnormal input
  typename F::Bits sig;
};

// A finite nonzero value with its significand normalised to bit `lead`.
template <class F>
NORVO_RT_BODY Unpacked<F> unpack(typename F::Bits x) {
  using U = typename F::Bits;
  int exp = int((x >> F::frac_bits) & U(F::max_exp));
  U sig = x & F::frac_mask;
  if (exp == 0)
    exp = 1;
  else
    sig |= F::implicit;
  int shift = leading_zeros(sig) - 1;
  return {x & F::sign, exp - (shift - F::guard), U(sig << shift)};
}

// sig has its leading one at bit `lead`; exp is biased and may lie outside the format's range.
template <class F>
typename F::Bits round_pack(typename F::Bits sign, int exp, typename F::Bits sig) {
  using U = typename F::Bits;
  if (exp >= F::max_exp) return sign | F::inf;
  if (exp < 1) {
    sig = shift_right_sticky(sig, 1 - exp);
    exp = 1;
  }
  constexpr U half = U(1) << (F::guard - 1);
  U rest = sig & ((half << 1) - 1);
  sig >>= F::guard;
  if (rest > half || (rest == half && (sig & 1))) ++sig;
  // The implicit bit adds one to the exponent field; a carry out of rounding moves on to the next
  // binade or to infinity, and a subnormal that rounds up becomes the smallest normal.
  return sign | ((U(exp - 1) << F::frac_bits) + sig);
}

// Brings the leading one of a nonzero sig to bit `lead` (down one after a carry, up after cancellation).
template <class F>
typename F::Bits normalize_round_pack(typename F::Bits sign, int exp, typename F::Bits sig) {
  int shift = leading_zeros(sig) - 1;
  if (shift < 0)
    sig = (sig >> 1) | (sig & 1);
  else
    sig <<= shift;
  return round_pack<F>(sign, exp - shift, sig);
}

template <class F>
NORVO_RT_BODY typename F::Bits add(typename F::Bits a, typename F::Bits b) {
  using U = typename F::Bits;
  if (is_nan<F>(a) || is_nan<F>(b)) return F::default_nan;
  U mag_a = a & ~F::sign, mag_b = b & ~F::sign;
  if (mag_a == F::inf) return (mag_b == F::inf && a != b) ? F::default_nan : a;
  if (mag_b == F::inf) return b;
  if (mag_b == 0) return mag_a == 0 ? (a & b) : a;  // +0 + -0 is +0
  if (mag_a == 0) return b;
  if (mag_a < mag_b) {
    U t = a;
    a = b;
    b = t;
  }
  Unpacked<F> x = unpack<F>(a), y = unpack<F>(b);
  U low = shift_right_sticky(y.sig, x.exp - y.exp);
  U sig;
  if ((a ^ b) & F::sign) {
    sig = x.sig - low;
    if (sig == 0) return 0;  // x - x is +0 when rounding to nearest
  } else {
    sig = x.sig + low;
  }
  return normalize_round_pack<F>(x.sign, x.exp, sig);
}

inline void wide_mul(uint32_t a, uint32_t b, uint32_t& hi, uint32_t& lo) {
  uint64_t p = uint64_t(a) * b;  // one multu
  hi = uint32_t(p >> 32);
  lo = uint32_t(p);
}

inline void wide_mul(uint64_t a, uint64_t b, uint64_t& hi, uint64_t& lo) {
  // Four 32x32 products, one multu each.
  uint32_t a0 = uint32_t(a), a1 = uint32_t(a >> 32), b0 = uint32_t(b), b1 = uint32_t(b >> 32);
  uint64_t p00 = uint64_t(a0) * b0, p01 = uint64_t(a0) * b1;
  uint64_t p10 = uint64_t(a1) * b0, p11 = uint64_t(a1) * b1;
  uint64_t mid = (p00 >> 32) + uint32_t(p01) + uint32_t(p10);
  lo = (mid << 32) | uint32_t(p00);
  hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
}

template <class F>
NORVO_RT_BODY typename F::Bits mul(typename F::Bits a, typename F::Bits b) {
  using U = typename F::Bits;
  if (is_nan<F>(a) || is_nan<F>(b)) return F::default_nan;
  U sign = (a ^ b) & F::sign;
  U mag_a = a & ~F::sign, mag_b = b & ~F::sign;
  if (mag_a == F::inf || mag_b == F::inf) return (mag_a == 0 || mag_b == 0) ? F::default_nan : sign | F::inf;
  if (mag_a == 0 || mag_b == 0) return sign;
  Unpacked<F> x = unpack<F>(a), y = unpack<F>(b);
  U hi, lo;
  wide_mul(x.sig, y.sig, hi, lo);
  // The product's leading one is at bit 2*lead or 2*lead+1; two bits of lo join hi, the rest is sticky.
  U sig = (hi << 2) | (lo >> (F::width - 2)) | ((lo << 2) != 0);
  return normalize_round_pack<F>(sign, x.exp + y.exp - F::bias, sig);
}

template <class F>
NORVO_RT_BODY typename F::Bits div(typename F::Bits a, typename F::Bits b) {
  using U = typename F::Bits;
  if (is_nan<F>(a) || is_nan<F>(b)) return F::default_nan;
  U sign = (a ^ b) & F::sign;
  U mag_a = a & ~F::sign, mag_b = b & ~F::sign;
  if (mag_a == F::inf) return mag_b == F::inf ? F::default_nan : sign | F::inf;
  if (mag_b == F::inf) return sign;
  if (mag_b == 0) return mag_a == 0 ? F::default_nan : sign | F::inf;
  if (mag_a == 0) return sign;
  Unpacked<F> x = unpack<F>(a), y = unpack<F>(b);
  int exp = x.exp - y.exp + F::bias;
  U rem = x.sig, d = y.sig;
  if (rem < d) {  // keep the quotient in [1, 2)
    rem <<= 1;
    --exp;
  }
  // One quotient bit per step: the leading one, the fraction, a guard and a round bit. The remainder
  // left over is the sticky bit. rem < 2d < 2^width throughout.
  U q = 0;
  for (int i = 0; i < F::frac_bits + 3; ++i) {
    q <<= 1;
    if (rem >= d) {
      rem -= d;
      q |= 1;
    }
    rem <<= 1;
  }
  return round_pack<F>(sign, exp, (q << (F::guard - 2)) | (rem != 0));
}

// -1, 0 or 1 as a < b, a == b (+0 equals -0) or a > b; `unordered` when either is a NaN.
template <class F>
int compare(typename F::Bits a, typename F::Bits b, int unordered) {
  using S = typename F::Signed;
  if (is_nan<F>(a) || is_nan<F>(b)) return unordered;
  // Sign-magnitude to two's complement orders the encodings as the values.
  S ka = S(a & ~F::sign), kb = S(b & ~F::sign);
  if (a & F::sign) ka = -ka;
  if (b & F::sign) kb = -kb;
  return (ka > kb) - (ka < kb);
}

// Integer (as sign and unsigned magnitude) to floating point.
template <class F, typename M>
NORVO_RT_BODY typename F::Bits from_integer(typename F::Bits sign, M mag) {
  using U = typename F::Bits;
  if (mag == 0) return 0;
  int exp = F::bias + F::lead;
  if constexpr (width_of<M> > F::width) {
    // Leading one to the top first, so the bits dropped to fit the format's word are the lowest ones.
    int shift = leading_zeros(mag);
    mag <<= shift;
    exp += width_of<M> - F::width - shift;
    return normalize_round_pack<F>(sign, exp, U(shift_right_sticky(mag, width_of<M> - F::width)));
  }
  return normalize_round_pack<F>(sign, exp, U(mag));
}

template <class F, typename M, typename I>
NORVO_RT_BODY typename F::Bits from_signed(I x) {
  M mag = x < 0 ? M(0) - M(x) : M(x);
  return from_integer<F>(x < 0 ? F::sign : 0, mag);
}

// Floating point to integer, as the unsigned pattern M of the result: truncation toward zero, saturation
// outside the type's range, 0 for a NaN.
template <class F, typename M, bool is_signed>
NORVO_RT_BODY M to_integer(typename F::Bits x) {
  using U = typename F::Bits;
  using Wide = decltype(U(0) + M(0));
  if (is_nan<F>(x)) return 0;
  int e = int((x >> F::frac_bits) & U(F::max_exp)) - F::bias;
  if (e < 0) return 0;  // |x| < 1
  bool negative = (x & F::sign) != 0;
  constexpr M max = is_signed ? M(~M(0)) >> 1 : M(~M(0));
  if (negative && !is_signed) return 0;
  if (e >= width_of<M> - (is_signed ? 1 : 0)) return negative ? M(max + 1) : max;
  Wide m = (x & F::frac_mask) | F::implicit;
  M v = M(e >= F::frac_bits ? m << (e - F::frac_bits) : m >> (F::frac_bits - e));
  return negative ? M(0) - v : v;
}

// Between the two formats: exact when widening, rounded when narrowing.
template <class To, class From>
NORVO_RT_BODY typename To::Bits convert(typename From::Bits x) {
  using T = typename To::Bits;
  if (is_nan<From>(x)) return To::default_nan;
  T sign = (x & From::sign) ? To::sign : 0;
  typename From::Bits mag = x & ~From::sign;
  if (mag == From::inf) return sign | To::inf;
  if (mag == 0) return sign;
  Unpacked<From> u = unpack<From>(x);
  T sig;
  if constexpr (To::width >= From::width)
    sig = T(u.sig) << (To::width - From::width);
  else
    sig = T(shift_right_sticky(u.sig, From::width - To::width));
  return round_pack<To>(sign, u.exp - From::bias + To::bias, sig);
}

}  // namespace norvo_rt

#endif

// 64-bit integer division, remainder and variable shifts under libgcc's names, on 32-bit registers.
#include "norvo_runtime.h"

namespace {

struct DivMod {
  uint64_t quot, rem;
};

// Shift-subtract division. The divisor is first aligned under the dividend's leading one, so only as many
// steps run as the quotient has bits; operands that fit in 32 bits take the core's divu.
DivMod udivmod(uint64_t n, uint64_t d) {
  if (d == 0) return {~uint64_t(0), n};
  if (n < d) return {0, n};
  if ((n >> 32) == 0) {
    uint32_t q = uint32_t(n) / uint32_t(d);
    return {q, uint32_t(n) - q * uint32_t(d)};
  }
  int steps = __builtin_clzll(d) - __builtin_clzll(n);
  d <<= steps;
  uint64_t q = 0;
  for (int i = 0; i <= steps; ++i) {
    q <<= 1;
    if (n >= d) {
      n -= d;
      q |= 1;
    }
    d >>= 1;
  }
  return {q, n};
}

uint64_t magnitude(int64_t x) { return x < 0 ? 0 - uint64_t(x) : uint64_t(x); }

uint32_t low(int64_t x) { return uint32_t(uint64_t(x)); }
uint32_t high(int64_t x) { return uint32_t(uint64_t(x) >> 32); }
int64_t join(uint32_t hi, uint32_t lo) { return int64_t((uint64_t(hi) << 32) | lo); }

}  // namespace

uint64_t NORVO_RT(udivdi3)(uint64_t a, uint64_t b) { return udivmod(a, b).quot; }
uint64_t NORVO_RT(umoddi3)(uint64_t a, uint64_t b) { return udivmod(a, b).rem; }

int64_t NORVO_RT(divdi3)(int64_t a, int64_t b) {
  if (b == 0) return -1;
  uint64_t q = udivmod(magnitude(a), magnitude(b)).quot;
  return int64_t((a ^ b) < 0 ? 0 - q : q);
}

// The remainder takes the dividend's sign, so that a == (a / b) * b + a % b.
int64_t NORVO_RT(moddi3)(int64_t a, int64_t b) {
  uint64_t r = udivmod(magnitude(a), magnitude(b)).rem;
  return int64_t(a < 0 ? 0 - r : r);
}

// Written on the two 32-bit halves: a 64-bit shift by a variable count here would call these very routines.
// (x << 1) << (31 - n) moves the bits that cross the halves without a shift by 32 when n is 0.
int64_t NORVO_RT(ashldi3)(int64_t a, int b) {
  unsigned n = unsigned(b) & 63;
  uint32_t lo = low(a), hi = high(a);
  if (n & 32) return join(lo << (n & 31), 0);
  return join((hi << n) | ((lo >> 1) >> (31 - n)), lo << n);
}

int64_t NORVO_RT(lshrdi3)(int64_t a, int b) {
  unsigned n = unsigned(b) & 63;
  uint32_t lo = low(a), hi = high(a);
  if (n & 32) return join(0, hi >> (n & 31));
  return join(hi >> n, (lo >> n) | ((hi << 1) << (31 - n)));
}

int64_t NORVO_RT(ashrdi3)(int64_t a, int b) {
  unsigned n = unsigned(b) & 63;
  uint32_t lo = low(a), hi = high(a);
  uint32_t fill = uint32_t(int32_t(hi) >> 31);
  if (n & 32) return join(fill, uint32_t(int32_t(hi) >> (n & 31)));
  return join(uint32_t(int32_t(hi) >> n), (lo >> n) | ((hi << 1) << (31 - n)));
}

// Block copy, fill and compare. The M4K faults on a misaligned word access, so words move only when
// both addresses sit at the same offset within a word; the rest goes byte by byte.
// Built with -fno-tree-loop-distribute-patterns: GCC must not turn these loops back into calls to themselves.
#include "norvo_runtime.h"

namespace {

using Word = uint32_t __attribute__((may_alias));
using Byte = unsigned char;

bool word_aligned(const void* p) { return (uintptr_t(p) & 3) == 0; }
bool same_word_offset(const void* a, const void* b) { return ((uintptr_t(a) ^ uintptr_t(b)) & 3) == 0; }

void copy_forward(Byte* d, const Byte* s, size_t n) {
  if (same_word_offset(d, s)) {
    for (; n && !word_aligned(d); --n) *d++ = *s++;
    for (; n >= 4; n -= 4, d += 4, s += 4) *reinterpret_cast<Word*>(d) = *reinterpret_cast<const Word*>(s);
  }
  while (n--) *d++ = *s++;
}

void copy_backward(Byte* d, const Byte* s, size_t n) {
  d += n;
  s += n;
  if (same_word_offset(d, s)) {
    for (; n && !word_aligned(d); --n) *--d = *--s;
    for (; n >= 4; n -= 4) {
      d -= 4;
      s -= 4;
      *reinterpret_cast<Word*>(d) = *reinterpret_cast<const Word*>(s);
    }
  }
  while (n--) *--d = *--s;
}

}  // namespace

void* NORVO_RT_MEM(memcpy)(void* dst, const void* src, size_t n) {
  copy_forward(static_cast<Byte*>(dst), static_cast<const Byte*>(src), n);
  return dst;
}

void* NORVO_RT_MEM(memmove)(void* dst, const void* src, size_t n) {
  // A forward copy is safe unless dst starts inside [src, src + n).
  if (uintptr_t(dst) - uintptr_t(src) >= n)
    copy_forward(static_cast<Byte*>(dst), static_cast<const Byte*>(src), n);
  else
    copy_backward(static_cast<Byte*>(dst), static_cast<const Byte*>(src), n);
  return dst;
}

void* NORVO_RT_MEM(memset)(void* dst, int value, size_t n) {
  Byte* d = static_cast<Byte*>(dst);
  Byte c = Byte(value);
  for (; n && !word_aligned(d); --n) *d++ = c;
  Word w = c * 0x01010101u;
  for (; n >= 4; n -= 4, d += 4) *reinterpret_cast<Word*>(d) = w;
  while (n--) *d++ = c;
  return dst;
}

int NORVO_RT_MEM(memcmp)(const void* a, const void* b, size_t n) {
  const Byte* x = static_cast<const Byte*>(a);
  const Byte* y = static_cast<const Byte*>(b);
  for (; n; --n, ++x, ++y)
    if (*x != *y) return *x - *y;
  return 0;
}

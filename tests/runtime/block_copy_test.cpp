// Block copy, fill and compare against a byte-at-a-time model, at every pairing of word offsets and
// lengths that cover the head, word and tail loops, with guard bytes around the destination.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "norvo_runtime.h"

namespace {

// The largest start offset used is 11, so a range ends at byte 51 at the latest and many bytes
// behind it remain to show an overrun.
constexpr size_t kSize = 96, kMaxLength = 40;
constexpr uint8_t kGuard = 0xA5;

// 37 is odd, so the 96 values all differ and a byte copied from the wrong place shows.
std::array<uint8_t, kSize> pattern() {
  std::array<uint8_t, kSize> p;
  for (size_t i = 0; i < kSize; ++i) p[i] = uint8_t(i * 37 + 11);
  return p;
}

// alignas(4) makes the offsets below the addresses' offsets within a word.
struct alignas(4) Buffer {
  std::array<uint8_t, kSize> bytes;
};

TEST(BlockCopy, MemcpyCopiesExactlyTheRangeAtEveryAlignment) {
  const Buffer src{pattern()};
  // Eight offsets put each start in the first or second word, so bytes ahead of the destination
  // are checked too. Length 0 must write nothing and still return the destination.
  for (size_t d = 0; d < 8; ++d)
    for (size_t s = 0; s < 8; ++s)
      for (size_t n = 0; n <= kMaxLength; ++n) {
        Buffer dst;
        dst.bytes.fill(kGuard);
        ASSERT_EQ(norvo_rt_memcpy(&dst.bytes[d], &src.bytes[s], n), &dst.bytes[d]);
        for (size_t i = 0; i < kSize; ++i) {
          const uint8_t want = (i >= d && i < d + n) ? src.bytes[s + i - d] : kGuard;
          ASSERT_EQ(dst.bytes[i], want) << "dst+" << d << " src+" << s << " n=" << n << " byte " << i;
        }
      }
}

TEST(BlockCopy, MemmoveHandlesOverlapInBothDirections) {
  for (size_t d = 0; d < 12; ++d)
    for (size_t s = 0; s < 12; ++s)
      for (size_t n = 0; n <= kMaxLength; ++n) {
        Buffer buf{pattern()};
        // The buffer is both source and destination, so the expected bytes come from a snapshot.
        // With d=2, s=0, n=8, a plain forward copy would reread byte 2 after overwriting it.
        const std::array<uint8_t, kSize> before = buf.bytes;
        ASSERT_EQ(norvo_rt_memmove(&buf.bytes[d], &buf.bytes[s], n), &buf.bytes[d]);
        for (size_t i = 0; i < kSize; ++i) {
          const uint8_t want = (i >= d && i < d + n) ? before[s + i - d] : before[i];
          ASSERT_EQ(buf.bytes[i], want) << "dst+" << d << " src+" << s << " n=" << n << " byte " << i;
        }
      }
}

TEST(BlockCopy, MemsetFillsWithTheLowByteOfTheValue) {
  for (size_t d = 0; d < 8; ++d)
    for (size_t n = 0; n <= kMaxLength; ++n) {
      Buffer buf;
      buf.bytes.fill(kGuard);
      // The value has a bit above its low byte; a fill that spread it uncut over a word would
      // spoil the neighbouring bytes.
      ASSERT_EQ(norvo_rt_memset(&buf.bytes[d], 0x1C3, n), &buf.bytes[d]);
      for (size_t i = 0; i < kSize; ++i)
        ASSERT_EQ(buf.bytes[i], (i >= d && i < d + n) ? 0xC3 : kGuard) << "dst+" << d << " n=" << n << " byte " << i;
    }
}

TEST(BlockCopy, MemcmpOrdersByTheFirstDifferingByteAsUnsigned) {
  const Buffer a{pattern()};
  EXPECT_EQ(norvo_rt_memcmp(a.bytes.data(), a.bytes.data(), kSize), 0);
  // The first bytes differ (11 and 48), but length 0 compares equal.
  EXPECT_EQ(norvo_rt_memcmp(a.bytes.data(), a.bytes.data() + 1, 0), 0);
  for (size_t at = 0; at < 10; ++at) {
    Buffer b = a;
    // 0x80 against 0x7F tells the signedness: as signed bytes the order would reverse.
    b.bytes[at] = 0x80;
    Buffer c = a;
    c.bytes[at] = 0x7F;
    c.bytes[at + 1] = 0xFF;  // past the first difference: must not matter
    EXPECT_GT(norvo_rt_memcmp(b.bytes.data(), c.bytes.data(), 12), 0) << at;
    EXPECT_LT(norvo_rt_memcmp(c.bytes.data(), b.bytes.data(), 12), 0) << at;
    // A length of at stops just before the difference, so the result must be 0.
    EXPECT_EQ(norvo_rt_memcmp(b.bytes.data(), c.bytes.data(), at), 0) << at;
  }
}

}  // namespace

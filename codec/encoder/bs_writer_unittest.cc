// The bit writer: the accumulator rule at the word boundary, Exp-Golomb codes
// read back by an independent reader, trailing bits and the flush, and the
// end pointer that no store passes.

#include "codec/encoder/bs_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace wels {
namespace {

// Reads bits most significant first, as a decoder does.
class BitReader {
 public:
  explicit BitReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  uint32_t Bits(int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
      const uint8_t byte = pos_ / 8 < bytes_.size() ? bytes_[pos_ / 8] : 0;
      v = (v << 1) | ((byte >> (7 - pos_ % 8)) & 1);
      ++pos_;
    }
    return static_cast<uint32_t>(v);
  }
  // Leading zeros, a 1, then as many bits: 2^zeros - 1 + those bits.
  uint64_t Ue() {
    int zeros = 0;
    while (Bits(1) == 0 && zeros < 40) ++zeros;
    return (uint64_t{1} << zeros) - 1 + Bits(zeros);
  }
  int64_t Se() {
    const uint64_t k = Ue();
    return k % 2 == 1 ? static_cast<int64_t>((k + 1) / 2) : -static_cast<int64_t>(k / 2);
  }
  size_t pos() const { return pos_; }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t pos_ = 0;
};

class BsWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    buf_.assign(4096, 0xEE);
    InitBits(&bs_, buf_.data(), static_cast<int32_t>(buf_.size()));
  }
  std::vector<uint8_t> Written() const { return {buf_.begin(), buf_.begin() + BsGetBytesWritten(&bs_)}; }
  std::vector<uint8_t> buf_;
  SBsWriter bs_;
};

TEST_F(BsWriterTest, NBitRuleBelowAtAndAcrossTheFreeCount) {
  BsWriteBits(&bs_, 1, 1);  // below the free count: only the accumulator
  EXPECT_EQ(bs_.iLeftBits, 31);
  EXPECT_EQ(bs_.pCurBuf, buf_.data());
  BsWriteBits(&bs_, 31, 0x2AAAAAAA);  // exactly the free count: stored, empty again
  EXPECT_EQ(bs_.iLeftBits, 32);
  EXPECT_EQ(bs_.uiCurBits, 0u);
  EXPECT_EQ(bs_.pCurBuf, buf_.data() + 4);
  EXPECT_EQ(std::vector<uint8_t>(buf_.begin(), buf_.begin() + 4), (std::vector<uint8_t>{0xAA, 0xAA, 0xAA, 0xAA}));
  BsWriteBits(&bs_, 32, 0x12345678);  // 32 bits into an empty accumulator
  EXPECT_EQ(bs_.iLeftBits, 32);
  BsWriteBits(&bs_, 4, 0xF);
  BsWriteBits(&bs_, 32, 0xABCDEF01);  // across the word: 28 bits stored, 4 kept
  EXPECT_EQ(bs_.iLeftBits, 28);
  EXPECT_EQ(bs_.uiCurBits, 0x1u);
  BsWriteBits(&bs_, 4, 0);
  BsFlush(&bs_);
  EXPECT_EQ(Written(), (std::vector<uint8_t>{0xAA, 0xAA, 0xAA, 0xAA, 0x12, 0x34, 0x56, 0x78, 0xFA, 0xBC, 0xDE,
                                             0xF0, 0x10}));
}

TEST_F(BsWriterTest, ExpGolombCodesReadBackInSeededRuns) {
  std::mt19937 rng(7);
  for (int run = 0; run < 20; ++run) {
    SetUp();
    std::vector<std::pair<int, int64_t>> written;  // kind 0 ue, 1 se, 2 n bits (n in the high word)
    for (int i = 0; i < 500; ++i) {
      const int kind = rng() % 3;
      const int shift = rng() % 32;
      const uint32_t raw = rng() >> shift;
      if (kind == 0) {
        const uint32_t v = i == 0 ? 0xFFFFFFFEu : raw;  // the longest code that fits 32-bit codes
        BsWriteUE(&bs_, v);
        written.push_back({0, v});
      } else if (kind == 1) {
        const int32_t v = static_cast<int32_t>(raw) * (rng() % 2 ? 1 : -1);
        BsWriteSE(&bs_, v);
        written.push_back({1, v});
      } else {
        const int n = 1 + static_cast<int>(rng() % 32);
        const uint32_t v = static_cast<uint32_t>(rng()) >> (32 - n);
        BsWriteBits(&bs_, n, v);
        written.push_back({2, (static_cast<int64_t>(n) << 32) | v});
      }
    }
    BsRbspTrailingBits(&bs_);
    ASSERT_FALSE(bs_.bOverflow);
    const std::vector<uint8_t> bytes = Written();
    BitReader reader(bytes);
    for (const auto& w : written) {
      if (w.first == 0) {
        ASSERT_EQ(reader.Ue(), static_cast<uint64_t>(w.second));
      } else if (w.first == 1) {
        ASSERT_EQ(reader.Se(), w.second);
      } else {
        ASSERT_EQ(reader.Bits(static_cast<int>(w.second >> 32)), static_cast<uint32_t>(w.second));
      }
    }
    EXPECT_EQ(reader.Bits(1), 1u);  // the trailing 1 bit, then zeros to the byte boundary
    while (reader.pos() % 8 != 0) EXPECT_EQ(reader.Bits(1), 0u);
    EXPECT_EQ(reader.pos(), bytes.size() * 8);
  }
}

TEST_F(BsWriterTest, ShortCodesAsTheTableHasThem) {
  // ue 0..4: 1, 010, 011, 00100, 00101; se 1, -1, 2: 010, 011, 00100.
  for (uint32_t v : {0u, 1u, 2u, 3u, 4u}) BsWriteUE(&bs_, v);
  for (int32_t v : {1, -1, 2}) BsWriteSE(&bs_, v);
  BsRbspTrailingBits(&bs_);
  // 1 010 011 00100 00101 010 011 00100 1 -> padded with zeros
  EXPECT_EQ(Written(), (std::vector<uint8_t>{0xA6, 0x42, 0xA6, 0x48}));
}

TEST_F(BsWriterTest, TrailingBitsFlushOnlyWholeBytes) {
  BsWriteBits(&bs_, 3, 0x5);
  BsRbspTrailingBits(&bs_);
  EXPECT_EQ(BsGetBytesWritten(&bs_), 1);
  EXPECT_EQ(bs_.pCurBuf, buf_.data() + 1);
  EXPECT_EQ(buf_[0], 0xB0);
  EXPECT_EQ(buf_[1], 0xEE);  // nothing stored beyond the whole byte
  EXPECT_EQ(bs_.iLeftBits, 32);
  BsWriteBits(&bs_, 7, 0);
  BsRbspTrailingBits(&bs_);  // the 1 bit lands on the boundary: no padding
  EXPECT_EQ(buf_[1], 0x01);
  EXPECT_EQ(BsGetBytesWritten(&bs_), 2);
}

TEST_F(BsWriterTest, NoStorePastTheEndAndTheOverflowSticks) {
  InitBits(&bs_, buf_.data(), 6);
  BsWriteBits(&bs_, 32, 0x01020304);
  EXPECT_FALSE(bs_.bOverflow);
  BsWriteBits(&bs_, 32, 0x05060708);  // 4 bytes into the 2 left: refused
  EXPECT_TRUE(bs_.bOverflow);
  EXPECT_EQ(buf_[4], 0xEE);
  EXPECT_EQ(buf_[6], 0xEE);
  BsWriteBits(&bs_, 8, 0x09);
  BsFlush(&bs_);  // one byte would fit, but the flag stays
  EXPECT_TRUE(bs_.bOverflow);
  for (int i = 0; i < 2000; ++i) BsWriteUE(&bs_, 1000);
  EXPECT_TRUE(std::all_of(buf_.begin() + 6, buf_.end(), [](uint8_t b) { return b == 0xEE; }));
  InitBits(&bs_, buf_.data(), 6);
  EXPECT_FALSE(bs_.bOverflow);
  // A flush needs only its whole bytes of room.
  BsWriteBits(&bs_, 32, 0);
  BsWriteBits(&bs_, 16, 0xFFFF);
  BsFlush(&bs_);
  EXPECT_FALSE(bs_.bOverflow);
  EXPECT_EQ(BsGetBytesWritten(&bs_), 6);
}

}  // namespace
}  // namespace wels

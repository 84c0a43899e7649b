#ifndef TEST_SUPPORT_TEST_BIT_WRITER_H_
#define TEST_SUPPORT_TEST_BIT_WRITER_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace kiv_test {

// Writes bits most significant first, with the Exp-Golomb codes of H.264,
// into a growing array: the test side of bitstream readers.
class TestBitWriter {
 public:
  void Bits(uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bits_.push_back((value >> i) & 1);
  }
  void Ue(uint64_t value) {
    const uint64_t code = value + 1;
    int length = 0;
    while ((code >> length) > 1) ++length;
    Bits(0, length);
    Bits(code, length + 1);
  }
  void Se(int64_t value) { Ue(value > 0 ? 2 * value - 1 : -2 * value); }
  size_t BitCount() const { return bits_.size(); }
  // The bits written, zero-padded to whole bytes; with `trailing` the
  // rbsp_stop_one_bit goes in first.
  std::vector<uint8_t> Bytes(bool trailing = true) const {
    std::vector<bool> bits = bits_;
    if (trailing) bits.push_back(true);
    while (bits.size() % 8 != 0) bits.push_back(false);
    std::vector<uint8_t> bytes(bits.size() / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i) {
      if (bits[i]) bytes[i / 8] |= 0x80 >> (i % 8);
    }
    return bytes;
  }

 private:
  std::vector<bool> bits_;
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_TEST_BIT_WRITER_H_

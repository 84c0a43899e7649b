/*
 * Reading and writing share one position, a byte offset plus a bit offset of 0 to 7, over one
 * array. Reads go through PeekBits, which gathers bits without moving, and then ConsumeBits, which
 * moves; writes store their bits and end in ConsumeBits too. Sizes are checked against
 * RemainingBitCount before memory is touched, so a refused call changes nothing. The Exp-Golomb
 * reader scans ahead and uses Seek to go back on failure.
 */
#include "webrtc/rtc_base/bitbuffer.h"

#include <algorithm>

#include "webrtc/rtc_base/checks.h"

namespace rtc {
namespace {

// The lowest `bit_count` bits of `byte`, 1 <= bit_count <= 8.
uint8_t LowestBits(uint8_t byte, size_t bit_count) {
  return static_cast<uint8_t>(byte & ((1u << bit_count) - 1));
}

// The highest `bit_count` bits of `byte`, shifted to the bottom.
uint8_t HighestBits(uint8_t byte, size_t bit_count) {
  const size_t shift = 8 - bit_count;
  return static_cast<uint8_t>((byte >> shift) & ((1u << bit_count) - 1));
}

uint8_t HighestByte(uint64_t val) {
  return static_cast<uint8_t>(val >> 56);
}

// Puts the top `source_bit_count` bits of `source` into `target` at
// `target_bit_offset`, keeping the other bits of `target`.
uint8_t WritePartialByte(uint8_t source, size_t source_bit_count,
                         uint8_t target, size_t target_bit_offset) {
  // The field must fit, source_bit_count + target_bit_offset <= 8, or its low bits are shifted
  // out. Three bits 101 at offset 2: top_mask is 0xE0, mask 0x38, and a target of 0xFF becomes 11
  // 101 111, or 0xEF.
  const uint8_t top_mask = static_cast<uint8_t>(0xFFu << (8 - source_bit_count));
  const uint8_t mask = static_cast<uint8_t>(top_mask >> target_bit_offset);
  return static_cast<uint8_t>((target & ~mask) |
                              ((source >> target_bit_offset) & mask));
}

size_t CountSignificantBits(uint64_t val) {
  size_t bit_count = 0;
  while (val) {
    ++bit_count;
    val >>= 1;
  }
  return bit_count;
}

}  // namespace

BitBuffer::BitBuffer(const uint8_t* bytes, size_t byte_count)
    : bytes_(bytes), byte_count_(byte_count), byte_offset_(0), bit_offset_(0) {}

uint64_t BitBuffer::RemainingBitCount() const {
  // Widened before the multiplication, so that the bit count does not overflow where size_t has 32
  // bits. Seek and ConsumeBits keep the position within the array, so the subtraction cannot wrap.
  return (static_cast<uint64_t>(byte_count_) - byte_offset_) * 8 - bit_offset_;
}

bool BitBuffer::ReadUInt8(uint8_t* val) {
  uint32_t bits;
  // The null test comes first, so a null output consumes no bits.
  if (!val || !ReadBits(&bits, 8))
    return false;
  *val = static_cast<uint8_t>(bits);
  return true;
}

bool BitBuffer::ReadUInt16(uint16_t* val) {
  uint32_t bits;
  if (!val || !ReadBits(&bits, 16))
    return false;
  *val = static_cast<uint16_t>(bits);
  return true;
}

bool BitBuffer::PeekBits(uint32_t* val, size_t bit_count) {
  if (!val || bit_count > 32 || bit_count > RemainingBitCount())
    return false;
  if (bit_count == 0) {
    *val = 0;
    return true;
  }
  const uint8_t* bytes = bytes_ + byte_offset_;
  const size_t remaining_bits_in_current_byte = 8 - bit_offset_;
  // Drops the bits already consumed. At offset 3, 0xA5 (10100101) leaves the five bits 00101.
  uint32_t bits = LowestBits(*bytes++, remaining_bits_in_current_byte);
  // The request ends inside this byte. Shifting back by bit_offset_ puts the unread bits at the
  // top of the byte: for 2 bits at offset 3, 00101 becomes 00101000 and the result is 00.
  if (bit_count < remaining_bits_in_current_byte) {
    *val = HighestBits(static_cast<uint8_t>(bits << bit_offset_), bit_count);
    return true;
  }
  bit_count -= remaining_bits_in_current_byte;
  while (bit_count >= 8) {
    bits = (bits << 8) | *bytes++;
    bit_count -= 8;
  }
  // When the request ends on a byte boundary, *bytes may be one past the array, so it must not be
  // read.
  if (bit_count > 0) {
    bits <<= bit_count;
    bits |= HighestBits(*bytes, bit_count);
  }
  *val = bits;
  return true;
}

bool BitBuffer::ReadBits(uint32_t* val, size_t bit_count) {
  return PeekBits(val, bit_count) && ConsumeBits(bit_count);
}

bool BitBuffer::ConsumeBits(size_t bit_count) {
  if (bit_count > RemainingBitCount())
    return false;
  // Needs the old bit_offset_, so it precedes the next line. From bit 5, 13 bits make 18: two
  // bytes on, at bit 2.
  byte_offset_ += (bit_offset_ + bit_count) / 8;
  bit_offset_ = (bit_offset_ + bit_count) % 8;
  return true;
}

bool BitBuffer::ConsumeBytes(size_t byte_count) {
  // Dividing what remains, instead of multiplying the argument, keeps a huge byte_count from
  // overflowing and passing the test.
  if (byte_count > RemainingBitCount() / 8)
    return false;
  return ConsumeBits(byte_count * 8);
}

bool BitBuffer::ReadExponentialGolomb(uint32_t* val) {
  if (!val)
    return false;
  const size_t original_byte_offset = byte_offset_;
  const size_t original_bit_offset = bit_offset_;

  size_t zero_bit_count = 0;
  uint32_t peeked_bit;
  // Stops in front of the first 1 bit, which stays unread as the top bit of the value, or at the
  // end of the data. For 00111 it counts two zeros, then three bits are read: 111 is 7, and the
  // result 6.
  while (PeekBits(&peeked_bit, 1) && peeked_bit == 0) {
    ++zero_bit_count;
    ConsumeBits(1);
  }
  // The value has as many bits as there were zeros, plus one.
  const size_t value_bit_count = zero_bit_count + 1;
  // The value read starts with a 1 bit, so it is at least 1 and the subtraction below cannot wrap.
  if (value_bit_count > 32 || !ReadBits(val, value_bit_count)) {
    RTC_CHECK(Seek(original_byte_offset, original_bit_offset));
    return false;
  }
  *val -= 1;
  return true;
}

// Odd codes become positive and even ones negative or zero: 0, 1, 2, 3, 4 give 0, 1, -1, 2, -2.
bool BitBuffer::ReadSignedExponentialGolomb(int32_t* val) {
  uint32_t unsigned_val;
  if (!val || !ReadExponentialGolomb(&unsigned_val))
    return false;
  // The largest code, 0xFFFFFFFE, maps to -0x7FFFFFFF: always in range.
  if (unsigned_val & 1)
    *val = static_cast<int32_t>((uint64_t{unsigned_val} + 1) / 2);
  else
    *val = -static_cast<int32_t>(unsigned_val / 2);
  return true;
}

void BitBuffer::GetCurrentOffset(size_t* out_byte_offset,
                                 size_t* out_bit_offset) {
  RTC_CHECK(out_byte_offset != nullptr);
  RTC_CHECK(out_bit_offset != nullptr);
  *out_byte_offset = byte_offset_;
  *out_bit_offset = bit_offset_;
}

// The end has one valid form, (byte_count_, 0), at which no bits remain.
bool BitBuffer::Seek(size_t byte_offset, size_t bit_offset) {
  if (byte_offset > byte_count_ || bit_offset > 7 ||
      (byte_offset == byte_count_ && bit_offset > 0))
    return false;
  byte_offset_ = byte_offset;
  bit_offset_ = bit_offset;
  return true;
}

BitBufferWriter::BitBufferWriter(uint8_t* bytes, size_t byte_count)
    : BitBuffer(bytes, byte_count), writable_bytes_(bytes) {}

bool BitBufferWriter::WriteUInt8(uint8_t val) {
  return WriteBits(val, 8);
}

bool BitBufferWriter::WriteUInt16(uint16_t val) {
  return WriteBits(val, 16);
}

bool BitBufferWriter::WriteBits(uint64_t val, size_t bit_count) {
  // Zero is refused here, though PeekBits accepts it: the shift below would be by 64, which is
  // undefined.
  if (bit_count == 0 || bit_count > 64 || bit_count > RemainingBitCount())
    return false;
  const size_t total_bits = bit_count;
  // Move the bits to write to the top of the word.
  val <<= 64 - bit_count;

  uint8_t* bytes = writable_bytes_ + byte_offset_;
  const size_t remaining_bits_in_current_byte = 8 - bit_offset_;
  const size_t bits_in_first_byte =
      std::min(bit_count, remaining_bits_in_current_byte);
  *bytes = WritePartialByte(HighestByte(val), bits_in_first_byte, *bytes,
                            bit_offset_);
  // If the bits fit in the first byte, later bytes are not touched. Otherwise 64 bits at offset 4,
  // for instance, go out as 4 bits, seven whole bytes and 4 bits.
  if (bit_count > remaining_bits_in_current_byte) {
    val <<= bits_in_first_byte;
    ++bytes;
    bit_count -= bits_in_first_byte;
    while (bit_count >= 8) {
      *bytes++ = HighestByte(val);
      val <<= 8;
      bit_count -= 8;
    }
    if (bit_count > 0)
      *bytes = WritePartialByte(HighestByte(val), bit_count, *bytes, 0);
  }
  return ConsumeBits(total_bits);
}

bool BitBufferWriter::WriteExponentialGolomb(uint32_t val) {
  if (val == UINT32_MAX)
    return false;
  // One is added in 64 bits so that the sum cannot wrap. 3 becomes 100, three significant bits,
  // written in 2 * 3 - 1 = 5 bits as 00100.
  const uint64_t val_to_encode = uint64_t{val} + 1;
  // Leading zeros, one fewer than the significant bits, then the value.
  return WriteBits(val_to_encode,
                   CountSignificantBits(val_to_encode) * 2 - 1);
}

}  // namespace rtc

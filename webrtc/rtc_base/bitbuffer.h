#ifndef WEBRTC_RTC_BASE_BITBUFFER_H_
#define WEBRTC_RTC_BASE_BITBUFFER_H_

#include <stddef.h>
#include <stdint.h>

namespace rtc {

// Reads bits, most significant first, from a caller-owned byte array that
// must outlive the reader. Every read returns false and leaves the position
// unchanged when it cannot complete. Exp-Golomb codes are those of H.264
// (ue(v) and se(v)).
class BitBuffer {
 public:
  BitBuffer(const uint8_t* bytes, size_t byte_count);
  BitBuffer(const BitBuffer&) = delete;
  BitBuffer& operator=(const BitBuffer&) = delete;

  // Both outputs are required.
  void GetCurrentOffset(size_t* out_byte_offset, size_t* out_bit_offset);
  uint64_t RemainingBitCount() const;

  bool ReadUInt8(uint8_t* val);
  bool ReadUInt16(uint16_t* val);
  // Reads up to 32 bits, right-aligned in `val`.
  bool ReadBits(uint32_t* val, size_t bit_count);
  // As ReadBits, without moving.
  bool PeekBits(uint32_t* val, size_t bit_count);
  bool ConsumeBits(size_t bit_count);
  bool ConsumeBytes(size_t byte_count);
  bool ReadExponentialGolomb(uint32_t* val);
  bool ReadSignedExponentialGolomb(int32_t* val);
  // False when the position lies beyond the end.
  bool Seek(size_t byte_offset, size_t bit_offset);

 protected:
  const uint8_t* const bytes_;
  const size_t byte_count_;
  size_t byte_offset_;
  size_t bit_offset_;  // 0-7, from the most significant bit.
};

// Writes bits into the same kind of array; writing advances the position
// shared with reading. Bits outside the written range are kept.
class BitBufferWriter : public BitBuffer {
 public:
  BitBufferWriter(uint8_t* bytes, size_t byte_count);

  bool WriteUInt8(uint8_t val);
  bool WriteUInt16(uint16_t val);
  // Writes the lowest `bit_count` (1 to 64) bits of `val`; nothing is written
  // when fewer bits remain.
  bool WriteBits(uint64_t val, size_t bit_count);
  // Refuses 4294967295, whose code would not fit 64 bits.
  bool WriteExponentialGolomb(uint32_t val);

 private:
  uint8_t* const writable_bytes_;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_BITBUFFER_H_

#include "webrtc/modules/rtp_rtcp/source/rs_symbol_buffer.h"

#include <string.h>

namespace webrtc {

RsSymbolBuffer::RsSymbolBuffer(int capacity)
    : data_(new uint8_t[capacity > 0 ? capacity : 0]()),
      offset_(0),
      capacity_(capacity),
      owns_(true) {}

RsSymbolBuffer::RsSymbolBuffer(uint8_t* data, int offset, int capacity)
    : data_(data), offset_(offset), capacity_(capacity), owns_(false) {}

RsSymbolBuffer::~RsSymbolBuffer() {
  if (owns_)
    delete[] data_;
}

int RsSymbolBuffer::SetRange(int offset, int length) {
  offset_ = offset;
  length_ = length;
  return Bounded() && length > capacity_ ? -1 : 0;
}

int RsSymbolBuffer::Clear() {
  // The whole run must fit, offset included: a run that starts inside the
  // buffer and ends past it would be zeroed beyond the allocation.
  if (Bounded() && (offset_ < 0 || length_ < 0 || offset_ + length_ > capacity_))
    return -1;
  if (length_ > 0)
    memset(data_ + offset_, 0, length_);
  return 0;
}

uint16_t RsSymbolBuffer::GetWord(int pos) const {
  const uint8_t* p = data_ + offset_ + pos;
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

int RsSymbolBuffer::SetWord(int pos, uint16_t value) {
  if (Bounded() && offset_ + pos + 1 >= capacity_)
    return -1;
  uint8_t* p = data_ + offset_ + pos;
  p[0] = static_cast<uint8_t>(value >> 8);
  p[1] = static_cast<uint8_t>(value);
  return 0;
}

int RsSymbolBuffer::AppendWord(uint16_t value) {
  if (Bounded() && offset_ + length_ + 2 > capacity_)
    return -1;
  uint8_t* p = data_ + offset_ + length_;
  p[0] = static_cast<uint8_t>(value >> 8);
  p[1] = static_cast<uint8_t>(value);
  length_ += 2;
  return 0;
}

int RsSymbolBuffer::AppendByte(uint8_t value) {
  // Written at the end of the run: a buffer whose run does not start at 0
  // would otherwise get its byte in the middle of the run.
  if (Bounded() && offset_ + length_ >= capacity_)
    return -1;
  data_[offset_ + length_] = value;
  ++length_;
  return 0;
}

}  // namespace webrtc

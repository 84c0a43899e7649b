#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RS_SYMBOL_BUFFER_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RS_SYMBOL_BUFFER_H_

#include <stdint.h>

namespace webrtc {

// A run of bytes seen as big-endian 16-bit symbols: `length` bytes starting
// at `offset` within `data`. An owning buffer allocates its bytes; a view
// points into someone else's (a packet) and never frees them. A capacity of
// 0 or less means unbounded (views into a packet whose size the caller
// checked).
class RsSymbolBuffer {
 public:
  // Owning buffer of `capacity` zeroed bytes, offset 0, length 0.
  explicit RsSymbolBuffer(int capacity);
  // View into `data`, starting at `offset`, length 0.
  RsSymbolBuffer(uint8_t* data, int offset, int capacity);
  ~RsSymbolBuffer();
  RsSymbolBuffer(const RsSymbolBuffer&) = delete;
  RsSymbolBuffer& operator=(const RsSymbolBuffer&) = delete;

  // Stores both; -1 when the length exceeds a bounded capacity (the values
  // are stored anyway), else 0.
  int SetRange(int offset, int length);
  // Zeroes the run; -1 (nothing zeroed) when the run does not fit.
  int Clear();
  // The word at offset + pos.
  uint16_t GetWord(int pos) const;
  // Writes the word at offset + pos; -1 (nothing written) when it does not fit.
  int SetWord(int pos, uint16_t value);
  // Appends a word at the end of the run; -1 (length unchanged) when the run
  // would outgrow the capacity.
  int AppendWord(uint16_t value);
  // Appends one byte at the end of the run; -1 when it does not fit.
  int AppendByte(uint8_t value);
  // Drops the last byte of the run (undoes AppendByte).
  void DropByte() { --length_; }

  uint8_t* data() const { return data_; }
  // The first byte of the run.
  uint8_t* begin() const { return data_ + offset_; }
  int offset() const { return offset_; }
  int length() const { return length_; }
  int capacity() const { return capacity_; }

 private:
  bool Bounded() const { return capacity_ > 0; }

  uint8_t* const data_;
  int offset_;
  int length_ = 0;
  const int capacity_;
  const bool owns_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RS_SYMBOL_BUFFER_H_

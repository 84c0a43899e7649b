#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RS_CODEC_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RS_CODEC_H_

#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/source/rs_symbol_buffer.h"

namespace webrtc {

// Reed-Solomon erasure code over GF(2^16) (polynomial x^16+x^12+x^3+x+1,
// generator 2). k media buffers give m parity buffers; any k of the k + m
// rebuild the missing media buffers, lengths included, whenever the k rows
// they select are independent. Each parity buffer starts with one symbol
// that encodes the media lengths.
//
// The field tables are built once per process, by the first call that needs
// them, and read without locks afterwards; Encode and Decode use only the
// buffers they are given and stack work areas, so calls on distinct buffers
// may run on different threads.
class RsCodec {
 public:
  static constexpr int kMatrixStride = 100;  // columns of a generator row
  static constexpr int kMatrixRows = 100;
  static constexpr int kMaxMediaBuffers = 48;
  static constexpr int kMaxParityBuffers = 48;
  static constexpr int kMaxBuffers = 96;     // k + m
  static constexpr int kMaxPaddedBuffers = 128;

  RsCodec() = delete;

  static uint16_t Add(uint16_t a, uint16_t b) { return a ^ b; }
  // 0 when either operand is 0.
  static uint16_t Multiply(uint16_t a, uint16_t b);
  // a times the inverse of b; 0 when either operand is 0.
  static uint16_t Divide(uint16_t a, uint16_t b);
  // a^n; 0 whenever a is 0 (also for n = 0).
  static uint16_t Power(uint16_t a, int n);
  // The multiplicative inverse (0 for 0).
  static uint16_t Inverse(uint16_t a);

  // Fills `rows` x `columns` entries of `matrix` (row stride kMatrixStride)
  // with G[i][j] = (2^i)^j.
  static void BuildGenerator(uint16_t* matrix, int rows, int columns);

  // Each parity buffer arrives as a view whose offset is where its length
  // symbol goes and whose length is 0; it leaves covering the length symbol
  // and the parity of the longest media buffer rounded up to even. Media
  // buffers come back unchanged. -1 (nothing written) when k or m lie
  // outside 1..48: the generator rows hold no more.
  static int Encode(const uint16_t* matrix, RsSymbolBuffer* const* media, int k,
                    RsSymbolBuffer* const* parity, int m);

  // `slots` holds n = k + m buffers, media first, then parity (index i at
  // slot k + i), null for a missing one. `outputs` holds one empty owning
  // buffer per missing media slot, in slot order; each receives the rebuilt
  // bytes and exact length. 0 on success; -1 when fewer than k buffers are
  // present, the chosen buffers do not determine the missing ones, a length
  // does not fit its output, or k, m or n lie outside the limits. Present
  // parity buffers are left narrowed past their length symbol.
  static int Decode(const uint16_t* matrix, RsSymbolBuffer* const* slots, int n, int m,
                    RsSymbolBuffer* const* outputs);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RS_CODEC_H_

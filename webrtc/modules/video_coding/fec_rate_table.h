#ifndef WEBRTC_MODULES_VIDEO_CODING_FEC_RATE_TABLE_H_
#define WEBRTC_MODULES_VIDEO_CODING_FEC_RATE_TABLE_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// The FEC protection factor (share of all packets, x 256) by effective rate
// row and loss byte.
constexpr size_t kFecRateTableRows = 50;
constexpr size_t kFecRateTableLossBytes = 129;  // Loss bytes 0..128.

// Row `rate_row` (0..49), column `loss_byte` (0..128).
uint8_t FecRateTableEntry(size_t rate_row, size_t loss_byte);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_FEC_RATE_TABLE_H_

// Walks arbitrary bytes as an RTCP compound packet, as the RTCP receiver
// does: every parsed header must lie inside the input and move forward.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* const end = data + size;
  webrtc::rtcp::CommonHeader header;
  for (const uint8_t* next = data; next != end && header.Parse(next, end - next);
       next = header.NextPacket()) {
    if (header.NextPacket() > end || header.NextPacket() <= next) abort();
    if (header.payload_size_bytes() > 0) {
      volatile uint8_t last = header.payload()[header.payload_size_bytes() - 1];
      (void)last;
    }
  }
  return 0;
}

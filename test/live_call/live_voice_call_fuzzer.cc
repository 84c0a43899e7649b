// Feeds a peer's packets into a live voice call: alice and bob talk over
// production voice channels, real calls and voice engines, and each input
// is a run of packets handed to one of them as the transport would after
// SRTP. A packet is a flags byte (bit 0 RTCP, bit 1 to alice rather than
// bob, bit 2 under the far end's real RTP header with the input's sequence
// number, so that it reaches the jitter buffer and the decoder), a 2-byte
// length and its bytes (cut at the end of the input). Nothing may crash;
// the run goes on with the call's own packets between the inputs.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "test/live_call/live_voice_call.h"

namespace {

kiv_test::LiveVoiceCall* Call() {
  static kiv_test::LiveVoiceCall* call = [] {
    auto* made = new kiv_test::LiveVoiceCall();
    if (!made->ok()) abort();
    return made;
  }();
  return call;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiv_test::LiveVoiceCall* call = Call();
  size_t at = 0;
  while (at + 3 <= size) {
    const uint8_t flags = data[at];
    size_t length = static_cast<size_t>(data[at + 1] << 8 | data[at + 2]);
    at += 3;
    if (length > size - at) length = size - at;
    std::vector<uint8_t> packet(data + at, data + at + length);
    at += length;
    const bool rtcp = flags & 1;
    kiv_test::LiveVoiceSide& side = flags & 2 ? call->alice() : call->bob();
    if ((flags & 4) && !rtcp && packet.size() >= 12) {
      const uint32_t ssrc = side.remote_ssrc();
      packet[0] = 0x80 | (packet[0] & 0x3F);  // Version 2, the input's other bits.
      packet[1] = (packet[1] & 0x80) | 111;
      for (int i = 0; i < 4; ++i) packet[8 + i] = static_cast<uint8_t>(ssrc >> (24 - 8 * i));
    }
    side.Receive(rtcp, {packet});
  }
  return 0;
}

// Feeds arbitrary RED packets to the audio RED receiver: the input is a run
// of packets, each a 2-byte length and its bytes (cut at the end of the
// input), so that the delivered-packet table is exercised across packets.
// Every packet given out must fit 1500 bytes; a refused packet gives none.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "webrtc/modules/rtp_rtcp/source/audio_red_receiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  webrtc::AudioRedReceiver receiver;
  std::vector<std::vector<uint8_t>> packets;
  size_t at = 0;
  while (at + 2 <= size) {
    size_t length = static_cast<size_t>(data[at] << 8 | data[at + 1]);
    at += 2;
    if (length > size - at) length = size - at;
    // The receiver is given what the voice channel gives it: a packet
    // buffer of exactly `length` bytes.
    std::vector<uint8_t> packet(data + at, data + at + length);
    at += length;
    const int result = receiver.TakeRedPacket(packet.data(), packet.size(), &packets);
    if (result != 0 && !packets.empty()) abort();
    for (const auto& p : packets) {
      if (p.size() >= 1500 || p.size() < 12) abort();
    }
  }
  webrtc::AudioRedReceiveSummary summary;
  receiver.GetReceiveSummary(&summary, 1);
  return 0;
}

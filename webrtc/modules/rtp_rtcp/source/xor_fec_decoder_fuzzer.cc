// Feeds arbitrary packets to the XOR FEC decoder in both forms, as the
// ULPFEC and FlexFEC receivers do. The input is a run of records: a flag
// byte (bit 0: FEC packet), a 2-byte sequence number, a 2-byte length and
// that many bytes (cut at the end of the input and at 1500). The lists
// stay bounded and every rebuilt packet fits its buffer.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>

#include "webrtc/modules/rtp_rtcp/source/forward_error_correction.h"

namespace {

constexpr uint32_t kMediaSsrc = 0x11223344;
constexpr uint32_t kFlexfecSsrc = 0x55667788;

void Run(webrtc::ForwardErrorCorrection* fec, uint32_t fec_ssrc, const uint8_t* data, size_t size) {
  using Fec = webrtc::ForwardErrorCorrection;
  Fec::RecoveredPacketList recovered;
  size_t at = 0;
  while (at + 5 <= size) {
    const bool is_fec = (data[at] & 1) != 0;
    const uint16_t seq = static_cast<uint16_t>(data[at + 1] << 8 | data[at + 2]);
    size_t length = static_cast<size_t>(data[at + 3] << 8 | data[at + 4]);
    at += 5;
    length = std::min(std::min(length, size - at), Fec::kMaxPacketLength);
    std::unique_ptr<Fec::ReceivedPacket> packet(new Fec::ReceivedPacket());
    packet->is_fec = is_fec;
    packet->seq_num = seq;
    packet->ssrc = is_fec ? fec_ssrc : kMediaSsrc;
    packet->pkt = new Fec::Packet();
    packet->pkt->length = length;
    memcpy(packet->pkt->data, data + at, length);
    at += length;
    Fec::ReceivedPacketList received;
    received.push_back(std::move(packet));
    fec->DecodeFec(&received, &recovered);
    if (!received.empty() || recovered.size() > Fec::kMaxMediaPackets ||
        fec->NumReceivedFecPackets() > Fec::kMaxFecPackets)
      abort();
    for (const auto& r : recovered) {
      if (r->pkt->length > Fec::kMaxPacketLength) abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto ulpfec = webrtc::ForwardErrorCorrection::CreateUlpfec(kMediaSsrc);
  Run(ulpfec.get(), kMediaSsrc, data, size);
  auto flexfec = webrtc::ForwardErrorCorrection::CreateFlexfec(kFlexfecSsrc, kMediaSsrc);
  Run(flexfec.get(), kFlexfecSsrc, data, size);
  return 0;
}

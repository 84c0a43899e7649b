// Feeds arbitrary RED packets to the RS-FEC receiver (synchronous, with a
// coder fake that hands back a scripted rebuilt packet) and to the ULPFEC
// receiver (with a decoder fake that keeps what it is given). Nothing may
// read outside a packet (AddressSanitizer) or hand on more than it got.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/source/rsfec_receiver_impl.h"
#include "webrtc/modules/rtp_rtcp/source/ulpfec_receiver_impl.h"

namespace {

struct Sinks : webrtc::RsfecPacketSink, webrtc::RecoveredPacketReceiver {
  void OnRsfecMediaPacket(const uint8_t* packet, size_t length, bool, bool) override {
    Touch(packet, length);
  }
  void OnRsfecRecoveredPacket(const uint8_t* packet, size_t length) override { Touch(packet, length); }
  void OnRecoveredPacket(const uint8_t* packet, size_t length) override { Touch(packet, length); }
  void Touch(const uint8_t* packet, size_t length) {
    if (length > webrtc::IP_PACKET_SIZE) abort();
    for (size_t i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + packet[i]);
  }
  uint8_t sum = 0;
};

// Rebuilds the packet it was given, whole, once per block it makes.
class EchoCoder : public webrtc::RsForwardErrorCorrection {
 public:
  void InsertPackets(const webrtc::RtpHeaderInfo& header, const webrtc::RtpUtility::RsfecHeader&,
                     const uint8_t* packet, size_t length, int,
                     std::vector<webrtc::RecoveryInfo*>* blocks) override {
    if (length > webrtc::IP_PACKET_SIZE || length < header.header_length) abort();
    if (header.sequence_number % 3 != 0 || depth_ > 4) return;
    last_.assign(packet, packet + length);
    ++depth_;
    blocks->push_back(&block_);
  }
  int DecodeBlockIfNeeded(webrtc::RsfecPacketSink*, rtc::CriticalSection* lock,
                          std::list<webrtc::RsfecPacket*>* recovered,
                          webrtc::RecoveryInfo*) override {
    auto* packet = new webrtc::RsfecPacket();
    packet->Assign(last_.data(), last_.size());
    packet->AddRef();
    rtc::CritScope hold(lock);
    recovered->push_back(packet);
    return 1;
  }
  void DiscardOldPackets() override { depth_ = 0; }

 private:
  webrtc::RecoveryInfo block_;
  std::vector<uint8_t> last_;
  int depth_ = 0;
};

struct KeepingDecoder : webrtc::UlpfecDecoder {
  int DecodeFec(webrtc::UlpfecReceivedPacketList* received,
                webrtc::UlpfecRecoveredPacketList*) override {
    for (const auto& packet : *received) {
      if (packet->length > webrtc::IP_PACKET_SIZE) abort();
    }
    received->clear();
    return 0;
  }
  void ResetState(webrtc::UlpfecRecoveredPacketList* recovered) override { recovered->clear(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // One receiver for the process: making the coder's tables per input
  // would leave little time for the inputs.
  static Sinks sinks;
  static webrtc::RsFecReceiverImpl rsfec(&sinks, false, std::make_unique<EchoCoder>());
  auto parser = webrtc::RtpHeaderParser::Create();
  const uint8_t fec_payload_type = data[0] & 0x7F;
  size_t at = 1;
  while (at + 2 <= size) {
    const size_t length = std::min<size_t>((data[at] << 8 | data[at + 1]) & 0x7FF, size - at - 2);
    const std::vector<uint8_t> packet(data + at + 2, data + at + 2 + length);
    at += 2 + length;
    webrtc::RtpHeaderInfo header;
    if (!parser->Parse(packet.data(), packet.size(), &header)) continue;
    rsfec.AddReceivedRedPacket(header, packet.data(), packet.size(), fec_payload_type);
    webrtc::UlpfecReceiverImpl ulpfec(header.ssrc, &sinks, std::make_unique<KeepingDecoder>());
    ulpfec.AddReceivedRedPacket(header, packet.data(), packet.size(), fec_payload_type);
    ulpfec.ProcessReceivedFec();
  }
  return 0;
}

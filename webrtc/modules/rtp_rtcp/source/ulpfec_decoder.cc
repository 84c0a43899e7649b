#include "webrtc/modules/rtp_rtcp/source/ulpfec_decoder.h"

#include <string.h>

#include <algorithm>

#include "webrtc/modules/rtp_rtcp/source/forward_error_correction.h"

namespace webrtc {
namespace {

// The XOR code in its ULPFEC form behind the receiver's packet records. The
// code keeps the media packets it knows in its own list; after each decode
// the receiver's list is made to mirror it, nodes of packets it already had
// reused with their `returned` marks.
class XorUlpfecDecoder : public UlpfecDecoder {
 public:
  explicit XorUlpfecDecoder(uint32_t ssrc) : fec_(ForwardErrorCorrection::CreateUlpfec(ssrc)) {}

  int DecodeFec(UlpfecReceivedPacketList* received, UlpfecRecoveredPacketList* recovered) override {
    ForwardErrorCorrection::ReceivedPacketList packets;
    for (const std::unique_ptr<UlpfecReceivedPacket>& in : *received) {
      auto packet = std::make_unique<ForwardErrorCorrection::ReceivedPacket>();
      packet->ssrc = in->ssrc;
      packet->seq_num = in->sequence_number;
      packet->is_fec = in->is_fec;
      packet->pkt = new ForwardErrorCorrection::Packet();
      packet->pkt->length = std::min(in->length, ForwardErrorCorrection::kMaxPacketLength);
      memcpy(packet->pkt->data, in->data, packet->pkt->length);
      packets.push_back(std::move(packet));
    }
    received->clear();
    const int result = fec_->DecodeFec(&packets, &fec_recovered_);
    Mirror(recovered);
    return result;
  }

  void ResetState(UlpfecRecoveredPacketList* recovered) override {
    fec_->ResetState(&fec_recovered_);
    recovered->clear();
  }

 private:
  void Mirror(UlpfecRecoveredPacketList* recovered) {
    UlpfecRecoveredPacketList old;
    old.swap(*recovered);
    for (const auto& known : fec_recovered_) {
      auto reused = std::find_if(old.begin(), old.end(), [&](const auto& packet) {
        return packet->sequence_number == known->seq_num;
      });
      std::unique_ptr<UlpfecRecoveredPacket> out;
      if (reused != old.end()) {
        out = std::move(*reused);
        old.erase(reused);
      } else {
        out = std::make_unique<UlpfecRecoveredPacket>();
        out->sequence_number = known->seq_num;
        out->length = std::min(known->pkt->length, sizeof(out->data));
        memcpy(out->data, known->pkt->data, out->length);
      }
      // A reused node keeps the mark the receiver gave it.
      out->returned = out->returned || known->returned;
      recovered->push_back(std::move(out));
    }
  }

  const std::unique_ptr<ForwardErrorCorrection> fec_;
  ForwardErrorCorrection::RecoveredPacketList fec_recovered_;
};

}  // namespace

std::unique_ptr<UlpfecDecoder> UlpfecDecoder::Create(uint32_t ssrc) {
  return std::make_unique<XorUlpfecDecoder>(ssrc);
}

}  // namespace webrtc

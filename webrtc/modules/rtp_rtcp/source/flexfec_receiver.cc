/*
 * Splits incoming RTP packets by SSRC into FEC and media, queues copies of them and passes on the
 * media packets the erasure decoder rebuilds. AddReceivedPacket fills received_packets_, and
 * ProcessReceivedPackets lets DecodeFec drain it, so a packet has to be added before a processing
 * step can use it. recovered_packets_ lives on between calls as the decoder's history of known
 * media, both received and rebuilt; its returned flag keeps a rebuilt packet from being handed on
 * twice.
 */
#include "webrtc/modules/rtp_rtcp/source/flexfec_receiver.h"

#include <string.h>

#include <vector>

#include "webrtc/rtc_base/logging.h"

namespace webrtc {

FlexfecReceiver::FlexfecReceiver(uint32_t ssrc, uint32_t protected_media_ssrc,
                                 RecoveredPacketReceiver* recovered_packet_receiver)
    : ssrc_(ssrc),
      protected_media_ssrc_(protected_media_ssrc),
      erasure_code_(ForwardErrorCorrection::CreateFlexfec(ssrc, protected_media_ssrc)),
      recovered_packet_receiver_(recovered_packet_receiver),
      clock_(Clock::GetRealTimeClock()) {}

FlexfecReceiver::~FlexfecReceiver() = default;

void FlexfecReceiver::OnRtpPacket(const rtp::Packet& packet) {
  if (AddReceivedPacket(packet)) ProcessReceivedPackets();
}

bool FlexfecReceiver::AddReceivedPacket(const rtp::Packet& packet) {
  // The decoder's buffers hold 1500 bytes; a longer packet is refused
  // before anything is copied.
  if (packet.Size() > ForwardErrorCorrection::kMaxPacketLength) {
    RTC_LOG(LS_WARNING) << "Received packet of " << packet.Size()
                        << " bytes is too long for FlexFEC, discarding.";
    return false;
  }
  std::unique_ptr<ForwardErrorCorrection::ReceivedPacket> received(
      new ForwardErrorCorrection::ReceivedPacket());
  received->seq_num = packet.SequenceNumber();
  received->ssrc = packet.Ssrc();
  if (received->ssrc == ssrc_) {
    if (packet.PayloadSize() < kMinFlexfecPayloadSize) {
      RTC_LOG(LS_WARNING) << "Truncated FlexFEC packet, discarding.";
      return false;
    }
    received->is_fec = true;
    ++counters_.num_fec_packets;
    received->pkt = new ForwardErrorCorrection::Packet();
    received->pkt->length = packet.PayloadSize();
    // The RTP header is left out, so the FEC header lies at the very start of data.
    memcpy(received->pkt->data, packet.Payload().data, packet.PayloadSize());
  } else if (received->ssrc == protected_media_ssrc_) {
    received->is_fec = false;
    received->pkt = new ForwardErrorCorrection::Packet();
    received->pkt->length = packet.Size();
    // Media keeps its RTP header, because the decoder XORs header fields as well as the payload.
    memcpy(received->pkt->data, packet.Data(), packet.Size());
  } else {
    return false;
  }
  received_packets_.push_back(std::move(received));
  ++counters_.num_packets;
  return true;
}

bool FlexfecReceiver::ProcessReceivedPackets() {
  if (!received_packets_.empty() &&
      erasure_code_->DecodeFec(&received_packets_, &recovered_packets_) != 0) {
    return false;
  }
  // Taken out of the list first and marked returned: the receiver may
  // come back with a packet, which changes the list under a walk.
  std::vector<rtc::scoped_refptr<ForwardErrorCorrection::Packet>> rebuilt;
  for (const std::unique_ptr<ForwardErrorCorrection::RecoveredPacket>& recovered :
       recovered_packets_) {
    if (recovered->returned) continue;
    recovered->returned = true;
    // The shared reference keeps the bytes alive even if a nested call drops the packet from
    // recovered_packets_.
    rebuilt.push_back(recovered->pkt);
  }
  for (const rtc::scoped_refptr<ForwardErrorCorrection::Packet>& packet : rebuilt) {
    ++counters_.num_recovered_packets;
    recovered_packet_receiver_->OnRecoveredPacket(packet->data, packet->length);
    const int64_t now_ms = clock_->TimeInMilliseconds();
    // Limits the log to one line per interval. The stored time starts at -1, so the first packet
    // is logged once the clock reads 10000 ms or more.
    if (now_ms - last_recovered_packet_ms_ > kPacketLogIntervalMs) {
      RTC_LOG(LS_VERBOSE) << "Recovered media packet with SSRC: "
                          << ForwardErrorCorrection::ParseSsrc(packet->data)
                          << " from FlexFEC stream with SSRC: " << ssrc_ << ".";
      last_recovered_packet_ms_ = now_ms;
    }
  }
  return true;
}

}  // namespace webrtc

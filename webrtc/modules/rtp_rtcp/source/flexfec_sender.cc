/*
 * Feeds media packets to an FEC generator and wraps the FEC packets it yields in RTP packets of a
 * separate stream. AddRtpPacketAndGenerateFec passes media in; GetFecPackets copies out what is
 * ready, numbers it from seq_num_, stamps it from the clock and then resets the generator.
 * SetFecParameters acts on that same generator. seq_num_ and timestamp_offset_ make up the state
 * that GetRtpState saves and the constructor can take back, so a later sender can continue the
 * stream.
 */
#include "webrtc/modules/rtp_rtcp/source/flexfec_sender.h"

#include <string.h>

#include "webrtc/modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {

// The only extensions a FlexFEC packet carries: those the bandwidth
// estimators read.
RtpHeaderExtensionMap BandwidthExtensions(const std::vector<RtpExtension>& extensions) {
  RtpHeaderExtensionMap map;
  for (const RtpExtension& extension : extensions) {
    if (extension.uri == RtpExtension::kTransportSequenceNumberUri ||
        extension.uri == RtpExtension::kAbsSendTimeUri ||
        extension.uri == RtpExtension::kTimestampOffsetUri) {
      map.RegisterByUri(extension.id, extension.uri);
    } else {
      RTC_LOG(LS_INFO) << "FlexfecSender only supports RTP header extensions for "
                       << "BWE, so the extension " << extension.ToString() << " will not be used.";
    }
  }
  return map;
}

}  // namespace

// Initialisation follows the declaration order in the class: random_ has to exist before the
// offset and sequence number are drawn, and the extension map before its size is taken. The | 1
// keeps the seed from being zero when the clock reads 0.
FlexfecSender::FlexfecSender(
    int payload_type, uint32_t ssrc, uint32_t protected_media_ssrc,
    const std::vector<RtpExtension>& rtp_header_extensions,
    const std::vector<std::pair<RTPExtensionType, size_t>>& extension_sizes,
    const RtpStateRecord* rtp_state, Clock* clock)
    : clock_(clock),
      random_(static_cast<uint64_t>(clock->TimeInMicroseconds()) | 1),
      payload_type_(payload_type),
      timestamp_offset_(rtp_state ? rtp_state->start_timestamp : random_.Rand(0xffffffffu)),
      ssrc_(ssrc),
      seq_num_(rtp_state ? rtp_state->sequence_number
                         : static_cast<uint16_t>(random_.Rand(1, 0x7fff))),
      ulpfec_generator_(ForwardErrorCorrection::CreateFlexfec(ssrc, protected_media_ssrc)),
      rtp_header_extension_map_(BandwidthExtensions(rtp_header_extensions)),
      header_extensions_size_(rtp_header_extension_map_.GetTotalLengthInBytes(extension_sizes)) {}

FlexfecSender::~FlexfecSender() = default;

void FlexfecSender::SetFecParameters(const FecProtectionParams& params) {
  ulpfec_generator_.SetFecParameters(params);
}

bool FlexfecSender::AddRtpPacketAndGenerateFec(const rtp::Packet& packet) {
  return ulpfec_generator_.AddRtpPacketAndGenerateFec(packet.Data(),
                                                      packet.PayloadSize(),
                                                      packet.HeadersSize()) == 0;
}

std::vector<std::unique_ptr<rtp::PacketToSend>> FlexfecSender::GetFecPackets() {
  std::vector<std::unique_ptr<rtp::PacketToSend>> fec_packets;
  fec_packets.reserve(ulpfec_generator_.NumAvailableFecPackets());
  for (const ForwardErrorCorrection::Packet* fec : ulpfec_generator_.generated_fec_packets()) {
    std::unique_ptr<rtp::PacketToSend> packet(
        new rtp::PacketToSend(&rtp_header_extension_map_, rtp::Packet::kDefaultCapacity));
    const int64_t now_ms = clock_->TimeInMilliseconds();
    packet->SetMarker(false);
    packet->SetPayloadType(static_cast<uint8_t>(payload_type_));
    packet->SetSequenceNumber(seq_num_++);
    // 90 ticks per millisecond: at 1000 ms the offset grows by 90000. The sum wraps modulo 2^32,
    // as RTP timestamps do.
    packet->SetTimestamp(timestamp_offset_ + static_cast<uint32_t>(90 * now_ms));
    packet->set_capture_time_ms(now_ms);
    packet->SetSsrc(ssrc_);
    // Filled by the RTP sender and the pacer.
    packet->ReserveExtension<AbsoluteSendTime>();
    // Extensions precede the payload in an RTP packet, so their room is set aside before
    // AllocatePayload places the payload.
    packet->ReserveExtension<TransmissionOffset>();
    packet->ReserveExtension<TransportSequenceNumber>();
    uint8_t* payload = packet->AllocatePayload(fec->length);
    if (payload == nullptr) continue;
    memcpy(payload, fec->data, fec->length);
    fec_packets.push_back(std::move(packet));
  }
  // The loop reads packets held by the generator, so the reset has to wait until their bytes are
  // copied.
  ulpfec_generator_.ResetState();

  const int64_t now_ms = clock_->TimeInMilliseconds();
  if (!fec_packets.empty() && now_ms - last_generated_packet_ms_ > kPacketLogIntervalMs) {
    RTC_LOG(LS_VERBOSE) << "Generated " << fec_packets.size()
                        << " FlexFEC packets with payload type: " << payload_type_
                        << " and SSRC: " << ssrc_ << ".";
    last_generated_packet_ms_ = now_ms;
  }
  return fec_packets;
}

size_t FlexfecSender::MaxPacketOverhead() const {
  return header_extensions_size_ + ulpfec_generator_.MaxPacketOverhead();
}

RtpStateRecord FlexfecSender::GetRtpState() const {
  RtpStateRecord state;
  // The next unused number is saved, so a sender built from this state does not repeat the last
  // one.
  state.sequence_number = seq_num_;
  state.start_timestamp = timestamp_offset_;
  return state;
}

}  // namespace webrtc

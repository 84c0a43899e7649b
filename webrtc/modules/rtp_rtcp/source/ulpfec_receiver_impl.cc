#include "webrtc/modules/rtp_rtcp/source/ulpfec_receiver_impl.h"

#include <string.h>

#include <vector>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {
namespace {

std::unique_ptr<UlpfecReceivedPacket> NewPacket(const RtpHeaderInfo& header, bool is_fec) {
  auto packet = std::make_unique<UlpfecReceivedPacket>();
  packet->ssrc = header.ssrc;
  packet->sequence_number = header.sequence_number;
  packet->is_fec = is_fec;
  return packet;
}

// The RTP header of the RED packet with the block's payload type (the
// marker kept), then `length` block bytes.
void FillMedia(UlpfecReceivedPacket* packet, const uint8_t* red, size_t header_length,
               uint8_t payload_type, const uint8_t* block, size_t length) {
  memcpy(packet->data, red, header_length);
  packet->data[1] = static_cast<uint8_t>((packet->data[1] & 0x80) | payload_type);
  memcpy(packet->data + header_length, block, length);
  packet->length = header_length + length;
}

}  // namespace

std::unique_ptr<UlpfecReceiverImpl> UlpfecReceiverImpl::Create(uint32_t ssrc,
                                                              RecoveredPacketReceiver* callback) {
  return std::make_unique<UlpfecReceiverImpl>(ssrc, callback, UlpfecDecoder::Create(ssrc));
}

UlpfecReceiverImpl::UlpfecReceiverImpl(uint32_t ssrc, RecoveredPacketReceiver* callback,
                                       std::unique_ptr<UlpfecDecoder> decoder)
    : ssrc_(ssrc), recovered_packet_callback_(callback), fec_(std::move(decoder)) {}

UlpfecReceiverImpl::~UlpfecReceiverImpl() {
  rtc::CritScope lock(&crit_sect_);
  received_packets_.clear();
  fec_->ResetState(&recovered_packets_);
  recovered_packets_.clear();
}

FecPacketCounter UlpfecReceiverImpl::GetPacketCounter() const {
  rtc::CritScope lock(&crit_sect_);
  return packet_counter_;
}

int32_t UlpfecReceiverImpl::AddReceivedRedPacket(const RtpHeaderInfo& header,
                                                 const uint8_t* incoming_rtp_packet,
                                                 size_t packet_length,
                                                 uint8_t ulpfec_payload_type) {
  if (header.ssrc != ssrc_) {
    RTC_LOG(LS_WARNING) << "Received RED packet with different SSRC than expected; dropping.";
    return -1;
  }
  if (packet_length > IP_PACKET_SIZE) {
    RTC_LOG(LS_WARNING) << "Received RED packet with length exceeds maximum IP packet size; "
                           "dropping.";
    return -1;
  }
  const size_t header_length = header.header_length;
  rtc::CritScope lock(&crit_sect_);
  if (header_length >= packet_length) {
    RTC_LOG(LS_WARNING) << "Corrupt/truncated FEC packet.";
    return -1;
  }
  const size_t payload_length = packet_length - header_length;
  const uint8_t* red = incoming_rtp_packet + header_length;
  const uint8_t payload_type = red[0] & 0x7F;
  const bool is_fec = payload_type == ulpfec_payload_type;

  size_t red_header_length = kRedHeaderLength;
  size_t block_length = 0;
  if (red[0] & 0x80) {
    if (payload_length <= kRedBlockHeaderLength) {
      RTC_LOG(LS_WARNING) << "Corrupt/truncated FEC packet.";
      return -1;
    }
    const uint16_t timestamp_offset = static_cast<uint16_t>((red[1] << 6) | (red[2] >> 2));
    if (timestamp_offset != 0) {
      RTC_LOG(LS_WARNING) << "Corrupt payload found.";
      return -1;
    }
    if (red[4] & 0x80) {
      RTC_LOG(LS_WARNING) << "More than 2 blocks in packet not supported.";
      return -1;
    }
    block_length = static_cast<size_t>((red[2] & 0x03) << 8) | red[3];
    red_header_length = kRedBlockHeaderLength + kRedHeaderLength;
    if (block_length > payload_length - red_header_length) {
      RTC_LOG(LS_WARNING) << "Block length longer than packet.";
      return -1;
    }
  }
  ++packet_counter_.num_packets;
  if (packet_counter_.first_packet_time_ms == -1)
    packet_counter_.first_packet_time_ms = rtc::TimeMillis();

  const uint8_t* block = red + red_header_length;
  const size_t rest_length = payload_length - red_header_length;
  std::unique_ptr<UlpfecReceivedPacket> second;
  std::unique_ptr<UlpfecReceivedPacket> first;
  if (block_length > 0) {
    first = NewPacket(header, false);
    FillMedia(first.get(), incoming_rtp_packet, header_length, payload_type, block,
              block_length);
    second = NewPacket(header, true);
    second->length = rest_length - block_length;
    memcpy(second->data, block + block_length, second->length);
    ++packet_counter_.num_fec_packets;
  } else if (is_fec) {
    // The FEC body carries no RTP header: its SSRC is the RED packet's.
    first = NewPacket(header, true);
    first->length = rest_length;
    memcpy(first->data, block, rest_length);
    ++packet_counter_.num_fec_packets;
  } else {
    first = NewPacket(header, false);
    FillMedia(first.get(), incoming_rtp_packet, header_length, payload_type, block, rest_length);
  }
  if (first->length == 0) return 0;
  received_packets_.push_back(std::move(first));
  if (second && second->length > 0) received_packets_.push_back(std::move(second));
  return 0;
}

int32_t UlpfecReceiverImpl::ProcessReceivedFec() {
  std::vector<uint8_t> packet;
  crit_sect_.Enter();
  if (!received_packets_.empty()) {
    const UlpfecReceivedPacket& front = *received_packets_.front();
    if (!front.is_fec) {
      packet.assign(front.data, front.data + front.length);
      crit_sect_.Leave();
      recovered_packet_callback_->OnRecoveredPacket(packet.data(), packet.size());
      crit_sect_.Enter();
    }
    if (fec_->DecodeFec(&received_packets_, &recovered_packets_) != 0) {
      crit_sect_.Leave();
      return -1;
    }
  }
  for (const std::unique_ptr<UlpfecRecoveredPacket>& recovered : recovered_packets_) {
    if (recovered->returned) continue;
    ++packet_counter_.num_recovered_packets;
    recovered->returned = true;
    packet.assign(recovered->data, recovered->data + recovered->length);
    crit_sect_.Leave();
    recovered_packet_callback_->OnRecoveredPacket(packet.data(), packet.size());
    crit_sect_.Enter();
  }
  crit_sect_.Leave();
  return 0;
}

}  // namespace webrtc

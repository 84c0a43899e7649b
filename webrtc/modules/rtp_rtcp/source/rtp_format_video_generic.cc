/*
 * Splits a frame into packets that each start with one flag byte, and reads that byte back on
 * receipt. SetPayloadData plans the shares and NextPacket then writes one per call, moving through
 * the caller's buffer until none is left.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_format_video_generic.h"

#include <string.h>

#include "webrtc/modules/rtp_rtcp/source/rtp_packet.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

RtpPacketizerGeneric::RtpPacketizerGeneric(ReceivedFrameType frame_type, size_t max_payload_len,
                                           size_t last_packet_reduction_len)
    : max_payload_len_(max_payload_len > kGenericHeaderLength ? max_payload_len - kGenericHeaderLength : 0),
      last_packet_reduction_len_(last_packet_reduction_len),
      frame_type_(frame_type) {}

size_t RtpPacketizerGeneric::SetPayloadData(const uint8_t* payload, size_t payload_size,
                                            const RTPFragmentationHeader* /*fragmentation*/) {
  // The frame is not copied, so the buffer must stay valid until the last NextPacket.
  payload_data_ = payload;
  payload_size_ = payload_size;
  splitter_.emplace(payload_size, max_payload_len_, 0, last_packet_reduction_len_, 1);
  generic_header_ = kGenericFirstPacketBit;
  if (frame_type_ == ReceivedFrameType::kVideoFrameKey) generic_header_ |= kGenericKeyFrameBit;
  return splitter_->num_packets();
}

bool RtpPacketizerGeneric::NextPacket(rtp::Packet* packet) {
  if (!splitter_) return false;
  const size_t size = splitter_->NextPacketSize();
  if (size == 0) return false;
  uint8_t* out = packet->AllocatePayload(kGenericHeaderLength + size);
  if (out == nullptr) return false;
  out[0] = generic_header_;
  memcpy(out + kGenericHeaderLength, payload_data_, size);
  payload_data_ += size;
  payload_size_ -= size;
  // Cleared after the first packet is written: a key frame's header goes from 0x03 to 0x01.
  generic_header_ &= ~kGenericFirstPacketBit;
  packet->SetMarker(payload_size_ == 0);
  return true;
}

// A payload of just the header byte is accepted with length 0. The result points into `payload`
// and owns nothing.
bool RtpDepacketizerGeneric::Parse(ParsedPayload* parsed_payload, const uint8_t* payload,
                                   size_t payload_length) {
  if (payload_length == 0) {
    RTC_LOG(LS_ERROR) << "Empty payload.";
    return false;
  }
  const uint8_t header = payload[0];
  parsed_payload->frame_type = (header & kGenericKeyFrameBit) ? ReceivedFrameType::kVideoFrameKey
                                                             : ReceivedFrameType::kVideoFrameDelta;
  parsed_payload->video.is_first_packet_in_frame = (header & kGenericFirstPacketBit) != 0;
  parsed_payload->video.codec = kRtpVideoGeneric;
  parsed_payload->video.width = 0;
  parsed_payload->video.height = 0;
  parsed_payload->payload = payload + kGenericHeaderLength;
  parsed_payload->payload_length = payload_length - kGenericHeaderLength;
  return true;
}

}  // namespace webrtc

/*
 * Writes and reads the VP8 payload descriptor that precedes each share of a frame. SetPayloadData
 * takes the descriptor's length off the maximum and plans the shares; NextPacket then writes
 * descriptor and share, with the same optional fields in each packet of the frame. Parse walks the
 * descriptor in the same field order, checks the length before each read, and takes the size of a
 * key frame from the VP8 data behind it.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_format_vp8.h"

#include <string.h>

#include "webrtc/modules/rtp_rtcp/source/rtp_packet.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

constexpr size_t kVp8RequiredDescriptorLength = 1;
constexpr uint8_t kVp8XBit = 0x80;
constexpr uint8_t kVp8NBit = 0x20;
constexpr uint8_t kVp8SBit = 0x10;
constexpr uint8_t kVp8PartIdMask = 0x0F;
constexpr int kVp8MaxPartitionId = 8;
constexpr uint8_t kVp8IBit = 0x80;
constexpr uint8_t kVp8LBit = 0x40;
constexpr uint8_t kVp8TBit = 0x20;
constexpr uint8_t kVp8KBit = 0x10;
constexpr uint8_t kVp8MBit = 0x80;
constexpr uint8_t kVp8YBit = 0x20;
// A VP8 key frame starts with a 3-byte tag, a 3-byte start code, and 2 bytes each for width and
// height.
constexpr size_t kVp8KeyFrameHeaderLength = 10;

bool HasPictureId(const RTPVideoHeaderVP8& hdr) { return hdr.pictureId != kNoPictureId; }
bool HasTl0PicIdx(const RTPVideoHeaderVP8& hdr) { return hdr.tl0PicIdx != kNoTl0PicIdx; }
bool HasTid(const RTPVideoHeaderVP8& hdr) { return hdr.temporalIdx != kNoTemporalIdx; }
bool HasKeyIdx(const RTPVideoHeaderVP8& hdr) { return hdr.keyIdx != -1; }

}  // namespace

RtpPacketizerVp8::RtpPacketizerVp8(const RTPVideoHeaderVP8& hdr_info, size_t max_payload_len,
                                   size_t last_packet_reduction_len)
    : hdr_info_(hdr_info),
      max_payload_len_(max_payload_len),
      last_packet_reduction_len_(last_packet_reduction_len) {}

// Must count exactly what WriteDescriptor writes, since the payload is allocated from this length.
// Picture id 300, a tl0PicIdx and a temporal index give 2 + 1 + 1, plus the flags byte: 5.
size_t RtpPacketizerVp8::ExtensionLength() const {
  size_t length = 0;
  if (HasPictureId(hdr_info_)) length += (hdr_info_.pictureId & 0x7FFF) < 128 ? 1 : 2;
  if (HasTl0PicIdx(hdr_info_)) ++length;
  // The temporal index and the key index share one byte, so having both still adds one.
  if (HasTid(hdr_info_) || HasKeyIdx(hdr_info_)) ++length;
  if (length > 0) ++length;  // The I/L/T/K byte.
  return length;
}

size_t RtpPacketizerVp8::SetPayloadData(const uint8_t* payload, size_t payload_size,
                                        const RTPFragmentationHeader* /*fragmentation*/) {
  payload_ = payload;
  payload_left_ = payload_size;
  const size_t descriptor_length = kVp8RequiredDescriptorLength + ExtensionLength();
  // The last packet needs the descriptor, one frame byte and the reduction. Passing this check
  // also keeps the subtraction below from wrapping.
  if (max_payload_len_ < descriptor_length + 1 + last_packet_reduction_len_) return 0;
  splitter_.emplace(payload_size, max_payload_len_ - descriptor_length, 0, last_packet_reduction_len_, 1);
  return splitter_->num_packets();
}

// Writes the descriptor into `out`, which must have room for 1 + ExtensionLength() bytes. The
// partition id bits stay 0 in each packet, and the S bit is set for the first one.
size_t RtpPacketizerVp8::WriteDescriptor(bool first_packet, uint8_t* out) const {
  const size_t extension_length = ExtensionLength();
  out[0] = (extension_length > 0 ? kVp8XBit : 0) | (hdr_info_.nonReference ? kVp8NBit : 0) |
           (first_packet ? kVp8SBit : 0);
  if (extension_length == 0) return kVp8RequiredDescriptorLength;
  uint8_t& flags = out[1];
  // The fields below OR their bits in, so the byte has to start from zero.
  flags = 0;
  size_t at = 2;
  if (HasPictureId(hdr_info_)) {
    flags |= kVp8IBit;
    const uint16_t picture_id = static_cast<uint16_t>(hdr_info_.pictureId) & 0x7FFF;
    if (picture_id < 128) {
      out[at++] = static_cast<uint8_t>(picture_id);
    } else {
      // Ids from 128 take two bytes with the M bit on the first: 300 is 0x012C and becomes 81 2C.
      out[at++] = kVp8MBit | static_cast<uint8_t>(picture_id >> 8);
      out[at++] = static_cast<uint8_t>(picture_id);
    }
  }
  if (HasTl0PicIdx(hdr_info_)) {
    flags |= kVp8LBit;
    out[at++] = static_cast<uint8_t>(hdr_info_.tl0PicIdx);
  }
  if (HasTid(hdr_info_) || HasKeyIdx(hdr_info_)) {
    uint8_t tk = 0;
    if (HasTid(hdr_info_)) {
      flags |= kVp8TBit;
      // The temporal index takes the top two bits, layer sync the next and the key index the low
      // five: 2, set and 5 give 0xA5.
      tk |= static_cast<uint8_t>((hdr_info_.temporalIdx & 0x3) << 6) | (hdr_info_.layerSync ? kVp8YBit : 0);
    }
    if (HasKeyIdx(hdr_info_)) {
      flags |= kVp8KBit;
      tk |= static_cast<uint8_t>(hdr_info_.keyIdx & 0x1F);
    }
    out[at++] = tk;
  }
  return at;
}

bool RtpPacketizerVp8::NextPacket(rtp::Packet* packet) {
  if (!splitter_) return false;
  const size_t size = splitter_->NextPacketSize();
  if (size == 0) return false;
  // Compared before payload_left_ is reduced. The last packet has less room and gets the marker.
  const bool last = size == payload_left_;
  const size_t room = max_payload_len_ - (last ? last_packet_reduction_len_ : 0);
  const size_t descriptor_length = kVp8RequiredDescriptorLength + ExtensionLength();
  if (descriptor_length + size > room) return false;
  uint8_t* out = packet->AllocatePayload(descriptor_length + size);
  if (out == nullptr) return false;
  WriteDescriptor(first_packet_, out);
  memcpy(out + descriptor_length, payload_, size);
  payload_ += size;
  payload_left_ -= size;
  first_packet_ = false;
  packet->SetMarker(last);
  return true;
}

ProtectionType RtpPacketizerVp8::GetProtectionType() {
  return LayeredProtectionType(hdr_info_.temporalIdx);
}

StorageType RtpPacketizerVp8::GetStorageType(uint32_t retransmission_settings) {
  return LayeredStorageType(hdr_info_.temporalIdx, retransmission_settings);
}

bool RtpDepacketizerVp8::Parse(ParsedPayload* parsed_payload, const uint8_t* payload,
                               size_t payload_length) {
  if (payload_length == 0) {
    RTC_LOG(LS_ERROR) << "Empty payload.";
    return false;
  }
  RTPVideoHeader& video = parsed_payload->video;
  RTPVideoHeaderVP8& vp8 = video.vp8;
  // Resets the fields, so those absent from this descriptor hold their defaults and not values
  // from an earlier packet.
  vp8 = RTPVideoHeaderVP8();
  const uint8_t first = payload[0];
  vp8.nonReference = (first & kVp8NBit) != 0;
  vp8.beginningOfPartition = (first & kVp8SBit) != 0;
  vp8.partitionId = first & kVp8PartIdMask;
  // The S bit alone is not enough: it also marks the start of later partitions, whose id is not 0.
  video.is_first_packet_in_frame = vp8.beginningOfPartition && vp8.partitionId == 0;
  video.simulcastIdx = 0;
  video.codec = kRtpVideoVp8;
  // The result is already partly filled here, so a caller must not use it after false.
  if (vp8.partitionId > kVp8MaxPartitionId) return false;

  size_t at = kVp8RequiredDescriptorLength;
  if (payload_length <= at) {
    RTC_LOG(LS_ERROR) << "Error parsing VP8 payload descriptor!";
    return false;
  }
  if (first & kVp8XBit) {
    const uint8_t flags = payload[at++];
    if (flags & kVp8IBit) {
      if (at >= payload_length) return false;
      if (payload[at] & kVp8MBit) {
        // The long form needs two bytes from `at`; the check above covered just one.
        if (at + 2 > payload_length) return false;
        vp8.pictureId = static_cast<int16_t>(((payload[at] & 0x7F) << 8) | payload[at + 1]);
        at += 2;
      } else {
        vp8.pictureId = payload[at++] & 0x7F;
      }
    }
    if (flags & kVp8LBit) {
      if (at >= payload_length) return false;
      vp8.tl0PicIdx = payload[at++];
    }
    // The byte is present when either flag is set, but a field is taken from it only if its own
    // flag is set.
    if (flags & (kVp8TBit | kVp8KBit)) {
      if (at >= payload_length) return false;
      const uint8_t tk = payload[at++];
      if (flags & kVp8TBit) {
        vp8.temporalIdx = tk >> 6;
        vp8.layerSync = (tk & kVp8YBit) != 0;
      }
      if (flags & kVp8KBit) vp8.keyIdx = tk & 0x1F;
    }
    // At least one byte must follow the descriptor, because data[0] is read below.
    if (at >= payload_length) {
      RTC_LOG(LS_ERROR) << "Error parsing VP8 payload descriptor!";
      return false;
    }
  }

  const uint8_t* data = payload + at;
  const size_t data_length = payload_length - at;
  parsed_payload->frame_type = ReceivedFrameType::kVideoFrameDelta;
  // In VP8 a clear lowest bit marks a key frame. It is meaningful only at the start of the frame,
  // as later packets begin in the middle of the data.
  if (video.is_first_packet_in_frame && (data[0] & 0x01) == 0) {
    parsed_payload->frame_type = ReceivedFrameType::kVideoFrameKey;
    if (data_length < kVp8KeyFrameHeaderLength) return false;
    // Little-endian, with 14 bits of size below two bits of scaling: bytes 00 45 give 0x4500,
    // masked to 0x0500 = 1280.
    video.width = static_cast<uint16_t>(((data[7] << 8) | data[6]) & 0x3FFF);
    video.height = static_cast<uint16_t>(((data[9] << 8) | data[8]) & 0x3FFF);
  }
  parsed_payload->payload = data;
  parsed_payload->payload_length = data_length;
  return true;
}

}  // namespace webrtc

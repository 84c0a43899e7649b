#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "webrtc/modules/rtp_rtcp/source/rtp_received_header.h"
#include "webrtc/modules/video_coding/rtp_video_header.h"

namespace webrtc {

class RTPFragmentationHeader;
namespace rtp {
class Packet;
}

enum ProtectionType { kUnprotectedPacket = 0, kProtectedPacket = 1 };
enum StorageType { kDontRetransmit = 0, kAllowRetransmission = 1 };

// Retransmission settings bits given to GetStorageType.
constexpr int kRetransmitBaseLayer = 0x2;
constexpr int kRetransmitHigherLayers = 0x4;

// The answers of the layered codecs (VP8, VP9) for a frame of temporal layer
// `temporal_idx` (kNoTemporalIdx: not layered): only the base layer is
// protected, and each layer is stored only when the settings ask for it.
ProtectionType LayeredProtectionType(uint8_t temporal_idx);
StorageType LayeredStorageType(uint8_t temporal_idx, uint32_t retransmission_settings);

// Cuts one encoded video frame into RTP payloads of bounded size.
class RtpPacketizer {
 public:
  // The packetizer of `type`, or null for a type without one. The codec
  // header is needed (checked) for VP8, VP9 and H.264. The last packet of the
  // frame leaves `last_packet_reduction_len` bytes free for extensions.
  static std::unique_ptr<RtpPacketizer> Create(RtpVideoCodecTypes type, size_t max_payload_len,
                                               size_t last_packet_reduction_len,
                                               const RTPVideoHeader* rtp_type_header,
                                               ReceivedFrameType frame_type);

  virtual ~RtpPacketizer() = default;
  // Plans the frame (the data must outlive the packetizer); the number of
  // packets it will give. Once per packetizer.
  virtual size_t SetPayloadData(const uint8_t* payload, size_t payload_size,
                                const RTPFragmentationHeader* fragmentation) = 0;
  // Writes the next payload into `packet`, with the marker on the frame's
  // last; false when none is left.
  virtual bool NextPacket(rtp::Packet* packet) = 0;
  virtual ProtectionType GetProtectionType() = 0;
  virtual StorageType GetStorageType(uint32_t retransmission_settings) = 0;
  virtual std::string ToString() = 0;
};

// Reads one received video RTP payload back.
class RtpDepacketizer {
 public:
  struct ParsedPayload {
    // Into the packet or into the depacketizer's own buffer, valid until its
    // next Parse.
    const uint8_t* payload = nullptr;
    size_t payload_length = 0;
    ReceivedFrameType frame_type = ReceivedFrameType::kVideoFrameDelta;
    RTPVideoHeader video;
  };

  // The depacketizer of `type`; null for a type without one. A new object
  // each call.
  static std::unique_ptr<RtpDepacketizer> Create(RtpVideoCodecTypes type);

  virtual ~RtpDepacketizer() = default;
  // False, with a line, for a payload the codec cannot read.
  virtual bool Parse(ParsedPayload* parsed_payload, const uint8_t* payload, size_t payload_length) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_H_

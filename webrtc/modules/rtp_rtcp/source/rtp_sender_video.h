#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_SENDER_VIDEO_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_SENDER_VIDEO_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <optional>
#include <string>

#include "webrtc/modules/rtp_rtcp/include/fec_protection_params.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_extension_type.h"
#include "webrtc/modules/rtp_rtcp/source/network_parameters.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_payload.h"

namespace webrtc {

class Clock;
class RTPFragmentationHeader;
class RTPSender;
struct RTPVideoHeader;

// The codec type a video payload name stands for ("VP8", "VP9", "H264";
// anything else is generic).
RtpVideoCodecTypes VideoCodecTypeOfPayloadName(const std::string& name);

// Turns one encoded video frame into RTP packets for its RTP sender (plain,
// RED with ULPFEC, FlexFEC, or RED with RS-FEC), through the sender's
// AllocatePacket, AssignSequenceNumber and SendToNetwork. Made by the RTP
// sender of a video stream from its factory; configured through the module.
class RTPSenderVideo {
 public:
  virtual ~RTPSenderVideo() = default;

  // Frame types: 3 key, 4 delta. False for a frame not sent.
  virtual bool SendVideo(RtpVideoCodecTypes video_type, int frame_type, int8_t payload_type,
                         uint32_t rtp_timestamp, int64_t capture_time_ms, const uint8_t* payload, size_t size,
                         const RTPFragmentationHeader* fragmentation, const RTPVideoHeader* video_header) = 0;
  virtual void SetVideoCodecType(RtpVideoCodecTypes type) = 0;
  virtual RtpVideoCodecTypes VideoCodecType() const = 0;

  virtual void SetUlpfecConfig(int red_payload_type, int ulpfec_payload_type) = 0;
  virtual void SetRsfecConfig(int red_payload_type, int rsfec_payload_type) = 0;
  virtual void SetFecParameters(const FecProtectionParams& delta_params, const FecProtectionParams& key_params) = 0;
  // 0, or -1 when its own extension map refuses.
  virtual int32_t RegisterRtpHeaderExtension(RTPExtensionType type, uint8_t id) = 0;
  virtual int32_t DeregisterRtpHeaderExtension(RTPExtensionType type) = 0;

  virtual std::optional<uint32_t> FlexfecSsrc() const = 0;
  // bps over the last second, 0 while unknown.
  virtual uint32_t VideoBitrateSent() const = 0;
  virtual uint32_t FecOverheadRate() const = 0;
  // Bit mask: 1 FEC packets, 2 base layer, 4 higher layers; 0xFF all.
  virtual int SelectiveRetransmissions() const = 0;
  virtual void SetSelectiveRetransmissions(int settings) = 0;
  // The send-side controller's view, with every packet that got a
  // transport-wide number (pacer thread).
  virtual void OnChangedNetworkParameters(const NetworkParameters& parameters) = 0;
};

// Makes the video sender of one RTP sender; `sender` and `clock` outlive it.
class RTPSenderVideoFactory {
 public:
  virtual std::unique_ptr<RTPSenderVideo> Create(RTPSender* sender, Clock* clock) = 0;

 protected:
  virtual ~RTPSenderVideoFactory() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_SENDER_VIDEO_H_

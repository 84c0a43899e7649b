#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_VIDEO_PAYLOAD_MODULE_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_VIDEO_PAYLOAD_MODULE_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

class RTPFragmentationHeader;
class VideoBitrateAllocation;
struct RTPVideoHeader;

// What the payload router of a video send stream needs of the RTP/RTCP
// module of one simulcast stream: switching sending on and off, sending an
// encoded frame, and taking the stream's layer bitrates.
class VideoPayloadModule {
 public:
  virtual int32_t SetSendingStatus(bool sending) = 0;
  virtual void SetSendingMediaStatus(bool sending) = 0;
  // `fragmentation` and `video_header` may be null; the frame id of the
  // sent frame goes to `transport_frame_id_out`.
  virtual bool SendOutgoingData(int frame_type, int8_t payload_type, uint32_t timestamp,
                                int64_t capture_time_ms, const uint8_t* payload, size_t size,
                                const RTPFragmentationHeader* fragmentation,
                                const RTPVideoHeader* video_header,
                                uint32_t* transport_frame_id_out) = 0;
  virtual void SetVideoBitrateAllocation(const VideoBitrateAllocation& allocation) = 0;

 protected:
  virtual ~VideoPayloadModule() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_VIDEO_PAYLOAD_MODULE_H_

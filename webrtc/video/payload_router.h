#ifndef WEBRTC_VIDEO_PAYLOAD_ROUTER_H_
#define WEBRTC_VIDEO_PAYLOAD_ROUTER_H_

#include <stdint.h>

#include <vector>

#include "webrtc/modules/video_coding/include/video_encoder.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

class VideoBitrateAllocation;
class VideoPayloadModule;

// Hands each encoded frame of a send stream, with the RTP video header made
// from it, to the RTP/RTCP module of its simulcast stream, and splits the
// encoder's layer bitrates over the modules. Frames come on the encoder's
// thread, activation and bitrates on the stream's worker queue.
class PayloadRouter : public EncodeCompleteCallback {
 public:
  // The modules are not owned, one per media SSRC in stream order.
  PayloadRouter(const std::vector<VideoPayloadModule*>& modules, int payload_type);
  ~PayloadRouter() override = default;
  PayloadRouter(const PayloadRouter&) = delete;
  PayloadRouter& operator=(const PayloadRouter&) = delete;

  // A change switches every module's sending, then its media sending.
  void SetActive(bool active);
  // Active with at least one module.
  bool IsActive();

  Result Encoded(const EncodedVideoImage& image, const CodecSpecificFrameInfo* codec_specific_info,
                 const RTPFragmentationHeader* fragmentation) override;
  void OnBitrateAllocationUpdated(const VideoBitrateAllocation& allocation);

 private:
  rtc::CriticalSection crit_;
  bool active_ RTC_GUARDED_BY(crit_) = false;
  const std::vector<VideoPayloadModule*> modules_;
  const int8_t payload_type_;
};

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_PAYLOAD_ROUTER_H_

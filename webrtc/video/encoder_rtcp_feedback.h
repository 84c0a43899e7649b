#ifndef WEBRTC_VIDEO_ENCODER_RTCP_FEEDBACK_H_
#define WEBRTC_VIDEO_ENCODER_RTCP_FEEDBACK_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/rtp_rtcp/include/rtcp_feedback_observers.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

class Clock;

// Turns the key-frame requests and reference-picture indications that the
// RTCP receivers of a send stream report into calls on its encoder, for the
// simulcast stream of the reporting SSRC. Key-frame requests of one stream
// closer together than the minimum interval are dropped; reference-picture
// indications pass unthrottled (the encoder bounds the key frames a
// recovery request may cost).
class EncoderRtcpFeedback : public RtcpIntraFrameObserver {
 public:
  // What the feedback drives: the stream's encoder controller.
  class Encoder {
   public:
    virtual void OnReceivedIntraFrameRequest(size_t stream_index) = 0;
    virtual void OnReceivedRPSI(size_t stream_index, uint64_t picture_id) = 0;

   protected:
    virtual ~Encoder() = default;
  };

  // `ssrcs`: the media SSRCs, in stream-index order. Neither `clock` nor
  // `encoder` is owned.
  EncoderRtcpFeedback(Clock* clock, const std::vector<uint32_t>& ssrcs, Encoder* encoder);
  ~EncoderRtcpFeedback() override = default;
  EncoderRtcpFeedback(const EncoderRtcpFeedback&) = delete;
  EncoderRtcpFeedback& operator=(const EncoderRtcpFeedback&) = delete;

  // From the threads that process incoming RTCP.
  void OnReceivedIntraFrameRequest(uint32_t ssrc) override;
  void OnReceivedSLI(uint32_t ssrc, uint8_t picture_id) override;
  void OnReceivedRPSI(uint32_t ssrc, uint64_t picture_id) override;

 private:
  // 0 for an SSRC that is not one of the stream's.
  size_t StreamIndex(uint32_t ssrc) const;
  // Whether a request at `now_ms` passes the interval since `last_ms`; when
  // it does, `last_ms` becomes `now_ms`.
  static bool PassesThrottle(int64_t now_ms, int64_t* last_ms);

  Clock* const clock_;
  const std::vector<uint32_t> ssrcs_;
  Encoder* const encoder_;
  rtc::CriticalSection crit_;
  std::vector<int64_t> time_last_intra_request_ms_ RTC_GUARDED_BY(crit_);
};

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_ENCODER_RTCP_FEEDBACK_H_

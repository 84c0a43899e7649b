/*
 * Maps the SSRC of a feedback message to a stream index and calls the encoder with it. Key-frame
 * requests first pass a time check kept per stream, while picture indications go straight through.
 */
#include "webrtc/video/encoder_rtcp_feedback.h"

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

constexpr int64_t kMinKeyFrameRequestIntervalMs = 300;
constexpr int64_t kMinKeyFrameRequestIntervalIOpMs = 10;

}  // namespace

EncoderRtcpFeedback::EncoderRtcpFeedback(Clock* clock, const std::vector<uint32_t>& ssrcs,
                                         Encoder* encoder)
    : clock_(clock),
      ssrcs_(ssrcs),
      encoder_(encoder),
      time_last_intra_request_ms_(ssrcs.size(), -1) {}

// Also returns 0 when there are no SSRCs, where index 0 does not exist, so callers check for an
// empty list first.
size_t EncoderRtcpFeedback::StreamIndex(uint32_t ssrc) const {
  for (size_t i = 0; i < ssrcs_.size(); ++i) {
    if (ssrcs_[i] == ssrc) return i;
  }
  return 0;
}

// A dropped request leaves the last time alone. With 300 ms, requests at 0, 200 and 400 ms pass,
// drop and pass. -1 means that none has passed yet.
bool EncoderRtcpFeedback::PassesThrottle(int64_t now_ms, int64_t* last_ms) {
  const int64_t min_interval_ms = KivGlobalConfig::i_op_enable_.load()
                                      ? kMinKeyFrameRequestIntervalIOpMs
                                      : kMinKeyFrameRequestIntervalMs;
  if (*last_ms != -1 && now_ms < *last_ms + min_interval_ms) return false;
  *last_ms = now_ms;
  return true;
}

void EncoderRtcpFeedback::OnReceivedIntraFrameRequest(uint32_t ssrc) {
  if (ssrcs_.empty()) return;
  const size_t index = StreamIndex(ssrc);
  const int64_t now_ms = clock_->TimeInMilliseconds();
  {
    rtc::CritScope lock(&crit_);
    int64_t& last_ms = time_last_intra_request_ms_[index];
    if (last_ms == -1) {
      RTC_LOG(LS_INFO) << "first_key_request_recv_time " << now_ms << "  stream_ssrc " << ssrc;
    }
    if (!PassesThrottle(now_ms, &last_ms)) return;
  }
  // Called after the lock is released, so the encoder never runs under it.
  encoder_->OnReceivedIntraFrameRequest(index);
}

void EncoderRtcpFeedback::OnReceivedSLI(uint32_t /*ssrc*/, uint8_t /*picture_id*/) {}

void EncoderRtcpFeedback::OnReceivedRPSI(uint32_t ssrc, uint64_t picture_id) {
  if (ssrcs_.empty()) return;
  encoder_->OnReceivedRPSI(StreamIndex(ssrc), picture_id);
}

}  // namespace webrtc

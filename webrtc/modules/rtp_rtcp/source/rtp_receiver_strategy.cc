/*
 * Keeps the strategy's last media-specific payload under its own lock, copying it in and out by
 * value.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_strategy.h"

namespace webrtc {

PayloadUnion RTPReceiverStrategy::last_payload() const {
  rtc::CritScope lock(&crit_sect_);
  return last_payload_;
}

void RTPReceiverStrategy::SetLastMediaSpecificPayload(const PayloadUnion& payload) {
  rtc::CritScope lock(&crit_sect_);
  last_payload_ = payload;
}

}  // namespace webrtc

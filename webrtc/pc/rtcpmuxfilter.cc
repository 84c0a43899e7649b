/*
 * Settles RTCP multiplexing from an offer and its answer: the offer's flag is stored, and the
 * answer is judged against it. Each setter handles the active state first, then checks state and
 * side, and writes members only once everything has passed. A repeated offer must come from the
 * side that made the pending one, an answer from the other side.
 */
#include "webrtc/pc/rtcpmuxfilter.h"

#include "webrtc/rtc_base/logging.h"

namespace cricket {

bool RtcpMuxFilter::IsActive() const {
  return state_ == ST_SENTPRANSWER || state_ == ST_RECEIVEDPRANSWER ||
         state_ == ST_ACTIVE;
}

bool RtcpMuxFilter::SetOffer(bool offer_enable, ContentSource source) {
  if (state_ == ST_ACTIVE)
    return offer_enable;
  if (!ExpectOffer(source)) {
    RTC_LOG(LS_ERROR) << "Invalid state for change of RTCP mux offer";
    return false;
  }
  // Overwrites the flag of a pending offer, so after true and then false an answer with mux is
  // refused.
  offer_enable_ = offer_enable;
  state_ = source == CS_LOCAL ? ST_SENTOFFER : ST_RECEIVEDOFFER;
  return true;
}

bool RtcpMuxFilter::SetProvisionalAnswer(bool answer_enable,
                                         ContentSource source) {
  if (state_ == ST_ACTIVE)
    return answer_enable;
  if (!ExpectAnswer(source)) {
    RTC_LOG(LS_ERROR) << "Invalid state for RTCP mux provisional answer";
    return false;
  }
  if (offer_enable_) {
    if (answer_enable) {
      state_ = source == CS_REMOTE ? ST_RECEIVEDPRANSWER : ST_SENTPRANSWER;
    } else {
      // A provisional answer without mux takes the offer back to pending.
      state_ = source == CS_REMOTE ? ST_SENTOFFER : ST_RECEIVEDOFFER;
    }
  } else if (answer_enable) {
    RTC_LOG(LS_WARNING) << "Invalid parameters in RTCP mux provisional answer";
    return false;
  }
  return true;
}

bool RtcpMuxFilter::SetAnswer(bool answer_enable, ContentSource source) {
  if (state_ == ST_ACTIVE)
    return answer_enable;
  if (!ExpectAnswer(source)) {
    RTC_LOG(LS_ERROR) << "Invalid state for RTCP mux answer";
    return false;
  }
  if (!offer_enable_ && answer_enable) {
    RTC_LOG(LS_WARNING) << "Invalid parameters in RTCP mux answer";
    return false;
  }
  // Mux needs both flags; any other accepted answer returns to the initial state, where either
  // side may offer.
  state_ = offer_enable_ && answer_enable ? ST_ACTIVE : ST_INIT;
  return true;
}

bool RtcpMuxFilter::ExpectOffer(ContentSource source) const {
  return state_ == ST_INIT ||
         (state_ == ST_SENTOFFER && source == CS_LOCAL) ||
         (state_ == ST_RECEIVEDOFFER && source == CS_REMOTE);
}

bool RtcpMuxFilter::ExpectAnswer(ContentSource source) const {
  return ((state_ == ST_SENTOFFER || state_ == ST_RECEIVEDPRANSWER) &&
          source == CS_REMOTE) ||
         ((state_ == ST_RECEIVEDOFFER || state_ == ST_SENTPRANSWER) &&
          source == CS_LOCAL);
}

}  // namespace cricket

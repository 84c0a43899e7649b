#ifndef WEBRTC_PC_RTCPMUXFILTER_H_
#define WEBRTC_PC_RTCPMUXFILTER_H_

#include "webrtc/pc/contentsource.h"

namespace cricket {

// The offer/answer state machine of RTCP multiplexing ("a=rtcp-mux"):
// whether RTCP shares the RTP transport. Once active it stays active.
class RtcpMuxFilter {
 public:
  enum State {
    ST_INIT,
    ST_RECEIVEDOFFER,
    ST_SENTOFFER,
    ST_SENTPRANSWER,
    ST_RECEIVEDPRANSWER,
    ST_ACTIVE,
  };

  RtcpMuxFilter() = default;
  RtcpMuxFilter(const RtcpMuxFilter&) = delete;
  RtcpMuxFilter& operator=(const RtcpMuxFilter&) = delete;

  // Each returns whether the description was accepted; a refusal changes
  // nothing. Once active, enabling succeeds and disabling fails.
  bool SetOffer(bool offer_enable, ContentSource source);
  bool SetProvisionalAnswer(bool answer_enable, ContentSource source);
  bool SetAnswer(bool answer_enable, ContentSource source);

  // Whether RTCP is multiplexed (also during a provisional answer with mux).
  bool IsActive() const;
  // Forces mux on, for channels that require it.
  void SetActive() { state_ = ST_ACTIVE; }

  State state() const { return state_; }

 private:
  bool ExpectOffer(ContentSource source) const;
  bool ExpectAnswer(ContentSource source) const;

  State state_ = ST_INIT;
  bool offer_enable_ = false;
};

}  // namespace cricket

#endif  // WEBRTC_PC_RTCPMUXFILTER_H_

#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_PLAYOUT_DELAY_ORACLE_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_PLAYOUT_DELAY_ORACLE_H_

#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/include/rtcp_report_block.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/modules/rtp_rtcp/source/sequence_number_unwrapper.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

// Whether packets must still carry the playout-delay extension: from a new
// minimum or maximum delay request until a report block shows that a
// packet sent after the request arrived. Thread safe.
class PlayoutDelayOracle {
 public:
  PlayoutDelayOracle();
  ~PlayoutDelayOracle();
  PlayoutDelayOracle(const PlayoutDelayOracle&) = delete;
  PlayoutDelayOracle& operator=(const PlayoutDelayOracle&) = delete;

  // A video frame with `playout_delay` (-1 fields: no request) starting at
  // `sequence_number` on `ssrc`.
  void UpdateRequest(uint32_t ssrc, PlayoutDelay playout_delay, uint16_t sequence_number);
  void OnReceivedRtcpReportBlocks(const ReportBlockList& report_blocks);

  bool send_playout_delay() const;
  PlayoutDelay playout_delay() const;

 private:
  rtc::CriticalSection lock_;
  int64_t high_sequence_number_ RTC_GUARDED_BY(lock_) = 0;
  bool send_playout_delay_ RTC_GUARDED_BY(lock_) = false;
  uint32_t ssrc_ RTC_GUARDED_BY(lock_) = 0;
  SequenceNumberUnwrapper unwrapper_ RTC_GUARDED_BY(lock_);
  PlayoutDelay playout_delay_ RTC_GUARDED_BY(lock_);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_PLAYOUT_DELAY_ORACLE_H_

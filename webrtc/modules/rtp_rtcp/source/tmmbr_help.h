#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_TMMBR_HELP_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_TMMBR_HELP_H_

#include <stdint.h>

#include <vector>

#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/tmmb_item.h"

namespace webrtc {

// The bounding set of temporary maximum media bitrate requests (RFC 5104):
// the requests that actually limit the sender.
class TMMBRHelp {
 public:
  TMMBRHelp() = delete;

  // The requests of `candidates` that bound the sender; empty only when no
  // candidate has a non-zero bitrate.
  static std::vector<rtcp::TmmbItem> FindBoundingSet(std::vector<rtcp::TmmbItem> candidates);
  // Whether some item of `bounding_set` has `ssrc`.
  static bool IsOwner(const std::vector<rtcp::TmmbItem>& bounding_set, uint32_t ssrc);
  // The smallest bitrate of `candidates`; the largest value for none.
  static uint64_t CalcMinBitrateBps(const std::vector<rtcp::TmmbItem>& candidates);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_TMMBR_HELP_H_

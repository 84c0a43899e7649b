#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_TMMBN_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_TMMBN_H_

#include <vector>

#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/tmmb_feedback.h"

namespace webrtc {
namespace rtcp {

// Temporary maximum media bitrate notification (RFC 5104 4.2.2): the
// bounding set, possibly empty.
class Tmmbn : public TmmbFeedback {
 public:
  static constexpr uint8_t kFeedbackMessageType = 4;

  // False at the first invalid item.
  bool Parse(const CommonHeader& packet) {
    return ParseItems(packet, 0, " is too small for TMMBN.", " is not valid for TMMBN.");
  }

  void AddTmmbn(const TmmbItem& item) { items_.push_back(item); }
  const std::vector<TmmbItem>& items() const { return items_; }

  bool Create(uint8_t* packet, size_t* index, size_t max_length,
              PacketReadyCallback* callback) const override {
    return CreateItems(kFeedbackMessageType, packet, index, max_length, callback);
  }
};

}  // namespace rtcp
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_TMMBN_H_

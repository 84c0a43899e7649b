#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_TMMBR_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_TMMBR_H_

#include <vector>

#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/tmmb_feedback.h"

namespace webrtc {
namespace rtcp {

// Temporary maximum media bitrate request (RFC 5104 4.2.1): one or more items.
class Tmmbr : public TmmbFeedback {
 public:
  static constexpr uint8_t kFeedbackMessageType = 3;

  // False without an item or at the first invalid one.
  bool Parse(const CommonHeader& packet) {
    return ParseItems(packet, 1, " is too small for a TMMBR.", " is not valid for a TMMBR.");
  }

  void AddTmmbr(const TmmbItem& item) { items_.push_back(item); }
  const std::vector<TmmbItem>& requests() const { return items_; }

  bool Create(uint8_t* packet, size_t* index, size_t max_length,
              PacketReadyCallback* callback) const override {
    return CreateItems(kFeedbackMessageType, packet, index, max_length, callback);
  }
};

}  // namespace rtcp
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_TMMBR_H_

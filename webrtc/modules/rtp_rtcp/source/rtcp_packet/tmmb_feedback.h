#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_TMMB_FEEDBACK_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_TMMB_FEEDBACK_H_

#include <vector>

#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_feedback.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/tmmb_item.h"

namespace webrtc {
namespace rtcp {

class CommonHeader;

// What TMMBR and TMMBN share: the common feedback (its media SSRC unused,
// RFC 5104 4.2) followed by TmmbItems.
class TmmbFeedback : public CommonFeedback {
 public:
  size_t BlockLength() const override {
    return kHeaderLength + kCommonFeedbackLength + TmmbItem::kLength * items_.size();
  }

 protected:
  // Reads the items; false, with "Payload length <n>" and `too_small` or
  // `invalid`, when fewer than `min_items` fit or the FCI is not whole items,
  // or at the first invalid item.
  bool ParseItems(const CommonHeader& packet, size_t min_items, const char* too_small, const char* invalid);
  bool CreateItems(uint8_t feedback_message_type, uint8_t* packet, size_t* index, size_t max_length,
                   PacketReadyCallback* callback) const;

  std::vector<TmmbItem> items_;
};

}  // namespace rtcp
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_TMMB_FEEDBACK_H_

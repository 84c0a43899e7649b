#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_TMMBN_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_TMMBN_H_

#include <vector>

#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_feedback.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/tmmb_item.h"

namespace webrtc {
namespace rtcp {

class CommonHeader;

// Temporary maximum media bitrate notification (RFC 5104 4.2.2): the
// bounding set, possibly empty.
class Tmmbn : public CommonFeedback {
 public:
  static constexpr uint8_t kFeedbackMessageType = 4;

  // False at the first invalid item.
  bool Parse(const CommonHeader& packet);

  void AddTmmbn(const TmmbItem& item) { items_.push_back(item); }
  const std::vector<TmmbItem>& items() const { return items_; }

  size_t BlockLength() const override {
    return kHeaderLength + kCommonFeedbackLength + TmmbItem::kLength * items_.size();
  }
  bool Create(uint8_t* packet, size_t* index, size_t max_length,
              PacketReadyCallback* callback) const override;

 private:
  std::vector<TmmbItem> items_;
};

}  // namespace rtcp
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_TMMBN_H_

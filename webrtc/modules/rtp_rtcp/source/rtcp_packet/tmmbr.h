#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_TMMBR_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_TMMBR_H_

#include <vector>

#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_feedback.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/tmmb_item.h"

namespace webrtc {
namespace rtcp {

class CommonHeader;

// Temporary maximum media bitrate request (RFC 5104 4.2.1): one or more items.
class Tmmbr : public CommonFeedback {
 public:
  static constexpr uint8_t kFeedbackMessageType = 3;

  // False without an item or at the first invalid one.
  bool Parse(const CommonHeader& packet);

  void AddTmmbr(const TmmbItem& item) { items_.push_back(item); }
  const std::vector<TmmbItem>& requests() const { return items_; }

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

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_TMMBR_H_

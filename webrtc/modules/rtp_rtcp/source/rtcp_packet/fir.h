/*
 * Holds a list of intra requests that Parse replaces, AddRequestTo extends and Create writes in
 * insertion order.
 */
#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_FIR_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_FIR_H_

#include <vector>

#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_feedback.h"

namespace webrtc {
namespace rtcp {

class CommonHeader;

// Full intra request (RFC 5104 4.3.1): one (SSRC, sequence number) per request.
class Fir : public CommonFeedback {
 public:
  struct Request {
    uint32_t ssrc;
    uint8_t seq_nr;
  };
  static constexpr uint8_t kFeedbackMessageType = 4;

  bool Parse(const CommonHeader& packet);

  // Appends without looking for duplicates, so the same SSRC may appear in several requests.
  void AddRequestTo(uint32_t ssrc, uint8_t seq_num) { items_.push_back({ssrc, seq_num}); }
  const std::vector<Request>& requests() const { return items_; }

  // Must match what Create writes, which checks its final index against it. Two requests give 4 +
  // 8 + 2 * 8 = 28 bytes.
  size_t BlockLength() const override {
    return kHeaderLength + kCommonFeedbackLength + kFciLength * items_.size();
  }
  bool Create(uint8_t* packet, size_t* index, size_t max_length,
              PacketReadyCallback* callback) const override;

 private:
  static constexpr size_t kFciLength = 8;

  std::vector<Request> items_;
};

}  // namespace rtcp
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_FIR_H_

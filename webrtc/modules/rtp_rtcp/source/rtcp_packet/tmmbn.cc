#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/tmmbn.h"

namespace webrtc {
namespace rtcp {

constexpr uint8_t Tmmbn::kFeedbackMessageType;

}  // namespace rtcp
}  // namespace webrtc

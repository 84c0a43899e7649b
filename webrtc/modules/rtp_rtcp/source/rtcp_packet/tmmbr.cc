#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/tmmbr.h"

namespace webrtc {
namespace rtcp {

constexpr uint8_t Tmmbr::kFeedbackMessageType;

}  // namespace rtcp
}  // namespace webrtc

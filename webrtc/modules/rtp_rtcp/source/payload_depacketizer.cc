/*
 * Creates no depacketizer for any codec kind: it logs a warning and returns null, which callers
 * must handle.
 */
#include "webrtc/modules/rtp_rtcp/source/payload_depacketizer.h"

#include "webrtc/rtc_base/logging.h"

namespace webrtc {

std::unique_ptr<PayloadDepacketizer> PayloadDepacketizer::Create(RtpVideoCodecTypes kind) {
  RTC_LOG(LS_WARNING) << "PayloadDepacketizer for codec kind " << static_cast<int>(kind)
                      << " not available yet";
  return nullptr;
}

}  // namespace webrtc

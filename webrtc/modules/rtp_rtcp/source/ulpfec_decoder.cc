#include "webrtc/modules/rtp_rtcp/source/ulpfec_decoder.h"

#include "webrtc/rtc_base/logging.h"

namespace webrtc {

std::unique_ptr<UlpfecDecoder> UlpfecDecoder::Create(uint32_t ssrc) {
  RTC_LOG(LS_WARNING) << "UlpfecDecoder for SSRC " << ssrc
                      << " not available yet; FEC packets are dropped";
  return nullptr;
}

}  // namespace webrtc

#include "webrtc/call/call.h"

#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

class CallFactory : public CallFactoryInterface {
 public:
  std::unique_ptr<Call> CreateCall(const Call::Config& /* config */) override {
    RTC_LOG(LS_WARNING) << "CreateCall: the RTP/RTCP call is not available yet; "
                           "the peer connection goes without one.";
    return nullptr;
  }
};

}  // namespace

std::unique_ptr<CallFactoryInterface> CreateCallFactory() {
  return std::unique_ptr<CallFactoryInterface>(new CallFactory());
}

}  // namespace webrtc

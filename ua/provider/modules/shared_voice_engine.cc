#include "ua/provider/modules/shared_voice_engine.h"

#include "ua/provider/modules/shared_data.h"
#include "webrtc/rtc_base/logging.h"

namespace {

class ProviderVoiceEngine : public SharedVoiceEngine {
 public:
  rtc::Thread* WorkerThread() override {
    SharedData* shared = SharedData::Instance();
    return shared->GetPeerConnectionFactory() ? shared->GetWorkerThread() : nullptr;
  }
  // The media engine does not hand out its voice engine yet.
  webrtc::VoiceEngine* VoiceEngine() override {
    RTC_LOG(LS_ERROR) << "the shared voice engine is not available yet";
    return nullptr;
  }
};

}  // namespace

SharedVoiceEngine* ProviderSharedVoiceEngine() {
  static ProviderVoiceEngine* const provider = new ProviderVoiceEngine();
  return provider;
}

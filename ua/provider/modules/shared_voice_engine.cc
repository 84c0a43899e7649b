/*
 * Lends the call's worker thread and voice engine to other audio code through one object that
 * keeps no state and asks SharedData afresh on each call.
 */
#include "ua/provider/modules/shared_voice_engine.h"

#include "ua/provider/modules/shared_data.h"
#include "webrtc/rtc_base/logging.h"

namespace {

class ProviderVoiceEngine : public SharedVoiceEngine {
 public:
  rtc::Thread* WorkerThread() override {
    SharedData* shared = SharedData::Instance();
    // Without a peer connection factory there is no thread to offer, so callers must test for
    // null.
    return shared->GetPeerConnectionFactory() ? shared->GetWorkerThread() : nullptr;
  }
  // The peer connection factory's media engine's, once it initialised.
  webrtc::VoiceEngine* VoiceEngine() override {
    cricket::WebRtcVoiceEngine* engine = SharedData::Instance()->GetVoiceEngine();
    if (!engine) RTC_LOG(LS_ERROR) << "the shared voice engine: no initialised media engine";
    return engine ? engine->voice_engine() : nullptr;
  }
};

}  // namespace

SharedVoiceEngine* ProviderSharedVoiceEngine() {
  // Never deleted, so the returned pointer stays valid until the process ends.
  static ProviderVoiceEngine* const provider = new ProviderVoiceEngine();
  return provider;
}

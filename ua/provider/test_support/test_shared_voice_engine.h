#ifndef UA_PROVIDER_TEST_SUPPORT_TEST_SHARED_VOICE_ENGINE_H_
#define UA_PROVIDER_TEST_SUPPORT_TEST_SHARED_VOICE_ENGINE_H_

#include <atomic>
#include <memory>

#include "ua/provider/modules/shared_voice_engine.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/voice_engine/include/voe_base.h"
#include "webrtc/voice_engine/include/voice_engine.h"

// For tests: a worker thread of its own and, when asked, a private voice
// engine (initialised over the virtual device) standing in for the call's.
class TestSharedVoiceEngine : public SharedVoiceEngine {
 public:
  explicit TestSharedVoiceEngine(bool with_engine) : worker_(rtc::Thread::Create()) {
    worker_->SetName("WorkerThread", nullptr);
    worker_->Start();
    if (with_engine) {
      engine_ = webrtc::VoiceEngine::Create();
      base_ = webrtc::VoEBase::GetInterface(engine_);
      worker_->Invoke<void>(RTC_FROM_HERE, [this] { base_->Init(); });
    }
  }
  ~TestSharedVoiceEngine() {
    if (engine_) {
      worker_->Invoke<void>(RTC_FROM_HERE, [this] {
        base_->Terminate();
        base_->Release();
        webrtc::VoiceEngine::Delete(engine_);
      });
    }
    worker_->Stop();
  }

  rtc::Thread* WorkerThread() override { return worker_.get(); }
  webrtc::VoiceEngine* VoiceEngine() override { return engine_; }
  webrtc::VoEBase* base() { return base_; }

 private:
  std::unique_ptr<rtc::Thread> worker_;
  webrtc::VoiceEngine* engine_ = nullptr;
  webrtc::VoEBase* base_ = nullptr;
};

#endif  // UA_PROVIDER_TEST_SUPPORT_TEST_SHARED_VOICE_ENGINE_H_

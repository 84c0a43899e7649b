#ifndef UA_PROVIDER_MODULES_SHARED_VOICE_ENGINE_H_
#define UA_PROVIDER_MODULES_SHARED_VOICE_ENGINE_H_

namespace rtc {
class Thread;
}  // namespace rtc
namespace webrtc {
class VoiceEngine;
}  // namespace webrtc

// Where the external PCM streams, their publish recorder and the file played
// as microphone find the call's voice engine and the thread on which they
// set it up. The voice engine is borrowed: it lives as long as the media
// engine's audio state.
class SharedVoiceEngine {
 public:
  // The thread every set-up and tear-down runs on (blocking Invoke).
  virtual rtc::Thread* WorkerThread() = 0;
  // On the worker thread: the media engine's voice engine, or null.
  virtual webrtc::VoiceEngine* VoiceEngine() = 0;

 protected:
  ~SharedVoiceEngine() = default;
};

// The provider's: the shared data's worker thread and the voice engine of
// its peer connection factory's media engine.
SharedVoiceEngine* ProviderSharedVoiceEngine();

#endif  // UA_PROVIDER_MODULES_SHARED_VOICE_ENGINE_H_

#ifndef WEBRTC_VOICE_ENGINE_INCLUDE_VOICE_ENGINE_OBSERVER_H_
#define WEBRTC_VOICE_ENGINE_INCLUDE_VOICE_ENGINE_OBSERVER_H_

namespace webrtc {

// Told about the voice engine's asynchronous errors (channel -1: the engine).
class VoiceEngineObserver {
 public:
  virtual void CallbackOnError(int channel, int error_code) = 0;

 protected:
  virtual ~VoiceEngineObserver() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_INCLUDE_VOICE_ENGINE_OBSERVER_H_

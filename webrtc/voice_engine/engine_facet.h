#ifndef WEBRTC_VOICE_ENGINE_ENGINE_FACET_H_
#define WEBRTC_VOICE_ENGINE_ENGINE_FACET_H_

#include "webrtc/voice_engine/voice_channel_owner.h"
#include "webrtc/voice_engine/voice_shared_data.h"

namespace webrtc {

class VoiceEngineImpl;

// What every interface object of an engine shares: the engine (for the
// reference count) and its shared data, and the two checks that start
// nearly every call.
class EngineFacet {
 protected:
  explicit EngineFacet(VoiceEngineImpl* engine);
  ~EngineFacet() = default;

  // Drops the reference an interface lookup took.
  int ReleaseEngine();
  // False, with error 8026, when the engine is not initialised.
  bool CheckInitialized();
  // The channel, or a handle holding none after error 8002 with `message`.
  voe::VoiceChannelOwner Locate(int channel, const char* message);
  // Traces at the API-call level on the engine's id.
  void TraceApiCall(const char* format, ...) const __attribute__((format(printf, 2, 3)));

  voe::VoiceSharedData* const shared_;

 private:
  VoiceEngineImpl* const engine_;
};

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_ENGINE_FACET_H_

#ifndef UA_PROVIDER_MODULES_PRIVATE_VOICE_ENGINE_H_
#define UA_PROVIDER_MODULES_PRIVATE_VOICE_ENGINE_H_

#include <stdint.h>

namespace webrtc {
class VoEBase;
class VoEFile;
class VoiceEngine;
}  // namespace webrtc

// The voice engine a device test makes for itself while it runs, with what
// its start obtained so far. Worker thread only.
struct PrivateVoiceEngine {
  // The playback scaling of the test's channel, level / 50; -1 while there
  // is no such channel.
  int SetPlaybackLevel(int32_t level);
  // Stops what runs, terminates and deletes the engine; a start that failed
  // half-way is undone as far as it came.
  void TearDown();

  webrtc::VoiceEngine* engine = nullptr;
  webrtc::VoEBase* base = nullptr;
  webrtc::VoEFile* file = nullptr;
  int32_t channel = -1;
  int32_t level = 50;
  bool recording_microphone = false;
};

#endif  // UA_PROVIDER_MODULES_PRIVATE_VOICE_ENGINE_H_

/*
 * Scales the playback of a device test's voice engine and takes that engine down, checking what
 * was obtained before using it.
 */
#include "ua/provider/modules/private_voice_engine.h"

#include "webrtc/voice_engine/include/voe_base.h"
#include "webrtc/voice_engine/include/voe_file.h"
#include "webrtc/voice_engine/include/voice_engine.h"

int PrivateVoiceEngine::SetPlaybackLevel(int32_t new_level) {
  if (!file || channel == -1) return -1;
  level = new_level;
  // The division is in floating point: level 25 gives 0.5, level 50 gives 1.0.
  return file->SetLocalFileVolume(channel, static_cast<float>(new_level / 50.0));
}

void PrivateVoiceEngine::TearDown() {
  if (file && channel != -1) file->StopPlayingFileLocally(channel);
  if (file && recording_microphone) file->StopRecordingMicrophone();
  recording_microphone = false;
  if (base) {
    // Deleting the channel needs base, so it comes before Terminate and Release.
    if (channel != -1) {
      base->StopPlayout(channel);
      base->DeleteChannel(channel);
    }
    base->Terminate();
    base->Release();
    base = nullptr;
  }
  channel = -1;
  if (file) {
    file->Release();
    file = nullptr;
  }
  if (engine) webrtc::VoiceEngine::Delete(engine);
}

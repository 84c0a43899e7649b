/*
 * Gives each participant its own mix history and lets the muted-aware getter fall back on the
 * plain one.
 */
#include "webrtc/modules/audio_conference_mixer/audio_conference_mixer.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {

MixerParticipant::MixerParticipant() : mix_history_(new MixHistory()) {}

MixerParticipant::~MixerParticipant() = default;

int32_t MixerParticipant::GetAudioFrame(int32_t /*id*/, AudioFrame* /*audio_frame*/) {
  // Reached when a subclass overrides neither getter; the failed check ends the process.
  RTC_CHECK(false);
  return -1;
}

MixerParticipant::AudioFrameInfo MixerParticipant::GetAudioFrameWithMuted(int32_t id,
                                                                          AudioFrame* audio_frame) {
  // Results other than -1 count as normal.
  return GetAudioFrame(id, audio_frame) == -1 ? kError : kNormal;
}

}  // namespace webrtc

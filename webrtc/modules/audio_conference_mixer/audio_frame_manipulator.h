#ifndef WEBRTC_MODULES_AUDIO_CONFERENCE_MIXER_AUDIO_FRAME_MANIPULATOR_H_
#define WEBRTC_MODULES_AUDIO_CONFERENCE_MIXER_AUDIO_FRAME_MANIPULATOR_H_

#include <stdint.h>

#include "webrtc/api/audio/audio_frame.h"

namespace webrtc {

// Sum of the squares of the first samples-per-channel samples in a wrapping
// 32-bit accumulator; 0 for a muted frame.
uint32_t AudioFrameEnergy(const AudioFrame& frame);

// Fades the first 80 samples in over the 80-step ramp (factor i / 79 rounded
// to four decimals). A muted frame is left alone.
void AudioFrameRampIn(AudioFrame* frame);
// Fades the first 80 samples out over the reversed ramp and silences the
// rest of the first samples-per-channel samples. A muted frame is left alone.
void AudioFrameRampOut(AudioFrame* frame);

// The ramp factor of step i (0..79).
float RampFactor(int i);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CONFERENCE_MIXER_AUDIO_FRAME_MANIPULATOR_H_

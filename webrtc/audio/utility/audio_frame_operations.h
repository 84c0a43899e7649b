#ifndef WEBRTC_AUDIO_UTILITY_AUDIO_FRAME_OPERATIONS_H_
#define WEBRTC_AUDIO_UTILITY_AUDIO_FRAME_OPERATIONS_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/api/audio/audio_frame.h"

namespace webrtc {

// Stateless operations on 10 ms blocks of 16-bit audio, on frames or on
// interleaved arrays. Halving and averaging are arithmetic right shifts of
// the integer sum; saturating clamps to [-32768, 32767]. Nothing allocates.
class AudioFrameOps {
 public:
  AudioFrameOps() = delete;

  // Adds frame_to_add into result with saturation; a muted or differently
  // sized result takes a copy instead. The voice activity and speech type
  // are merged even when frame_to_add is muted.
  static void MixFrameInto(const AudioFrame& frame_to_add, AudioFrame* result);

  // destination[2i] = destination[2i+1] = source[i].
  static void DuplicateMonoToStereo(const int16_t* source, size_t samples_per_channel,
                                    int16_t* destination);
  // 0, the frame then stereo; -1 unless it is mono with 2 x samples per
  // channel below kMaxDataSizeSamples.
  static int FrameMonoToStereo(AudioFrame* frame);

  // destination[i] = (left + right) >> 1.
  static void AverageStereoToMono(const int16_t* source, size_t samples_per_channel,
                                  int16_t* destination);
  // 0, the frame then mono; -1 unless it is stereo.
  static int FrameStereoToMono(AudioFrame* frame);

  // Down-mixes 2 -> 1, 4 -> 2 and 4 -> 1 channels; any other pair of counts
  // writes nothing.
  static void RemixInterleavedAudio(const int16_t* source, size_t source_channels,
                                    size_t samples_per_channel, size_t destination_channels,
                                    int16_t* destination);

  // Exchanges left and right of an unmuted stereo frame.
  static void SwapStereoChannels(AudioFrame* frame);

  // Fades the last (muting) or first (unmuting) 128 samples of each channel
  // when the muted state changes; mutes the frame when it stays muted.
  static void FadeMute(AudioFrame* frame, bool previous_frame_muted, bool current_frame_muted);

  static void MuteFrame(AudioFrame* frame) { frame->Mute(); }

  // Every sample >>= 1, unless the frame is muted or has no channels.
  static void HalveFrame(AudioFrame* frame);

  // Every sample = saturate(sample x scale), truncated toward zero; 0.
  static int ScaleFrameWithSaturation(float scale, AudioFrame* frame);
};

}  // namespace webrtc

#endif  // WEBRTC_AUDIO_UTILITY_AUDIO_FRAME_OPERATIONS_H_

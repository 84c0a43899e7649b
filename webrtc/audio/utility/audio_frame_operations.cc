/*
 * Mixes, remixes, fades and scales 16-bit audio in place or between interleaved arrays. The frame
 * functions check the muted state and the channel count, then work on the samples directly or pass
 * them to the array functions. A muted frame is treated as silence: its samples are not processed,
 * though its channel count and activity fields may still change. Sample arithmetic is done in a
 * wider type and narrowed at the end, so intermediate sums do not overflow.
 */
#include "webrtc/audio/utility/audio_frame_operations.h"

#include <string.h>

#include <algorithm>

namespace webrtc {

namespace {

// A power of two, so the gain step 1/128 is exact in float and a full-length fade ends at exactly
// 0 or 1.
constexpr size_t kFadeSamples = 128;

// Two 16-bit samples add up to at most 65534 in magnitude on the positive side and 65536 on the
// negative, well within 32 bits: 30000 + 10000 = 40000 becomes 32767.
int16_t Saturate(int32_t value) {
  return static_cast<int16_t>(std::min<int32_t>(32767, std::max<int32_t>(-32768, value)));
}

// The limits are tested before the cast because converting an out-of-range float to an integer is
// undefined.
int16_t SaturateFloat(float value) {
  if (value >= 32767.0f) return 32767;
  if (value <= -32768.0f) return -32768;
  return static_cast<int16_t>(value);
}

// Capped at the buffer's capacity, so loops stay inside it even if the frame's fields multiply to
// more.
size_t SampleCount(const AudioFrame& frame) {
  return std::min(frame.samples_per_channel_ * frame.num_channels_,
                  AudioFrame::kMaxDataSizeSamples);
}

}  // namespace

// Channel counts are neither compared nor copied, so both frames must already agree on them.
void AudioFrameOps::MixFrameInto(const AudioFrame& frame_to_add, AudioFrame* result) {
  bool replace = result->muted();
  if (result->samples_per_channel_ != frame_to_add.samples_per_channel_) {
    result->samples_per_channel_ = frame_to_add.samples_per_channel_;
    replace = true;
  }

  // Active wins over unknown and unknown over passive; if neither applies, the result keeps its
  // value.
  if (result->vad_activity_ == AudioFrame::kVadActive ||
      frame_to_add.vad_activity_ == AudioFrame::kVadActive) {
    result->vad_activity_ = AudioFrame::kVadActive;
  } else if (result->vad_activity_ == AudioFrame::kVadUnknown ||
             frame_to_add.vad_activity_ == AudioFrame::kVadUnknown) {
    result->vad_activity_ = AudioFrame::kVadUnknown;
  }
  // Once undefined, the type stays undefined through later mixes, as any other type differs from
  // it.
  if (result->speech_type_ != frame_to_add.speech_type_) {
    result->speech_type_ = AudioFrame::kUndefined;
  }

  // Adding silence changes no sample, so only the merged fields above matter.
  if (frame_to_add.muted()) return;

  const int16_t* source = frame_to_add.data();
  int16_t* destination = result->mutable_data();
  if (replace) {
    memmove(destination, source, sizeof(int16_t) * SampleCount(frame_to_add));
    return;
  }
  const size_t count = SampleCount(*result);
  for (size_t i = 0; i < count; ++i) {
    destination[i] = Saturate(int32_t{destination[i]} + source[i]);
  }
}

void AudioFrameOps::DuplicateMonoToStereo(const int16_t* source, size_t samples_per_channel,
                                          int16_t* destination) {
  // The arrays must not overlap: in place, the first pass would overwrite source[1] before it is
  // read.
  for (size_t i = 0; i < samples_per_channel; ++i) {
    destination[2 * i] = source[i];
    destination[2 * i + 1] = source[i];
  }
}

int AudioFrameOps::FrameMonoToStereo(AudioFrame* frame) {
  if (frame->num_channels_ != 1 ||
      2 * frame->samples_per_channel_ >= AudioFrame::kMaxDataSizeSamples) {
    return -1;
  }
  if (!frame->muted()) {
    // The temporary copy is what allows the frame to be expanded into its own buffer.
    int16_t mono[AudioFrame::kMaxDataSizeSamples];
    memcpy(mono, frame->data(), sizeof(int16_t) * frame->samples_per_channel_);
    DuplicateMonoToStereo(mono, frame->samples_per_channel_, frame->mutable_data());
  }
  frame->num_channels_ = 2;
  return 0;
}

// May run in place, since index i is written only after 2i and 2i + 1 have been read. The shift
// rounds down: 3 and 0 give 1, but -3 and 0 give -2.
void AudioFrameOps::AverageStereoToMono(const int16_t* source, size_t samples_per_channel,
                                        int16_t* destination) {
  for (size_t i = 0; i < samples_per_channel; ++i) {
    destination[i] = static_cast<int16_t>((int32_t{source[2 * i]} + source[2 * i + 1]) >> 1);
  }
}

int AudioFrameOps::FrameStereoToMono(AudioFrame* frame) {
  if (frame->num_channels_ != 2) return -1;
  if (!frame->muted()) {
    int16_t* samples = frame->mutable_data();
    AverageStereoToMono(samples, std::min(frame->samples_per_channel_,
                                          AudioFrame::kMaxDataSizeSamples / 2),
                        samples);
  }
  frame->num_channels_ = 1;
  return 0;
}

void AudioFrameOps::RemixInterleavedAudio(const int16_t* source, size_t source_channels,
                                          size_t samples_per_channel, size_t destination_channels,
                                          int16_t* destination) {
  if (source_channels == 2 && destination_channels == 1) {
    AverageStereoToMono(source, samples_per_channel, destination);
  } else if (source_channels == 4 && destination_channels == 2) {
    // The first two channels form the left output and the last two the right.
    for (size_t i = 0; i < samples_per_channel; ++i) {
      const int16_t* s = source + 4 * i;
      destination[2 * i] = static_cast<int16_t>((int32_t{s[0]} + s[1]) >> 1);
      destination[2 * i + 1] = static_cast<int16_t>((int32_t{s[2]} + s[3]) >> 1);
    }
  } else if (source_channels == 4 && destination_channels == 1) {
    for (size_t i = 0; i < samples_per_channel; ++i) {
      const int16_t* s = source + 4 * i;
      // One shift of the full sum loses less than averaging pairs twice: 1, 0, 1, 2 give 4 >> 2 =
      // 1, where pairs would give 0 and 1, then 0.
      destination[i] = static_cast<int16_t>((int32_t{s[0]} + s[1] + s[2] + s[3]) >> 2);
    }
  }
}

void AudioFrameOps::SwapStereoChannels(AudioFrame* frame) {
  if (frame->num_channels_ != 2 || frame->muted()) return;
  int16_t* samples = frame->mutable_data();
  const size_t pairs = std::min(frame->samples_per_channel_, AudioFrame::kMaxDataSizeSamples / 2);
  for (size_t i = 0; i < pairs; ++i) {
    std::swap(samples[2 * i], samples[2 * i + 1]);
  }
}

void AudioFrameOps::FadeMute(AudioFrame* frame, bool previous_frame_muted,
                             bool current_frame_muted) {
  if (!previous_frame_muted && !current_frame_muted) return;
  if (previous_frame_muted && current_frame_muted) {
    frame->Mute();
    return;
  }
  if (frame->muted()) return;

  const size_t samples_per_channel = frame->samples_per_channel_;
  const size_t channels = frame->num_channels_;
  // A frame larger than the buffer is left unfaded rather than capped, because a fade-out works at
  // its far end.
  if (channels == 0 || samples_per_channel * channels > AudioFrame::kMaxDataSizeSamples) return;
  size_t count = kFadeSamples;
  float step = 1.0f / kFadeSamples;
  // A short frame gets the whole ramp in the samples it has, for example steps of 1/80 over 80
  // samples. An empty frame skips the division and the loop.
  if (samples_per_channel < kFadeSamples) {
    count = samples_per_channel;
    if (count > 0) step = 1.0f / count;
  }

  int16_t* samples = frame->mutable_data();
  // Fading out walks the last samples down from 1 to 0; fading in walks the
  // first samples up from 0 to 1.
  const size_t start = current_frame_muted ? samples_per_channel - count : 0;
  for (size_t channel = 0; channel < channels; ++channel) {
    // The gain restarts for each channel, so all channels follow the same ramp.
    float gain = current_frame_muted ? 1.0f : 0.0f;
    for (size_t i = start; i < start + count; ++i) {
      // The gain moves before it is used. With 480 samples a fade-out starts at index 352 with
      // 127/128 and multiplies the last sample by 0; a fade-in starts at 1/128 and reaches 1.
      gain += current_frame_muted ? -step : step;
      int16_t& sample = samples[i * channels + channel];
      sample = static_cast<int16_t>(sample * gain);
    }
  }
}

void AudioFrameOps::HalveFrame(AudioFrame* frame) {
  if (frame->num_channels_ == 0 || frame->muted()) return;
  int16_t* samples = frame->mutable_data();
  const size_t count = SampleCount(*frame);
  for (size_t i = 0; i < count; ++i) {
    // Rounds down, so -3 becomes -2 and -1 stays -1.
    samples[i] = static_cast<int16_t>(samples[i] >> 1);
  }
}

int AudioFrameOps::ScaleFrameWithSaturation(float scale, AudioFrame* frame) {
  if (frame->muted()) return 0;
  int16_t* samples = frame->mutable_data();
  const size_t count = SampleCount(*frame);
  for (size_t i = 0; i < count; ++i) {
    // Truncation differs from the shift in HalveFrame: -3 scaled by 0.5 gives -1. A scale of 2
    // turns 20000 into 32767.
    samples[i] = SaturateFloat(scale * samples[i]);
  }
  return 0;
}

}  // namespace webrtc

/*
 * Merges the frames selected by the mixer into one output frame of the wanted rate and channel
 * count. Combine first brings the inputs to that channel count and resets the output to a muted
 * frame, then takes one of three paths: silence, a single copied frame or a saturated sum. With a
 * limiter, audio passes through it at half level and is doubled afterwards, which leaves headroom
 * for the sum; without one, sums are clipped to 16 bits.
 */
#include "webrtc/modules/audio_mixer/frame_combiner.h"

#include <string.h>

#include <algorithm>

#include "webrtc/audio/utility/audio_frame_operations.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {

constexpr int kLimiterTargetLevelDbfs = 9;

int16_t Saturate(int32_t value) {
  return static_cast<int16_t>(std::min<int32_t>(32767, std::max<int32_t>(-32768, value)));
}

void RemixFrame(size_t number_of_channels, AudioFrame* frame) {
  if (frame->num_channels_ == 1 && number_of_channels == 2) {
    AudioFrameOps::FrameMonoToStereo(frame);
  } else if (frame->num_channels_ == 2 && number_of_channels == 1) {
    AudioFrameOps::FrameStereoToMono(frame);
  }
}

}  // namespace

FrameCombiner::FrameCombiner(bool use_limiter)
    : limiter_(use_limiter ? CreateFixedDigitalLimiter(kLimiterTargetLevelDbfs) : nullptr) {}

FrameCombiner::FrameCombiner(std::unique_ptr<MixLimiter> limiter) : limiter_(std::move(limiter)) {}

FrameCombiner::~FrameCombiner() = default;

void FrameCombiner::Combine(const std::vector<AudioFrame*>& mix_list, size_t number_of_channels,
                            int sample_rate, size_t /*number_of_streams*/,
                            AudioFrame* audio_frame_for_mixing) const {
  // Converts the sources' own frames in place; the caller must not expect the old channel layout
  // in them afterwards.
  for (AudioFrame* frame : mix_list) RemixFrame(number_of_channels, frame);

  AudioFrame* output = audio_frame_for_mixing;
  output->id_ = -1;
  output->timestamp_ = 0;
  output->samples_per_channel_ = static_cast<size_t>(sample_rate / 100);
  output->sample_rate_hz_ = sample_rate;
  output->speech_type_ = AudioFrame::kUndefined;
  output->vad_activity_ = AudioFrame::kVadUnknown;
  output->num_channels_ = number_of_channels;
  // An empty mix returns with this flag still set; the other paths lift it by asking for mutable
  // data.
  output->Mute();

  if (mix_list.empty()) {
    output->elapsed_time_ms_ = -1;
    // The limiter sees the silence too, so that its gain curve has no jumps.
    if (limiter_) limiter_->ProcessStream(output);
    return;
  }
  if (mix_list.size() == 1) {
    CombineOneFrame(*mix_list.front(), output);
    return;
  }
  // No more samples than a frame holds, whatever the rate and channels say.
  const size_t samples =
      std::min(output->samples_per_channel_ * number_of_channels, AudioFrame::kMaxDataSizeSamples);
  CombineMultipleFrames(mix_list, samples, output);
}

void FrameCombiner::CombineOneFrame(const AudioFrame& input, AudioFrame* output) const {
  output->timestamp_ = input.timestamp_;
  output->elapsed_time_ms_ = input.elapsed_time_ms_;
  int16_t* samples = output->mutable_data();
  const size_t count =
      std::min(input.samples_per_channel_ * input.num_channels_, AudioFrame::kMaxDataSizeSamples);
  memcpy(samples, input.data(), count * sizeof(int16_t));
  if (limiter_) {
    // A sample of 20000 enters the limiter as 10000; adding the frame to itself afterwards
    // restores the level.
    AudioFrameOps::HalveFrame(output);
    limiter_->ProcessStream(output);
    AudioFrameOps::MixFrameInto(*output, output);
  }
}

void FrameCombiner::CombineMultipleFrames(const std::vector<AudioFrame*>& mix_list, size_t samples,
                                          AudioFrame* output) const {
  // 32 bits hold the sum of tens of thousands of full-scale frames, so clipping can wait until all
  // are added.
  int32_t sums[AudioFrame::kMaxDataSizeSamples];
  memset(sums, 0, samples * sizeof(int32_t));
  for (const AudioFrame* frame : mix_list) {
    if (frame->muted()) continue;
    const int16_t* data = frame->data();
    for (size_t i = 0; i < samples; ++i) sums[i] += data[i];
  }
  int16_t* out = output->mutable_data();
  if (!limiter_) {
    for (size_t i = 0; i < samples; ++i) out[i] = Saturate(sums[i]);
    return;
  }
  // 30000 + 20000 enters the limiter as 25000, where the full sum would already be clipped at
  // 32767. Larger sums can still exceed the range after halving and are saturated here.
  for (size_t i = 0; i < samples; ++i) out[i] = Saturate(sums[i] / 2);
  const int error = limiter_->ProcessStream(output);
  // A failure is just logged: the frame is still doubled and delivered with whatever the limiter
  // left in it.
  if (error != 0) {
    RTC_LOG(LS_ERROR) << "CombineMultipleFrames: Error from AudioProcessing: " << error;
  }
  AudioFrameOps::MixFrameInto(*output, output);
}

}  // namespace webrtc

#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AUDIO_BUFFER_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AUDIO_BUFFER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/common_audio/audio_converter/band_channel_buffer.h"
#include "webrtc/common_audio/audio_converter/dual_channel_buffer.h"
#include "webrtc/common_audio/resampler/push_sinc_resampler.h"
#include "webrtc/modules/audio_processing/splitting_filter.h"
#include "webrtc/modules/audio_processing/stream_config.h"

namespace webrtc {

// One 10 ms frame while the audio processing module works on it: taken in
// from the caller's format, converted to the processing rate and channels,
// held as 16-bit and float samples (16-bit scale), split into bands of 160
// samples at 32 and 48 kHz, and written back in the output format. Band 0
// is the lowest (0-8 kHz). Every write view clears the mixed low band.
class AudioBuffer {
 public:
  AudioBuffer(size_t input_num_frames, size_t num_input_channels, size_t process_num_frames,
              size_t num_process_channels, size_t output_num_frames);
  ~AudioBuffer();
  AudioBuffer(const AudioBuffer&) = delete;
  AudioBuffer& operator=(const AudioBuffer&) = delete;

  int16_t* const* channels();
  const int16_t* const* channels_const() const;
  int16_t* const* split_bands(size_t channel);
  const int16_t* const* split_bands_const(size_t channel) const;
  float* const* channels_f();
  const float* const* channels_const_f() const;
  float* const* split_bands_f(size_t channel);
  const float* const* split_bands_const_f(size_t channel) const;
  // The float side of the split data (or of the full band without a split).
  BandChannelBuffer<float>* split_data_f();

  // The 16-bit lowest band mixed down to one channel.
  const int16_t* mixed_low_pass_data();
  // The lowest band copied by CopyLowPassToReference this frame, else null.
  const int16_t* low_pass_reference(size_t channel) const;
  const float* keyboard_data() const { return keyboard_data_; }
  size_t num_keyboard_frames() const { return input_num_frames_; }

  AudioFrame::VADActivity activity() const { return activity_; }
  void set_activity(AudioFrame::VADActivity activity) { activity_ = activity; }

  size_t num_channels() const { return num_channels_; }
  void set_num_channels(size_t num_channels);
  size_t num_frames() const { return proc_num_frames_; }
  size_t num_frames_per_band() const { return num_split_frames_; }
  size_t num_bands() const { return num_bands_; }

  // Float channels in [-1, 1] in the input format.
  void CopyFrom(const float* const* data, const StreamConfig& stream_config);
  void CopyTo(const StreamConfig& stream_config, float* const* data);
  void DeinterleaveFrom(const AudioFrame* frame);
  // Always sets the frame's voice activity; the samples only when data_changed.
  void InterleaveTo(AudioFrame* frame, bool data_changed);

  void SplitIntoFrequencyBands();
  void MergeFrequencyBands();
  void CopyLowPassToReference();

 private:
  void StartOfFrame();
  const DualChannelBuffer* band_source() const {
    return split_data_ ? split_data_.get() : data_.get();
  }
  DualChannelBuffer* band_source() { return split_data_ ? split_data_.get() : data_.get(); }

  const size_t input_num_frames_;
  const size_t num_input_channels_;
  const size_t proc_num_frames_;
  const size_t num_proc_channels_;
  const size_t output_num_frames_;
  size_t num_channels_;
  const size_t num_bands_;
  const size_t num_split_frames_;
  bool mixed_low_pass_valid_ = false;
  bool reference_copied_ = false;
  AudioFrame::VADActivity activity_ = AudioFrame::kVadUnknown;
  const float* keyboard_data_ = nullptr;

  std::unique_ptr<DualChannelBuffer> data_;
  std::unique_ptr<DualChannelBuffer> split_data_;
  std::unique_ptr<SplittingFilter> splitting_filter_;
  std::unique_ptr<BandChannelBuffer<int16_t>> mixed_low_pass_channels_;
  std::unique_ptr<BandChannelBuffer<int16_t>> low_pass_reference_channels_;
  std::unique_ptr<DualChannelBuffer> input_buffer_;
  std::unique_ptr<DualChannelBuffer> output_buffer_;
  std::unique_ptr<BandChannelBuffer<float>> process_buffer_;
  std::vector<std::unique_ptr<PushSincResampler>> input_resamplers_;
  std::vector<std::unique_ptr<PushSincResampler>> output_resamplers_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_AUDIO_BUFFER_H_

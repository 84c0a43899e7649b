/*
 * Takes each frame in by one of two paths, float channels or an interleaved 16-bit frame, and
 * brings both to the same float or 16-bit samples in data_. A frame begins with CopyFrom or
 * DeinterleaveFrom, may be split, edited per band and merged again, and ends with CopyTo or
 * InterleaveTo. Edits to the bands reach the output only after MergeFrequencyBands, because the
 * output methods read data_ and not split_data_. The mixed low band and the low band reference are
 * derived copies, each guarded by a flag that the start of a frame clears.
 */
#include "webrtc/modules/audio_processing/audio_buffer.h"

#include <string.h>

#include "webrtc/common_audio/format/sample_format.h"
#include "webrtc/rtc_base/checked_div_exact.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {
namespace {

constexpr size_t kSamplesPerBand = 160;

// Only 320 and 480 samples are split, giving bands of 160. Every other count, such as 80 or 160,
// stays one band that spans the whole frame.
size_t NumBandsForFrames(size_t num_frames) {
  if (num_frames == 2 * kSamplesPerBand) return 2;
  if (num_frames == 3 * kSamplesPerBand) return 3;
  return 1;
}

}  // namespace

// The initializers run in the order the members are declared, so num_bands_ is ready when
// num_split_frames_ divides by it: 480 samples in 3 bands give 160. Buffers and resamplers that
// only some formats need are made in the body, and the other methods repeat the same comparisons
// before they use them.
AudioBuffer::AudioBuffer(size_t input_num_frames, size_t num_input_channels,
                         size_t process_num_frames, size_t num_process_channels,
                         size_t output_num_frames)
    : input_num_frames_(input_num_frames),
      num_input_channels_(num_input_channels),
      proc_num_frames_(process_num_frames),
      num_proc_channels_(num_process_channels),
      output_num_frames_(output_num_frames),
      num_channels_(num_process_channels),
      num_bands_(NumBandsForFrames(process_num_frames)),
      num_split_frames_(rtc::CheckedDivExact(process_num_frames, num_bands_)),
      data_(new DualChannelBuffer(proc_num_frames_, num_proc_channels_)),
      output_buffer_(new DualChannelBuffer(output_num_frames_, num_channels_)) {
  RTC_DCHECK_GT(input_num_frames_, 0);
  RTC_DCHECK_GT(proc_num_frames_, 0);
  RTC_DCHECK_GT(output_num_frames_, 0);
  RTC_DCHECK_GT(num_input_channels_, 0);
  RTC_DCHECK_GT(num_proc_channels_, 0);
  // Processing may drop or mix input channels but can't add any; extra output channels are filled
  // by the output methods.
  RTC_DCHECK_LE(num_proc_channels_, num_input_channels_);
  if (input_num_frames_ != proc_num_frames_ || output_num_frames_ != proc_num_frames_) {
    // Scratch space at the processing length, shared by CopyFrom for resampled input and CopyTo
    // for samples waiting to be resampled. It holds nothing between calls.
    process_buffer_.reset(new BandChannelBuffer<float>(proc_num_frames_, num_proc_channels_));
  }
  if (input_num_frames_ != proc_num_frames_) {
    for (size_t i = 0; i < num_proc_channels_; ++i) {
      // One resampler per channel, because each carries filter history from one frame to the next
      // and channels must not share it.
      input_resamplers_.emplace_back(new PushSincResampler(input_num_frames_, proc_num_frames_));
    }
  }
  if (output_num_frames_ != proc_num_frames_) {
    for (size_t i = 0; i < num_proc_channels_; ++i) {
      output_resamplers_.emplace_back(new PushSincResampler(proc_num_frames_, output_num_frames_));
    }
  }
  if (num_bands_ > 1) {
    split_data_.reset(new DualChannelBuffer(proc_num_frames_, num_proc_channels_, num_bands_));
    splitting_filter_.reset(new SplittingFilter(num_proc_channels_, num_bands_, proc_num_frames_));
  }
}

AudioBuffer::~AudioBuffer() = default;

// The mix is marked stale when the pointer is handed out, not when samples are written. Code that
// writes through an older pointer after reading mixed_low_pass_data() has to fetch the view again,
// or the old mix is returned.
int16_t* const* AudioBuffer::channels() {
  mixed_low_pass_valid_ = false;
  return data_->Int16Data()->channels();
}

const int16_t* const* AudioBuffer::channels_const() const {
  return data_->Int16DataConst()->channels();
}

int16_t* const* AudioBuffer::split_bands(size_t channel) {
  mixed_low_pass_valid_ = false;
  return band_source()->Int16Data()->bands(channel);
}

// Indexed by band, then by sample. Without a split, band 0 is the full channel in data_.
const int16_t* const* AudioBuffer::split_bands_const(size_t channel) const {
  return band_source()->Int16DataConst()->bands(channel);
}

float* const* AudioBuffer::channels_f() {
  mixed_low_pass_valid_ = false;
  return data_->FloatData()->channels();
}

const float* const* AudioBuffer::channels_const_f() const {
  return data_->FloatDataConst()->channels();
}

float* const* AudioBuffer::split_bands_f(size_t channel) {
  mixed_low_pass_valid_ = false;
  return band_source()->FloatData()->bands(channel);
}

const float* const* AudioBuffer::split_bands_const_f(size_t channel) const {
  return band_source()->FloatDataConst()->bands(channel);
}

BandChannelBuffer<float>* AudioBuffer::split_data_f() {
  mixed_low_pass_valid_ = false;
  return band_source()->FloatData();
}

// With one processing channel this is band 0 itself, not a copy. Otherwise the mean is computed on
// first use and kept until a write view or a new frame clears the flag.
const int16_t* AudioBuffer::mixed_low_pass_data() {
  if (num_proc_channels_ == 1) return split_bands_const(0)[0];
  if (!mixed_low_pass_valid_) {
    if (!mixed_low_pass_channels_) {
      mixed_low_pass_channels_.reset(new BandChannelBuffer<int16_t>(num_split_frames_, 1));
    }
    int16_t* mixed = mixed_low_pass_channels_->channels()[0];
    for (size_t i = 0; i < num_split_frames_; ++i) {
      int32_t sum = 0;
      for (size_t c = 0; c < num_channels_; ++c) sum += split_bands_const(c)[0][i];
      // The cast keeps the division signed; dividing by a size_t would turn a negative sum into a
      // huge unsigned value. The quotient truncates toward zero, so 3 and -4 sum to -1 and give 0.
      mixed[i] = static_cast<int16_t>(sum / static_cast<int32_t>(num_channels_));
    }
    mixed_low_pass_valid_ = true;
  }
  return mixed_low_pass_channels_->channels()[0];
}

const int16_t* AudioBuffer::low_pass_reference(size_t channel) const {
  if (!reference_copied_) return nullptr;
  return low_pass_reference_channels_->channels()[channel];
}

// Both sample formats of the full band and of the split data get the same count, so a view in
// either format agrees with num_channels_.
void AudioBuffer::set_num_channels(size_t num_channels) {
  num_channels_ = num_channels;
  data_->Int16Data()->set_num_channels(num_channels);
  data_->FloatData()->set_num_channels(num_channels);
  if (split_data_) {
    split_data_->Int16Data()->set_num_channels(num_channels);
    split_data_->FloatData()->set_num_channels(num_channels);
  }
}

// Both input methods call this before writing samples, so that the full channel count is back in
// place and nothing derived from the last frame survives.
void AudioBuffer::StartOfFrame() {
  keyboard_data_ = nullptr;
  mixed_low_pass_valid_ = false;
  reference_copied_ = false;
  activity_ = AudioFrame::kVadUnknown;
  // The counts change only when a submodule lowered them; the whole frame is
  // overwritten next, so the conversions this may cause lose nothing.
  if (num_channels_ != num_proc_channels_) set_num_channels(num_proc_channels_);
}

void AudioBuffer::CopyFrom(const float* const* data, const StreamConfig& stream_config) {
  RTC_DCHECK_EQ(stream_config.num_frames(), input_num_frames_);
  StartOfFrame();
  // The keyboard channel follows the audio channels. Only the pointer is kept, so the caller's
  // samples must outlive any use of keyboard_data().
  if (stream_config.has_keyboard()) keyboard_data_ = data[stream_config.num_channels()];

  const float* const* source = data;
  // Mixing comes before resampling, so a single resampler is enough. With more than one processing
  // channel, the first num_proc_channels_ inputs are taken and the rest ignored.
  if (num_input_channels_ > 1 && num_proc_channels_ == 1) {
    if (!input_buffer_) input_buffer_.reset(new DualChannelBuffer(input_num_frames_, 1));
    float* mono = input_buffer_->FloatData()->channels()[0];
    for (size_t i = 0; i < input_num_frames_; ++i) {
      float sum = 0.f;
      for (size_t c = 0; c < num_input_channels_; ++c) sum += data[c][i];
      mono[i] = sum / num_input_channels_;
    }
    source = input_buffer_->FloatDataConst()->channels();
  }
  if (input_num_frames_ != proc_num_frames_) {
    for (size_t c = 0; c < num_proc_channels_; ++c) {
      input_resamplers_[c]->Resample(source[c], input_num_frames_,
                                     process_buffer_->channels()[c], proc_num_frames_);
    }
    source = process_buffer_->channels();
  }
  float* const* target = data_->FloatData()->channels();
  for (size_t c = 0; c < num_proc_channels_; ++c) {
    // Scaling comes last, so the mixing and resampling above work on the caller's unit range.
    FloatToFloatS16(source[c], proc_num_frames_, target[c]);
  }
}

// The caller must supply at least num_channels_ channel pointers, since each processed channel is
// written whatever the stream's own count is.
void AudioBuffer::CopyTo(const StreamConfig& stream_config, float* const* data) {
  RTC_DCHECK(stream_config.num_frames() == output_num_frames_);
  const bool resample = proc_num_frames_ != output_num_frames_;
  // Without resampling the scaled samples go straight to the caller; otherwise they pass through
  // the scratch buffer at the processing length.
  float* const* target = resample ? process_buffer_->channels() : data;
  const float* const* source = data_->FloatDataConst()->channels();
  for (size_t c = 0; c < num_channels_; ++c) {
    FloatS16ToFloat(source[c], proc_num_frames_, target[c]);
  }
  if (resample) {
    for (size_t c = 0; c < num_channels_; ++c) {
      output_resamplers_[c]->Resample(process_buffer_->channels()[c], proc_num_frames_, data[c],
                                      output_num_frames_);
    }
  }
  for (size_t c = num_channels_; c < stream_config.num_channels(); ++c) {
    // Channel 0 is already at the output rate here, so the extra channels need only a copy.
    memcpy(data[c], data[0], output_num_frames_ * sizeof(data[c][0]));
  }
}

void AudioBuffer::DeinterleaveFrom(const AudioFrame* frame) {
  RTC_DCHECK_EQ(frame->num_channels_, num_input_channels_);
  RTC_DCHECK_EQ(frame->samples_per_channel_, input_num_frames_);
  StartOfFrame();
  const bool resample = input_num_frames_ != proc_num_frames_;
  if (resample && !input_buffer_) {
    // CopyFrom makes this buffer with one channel, but only when num_proc_channels_ is 1, so
    // either path can reuse what the other made.
    input_buffer_.reset(new DualChannelBuffer(input_num_frames_, num_proc_channels_));
  }
  activity_ = frame->vad_activity_;
  int16_t* const* target =
      resample ? input_buffer_->Int16Data()->channels() : data_->Int16Data()->channels();
  const int16_t* interleaved = frame->data();
  if (num_proc_channels_ == 1) {
    DownmixInterleavedToMono(interleaved, input_num_frames_, num_input_channels_, target[0]);
  } else {
    for (size_t c = 0; c < num_proc_channels_; ++c) {
      for (size_t i = 0; i < input_num_frames_; ++i) {
        // Sample i of channel c sits at i times the input channel count plus c: for stereo, sample
        // 10 of channel 1 is at 21.
        target[c][i] = interleaved[i * num_input_channels_ + c];
      }
    }
  }
  if (resample) {
    // The 16-bit samples just written are read back as floats for the resampler. They are already
    // at 16-bit scale, so this path needs no scaling step.
    const float* const* source = input_buffer_->FloatDataConst()->channels();
    float* const* destination = data_->FloatData()->channels();
    for (size_t c = 0; c < num_proc_channels_; ++c) {
      input_resamplers_[c]->Resample(source[c], input_num_frames_, destination[c],
                                     proc_num_frames_);
    }
  }
}

void AudioBuffer::InterleaveTo(AudioFrame* frame, bool data_changed) {
  frame->vad_activity_ = activity_;
  // Returning before mutable_data() leaves the samples untouched and a muted frame muted.
  if (!data_changed) return;
  RTC_DCHECK_EQ(frame->samples_per_channel_, output_num_frames_);
  const DualChannelBuffer* source = data_.get();
  if (proc_num_frames_ != output_num_frames_) {
    const float* const* from = data_->FloatDataConst()->channels();
    float* const* to = output_buffer_->FloatData()->channels();
    for (size_t c = 0; c < num_channels_; ++c) {
      output_resamplers_[c]->Resample(from[c], proc_num_frames_, to[c], output_num_frames_);
    }
    source = output_buffer_.get();
  }
  const int16_t* const* channels = source->Int16DataConst()->channels();
  int16_t* interleaved = frame->mutable_data();
  const size_t frame_channels = frame->num_channels_;
  for (size_t c = 0; c < frame_channels; ++c) {
    // Channels map one to one only when the counts match. Otherwise channel 0 goes to every frame
    // channel, as when mono processing fills a stereo frame.
    const int16_t* from = frame_channels == num_channels_ ? channels[c] : channels[0];
    for (size_t i = 0; i < output_num_frames_; ++i) interleaved[i * frame_channels + c] = from[i];
  }
}

// Needs a processing length of 320 or 480, since the filter and split_data_ exist only then. Call
// it before reading or editing bands.
void AudioBuffer::SplitIntoFrequencyBands() {
  splitting_filter_->Analysis(data_.get(), split_data_.get());
}

// Overwrites data_ from the bands, so full-band edits made after the split are lost. It has the
// same length requirement as the split.
void AudioBuffer::MergeFrequencyBands() {
  splitting_filter_->Synthesis(split_data_.get(), data_.get());
}

// Keeps band 0 as it is now, so that later processing of the bands doesn't change what
// low_pass_reference() returns. The storage outlives the frame, but the flag makes it readable
// only until the next frame starts.
void AudioBuffer::CopyLowPassToReference() {
  reference_copied_ = true;
  if (!low_pass_reference_channels_ ||
      low_pass_reference_channels_->num_channels() != num_channels_) {
    low_pass_reference_channels_.reset(
        new BandChannelBuffer<int16_t>(num_split_frames_, num_proc_channels_));
  }
  for (size_t c = 0; c < num_proc_channels_; ++c) {
    memcpy(low_pass_reference_channels_->channels()[c], split_bands_const(c)[0],
           num_split_frames_ * sizeof(int16_t));
  }
}

}  // namespace webrtc

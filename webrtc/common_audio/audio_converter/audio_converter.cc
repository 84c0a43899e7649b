/*
 * Converts blocks of deinterleaved float audio between channel counts and frame lengths. Create
 * compares the channel counts, then the frame counts, and returns either one plain converter or a
 * chain of two, ordered so that resampling runs on the smaller channel count. Converters that
 * resample carry filter state from one block to the next, so an instance should serve a single
 * continuous stream. Sizes passed to Convert are totals over all channels, not frames per channel,
 * and are checked before any sample is touched.
 */
#include "webrtc/common_audio/audio_converter/audio_converter.h"

#include <string.h>

#include <vector>

#include "webrtc/common_audio/audio_converter/band_channel_buffer.h"
#include "webrtc/common_audio/resampler/push_sinc_resampler.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {
namespace {

// Chosen when both the channel count and the frame count already match, so the destination's frame
// count also holds for the source.
class CopyConverter final : public AudioConverter {
 public:
  CopyConverter(size_t src_channels, size_t src_frames, size_t dst_channels, size_t dst_frames)
      : AudioConverter(src_channels, src_frames, dst_channels, dst_frames) {}

  void Convert(const float* const* src, size_t src_size, float* const* dst,
               size_t dst_capacity) override {
    CheckSizes(src_size, dst_capacity);
    // Compares the pointer tables, not the sample addresses. Passing the same table twice leaves
    // the audio as it is and avoids a memcpy onto itself, which is undefined for overlapping
    // memory.
    if (src == dst)
      return;
    for (size_t channel = 0; channel < src_channels(); ++channel)
      memcpy(dst[channel], src[channel], dst_frames() * sizeof(float));
  }
};

// Copies one channel to all outputs. It reads only src[0], which is enough because the base
// constructor lets non-zero counts differ only if one of them is 1, so having more outputs than
// inputs means a mono source.
class UpmixConverter final : public AudioConverter {
 public:
  UpmixConverter(size_t src_channels, size_t src_frames, size_t dst_channels, size_t dst_frames)
      : AudioConverter(src_channels, src_frames, dst_channels, dst_frames) {}

  void Convert(const float* const* src, size_t src_size, float* const* dst,
               size_t dst_capacity) override {
    CheckSizes(src_size, dst_capacity);
    for (size_t i = 0; i < dst_frames(); ++i) {
      // Read before any output is written, so dst[0] may be the same memory as src[0].
      const float value = src[0][i];
      for (size_t channel = 0; channel < dst_channels(); ++channel)
        dst[channel][i] = value;
    }
  }
};

// Averages all source channels into dst[0]. Dividing by the channel count keeps the result within
// the range of the inputs: 30000 and 20000 sum to 50000 and come out as 25000.
class DownmixConverter final : public AudioConverter {
 public:
  DownmixConverter(size_t src_channels, size_t src_frames, size_t dst_channels,
                   size_t dst_frames)
      : AudioConverter(src_channels, src_frames, dst_channels, dst_frames) {}

  void Convert(const float* const* src, size_t src_size, float* const* dst,
               size_t dst_capacity) override {
    CheckSizes(src_size, dst_capacity);
    for (size_t i = 0; i < src_frames(); ++i) {
      float sum = 0;
      for (size_t channel = 0; channel < src_channels(); ++channel)
        sum += src[channel][i];
      dst[0][i] = sum / src_channels();
    }
  }
};

// Changes the frame length and keeps the channel count. Each channel has its own resampler, since
// the filter history of one channel must not leak into another.
class ResampleConverter final : public AudioConverter {
 public:
  ResampleConverter(size_t src_channels, size_t src_frames, size_t dst_channels,
                    size_t dst_frames)
      : AudioConverter(src_channels, src_frames, dst_channels, dst_frames) {
    for (size_t channel = 0; channel < src_channels; ++channel)
      resamplers_.push_back(std::make_unique<PushSincResampler>(src_frames, dst_frames));
  }

  void Convert(const float* const* src, size_t src_size, float* const* dst,
               size_t dst_capacity) override {
    CheckSizes(src_size, dst_capacity);
    for (size_t channel = 0; channel < resamplers_.size(); ++channel)
      resamplers_[channel]->Resample(src[channel], src_frames(), dst[channel], dst_frames());
  }

 private:
  std::vector<std::unique_ptr<PushSincResampler>> resamplers_;
};

// Runs its converters in turn through one intermediate buffer between each
// pair.
class CompositionConverter final : public AudioConverter {
 public:
  // The base class is initialized before converters_, so the end converters are read for their
  // layouts before the vector is moved.
  explicit CompositionConverter(std::vector<std::unique_ptr<AudioConverter>> converters)
      : AudioConverter(converters.front()->src_channels(), converters.front()->src_frames(),
                       converters.back()->dst_channels(), converters.back()->dst_frames()),
        converters_(std::move(converters)) {
    // A single converter would leave buffers_ empty, yet Convert takes its first and last element
    // unconditionally.
    RTC_CHECK_GE(converters_.size(), 2);
    // Each buffer has the output layout of the converter before it. For 2 x 480 to 1 x 160 there
    // is one buffer, of 480 frames and 1 channel.
    for (size_t i = 0; i + 1 < converters_.size(); ++i) {
      buffers_.push_back(std::make_unique<BandChannelBuffer<float>>(
          converters_[i]->dst_frames(), converters_[i]->dst_channels()));
    }
  }

  void Convert(const float* const* src, size_t src_size, float* const* dst,
               size_t dst_capacity) override {
    CheckSizes(src_size, dst_capacity);
    converters_.front()->Convert(src, src_size, buffers_.front()->channels(),
                                 buffers_.front()->size());
    // Skipped for a chain of two, where the first and last buffer are the same one. In the example
    // above 960 samples go in, 480 pass through the buffer and 160 come out.
    for (size_t i = 1; i + 1 < converters_.size(); ++i) {
      converters_[i]->Convert(buffers_[i - 1]->channels(), buffers_[i - 1]->size(),
                              buffers_[i]->channels(), buffers_[i]->size());
    }
    converters_.back()->Convert(buffers_.back()->channels(), buffers_.back()->size(), dst,
                                dst_capacity);
  }

 private:
  std::vector<std::unique_ptr<AudioConverter>> converters_;
  std::vector<std::unique_ptr<BandChannelBuffer<float>>> buffers_;
};

}  // namespace

AudioConverter::AudioConverter(size_t src_channels, size_t src_frames, size_t dst_channels,
                               size_t dst_frames)
    : src_channels_(src_channels),
      src_frames_(src_frames),
      dst_channels_(dst_channels),
      dst_frames_(dst_frames) {
  // Allows N to N, N to 1 and 1 to N; 2 to 3 aborts, as there is no rule for mixing it.
  RTC_CHECK(dst_channels == src_channels || dst_channels == 1 || src_channels == 1);
}

void AudioConverter::CheckSizes(size_t src_size, size_t dst_capacity) const {
  // The source size must match exactly, while the destination may be larger than needed. For 2
  // channels of 160 frames, 320 passes and 319 aborts.
  RTC_CHECK_EQ(src_size, src_channels() * src_frames());
  RTC_CHECK_GE(dst_capacity, dst_channels() * dst_frames());
}

std::unique_ptr<AudioConverter> AudioConverter::Create(size_t src_channels, size_t src_frames,
                                                       size_t dst_channels, size_t dst_frames) {
  std::vector<std::unique_ptr<AudioConverter>> steps;
  if (src_channels > dst_channels) {
    if (src_frames == dst_frames)
      return std::make_unique<DownmixConverter>(src_channels, src_frames, dst_channels,
                                                dst_frames);
    // Mixing first means that one channel is resampled instead of src_channels of them.
    steps.push_back(std::make_unique<DownmixConverter>(src_channels, src_frames, dst_channels,
                                                       src_frames));
    steps.push_back(std::make_unique<ResampleConverter>(dst_channels, src_frames, dst_channels,
                                                        dst_frames));
  } else if (src_channels < dst_channels) {
    if (src_frames == dst_frames)
      return std::make_unique<UpmixConverter>(src_channels, src_frames, dst_channels,
                                              dst_frames);
    // Resamples while the audio is still mono, then copies the result. An unsupported pair such as
    // 2 to 3 passes this step and aborts in the up-mix step below.
    steps.push_back(std::make_unique<ResampleConverter>(src_channels, src_frames, src_channels,
                                                        dst_frames));
    steps.push_back(std::make_unique<UpmixConverter>(src_channels, dst_frames, dst_channels,
                                                     dst_frames));
  } else if (src_frames == dst_frames) {
    return std::make_unique<CopyConverter>(src_channels, src_frames, dst_channels, dst_frames);
  } else {
    return std::make_unique<ResampleConverter>(src_channels, src_frames, dst_channels,
                                               dst_frames);
  }
  // Reached only with two steps, as the branches needing a single converter have returned.
  return std::make_unique<CompositionConverter>(std::move(steps));
}

}  // namespace webrtc

/*
 * Runs a second-order recursive filter in integer arithmetic over each channel's lowest band,
 * carrying its history from call to call. Initialize has to come first, as it sets the channels
 * and their coefficients.
 */
#include "webrtc/modules/audio_processing/low_cut_filter.h"

#include <algorithm>

#include "webrtc/common_audio/sig_proc_inline.h"
#include "webrtc/modules/audio_processing/audio_buffer.h"

namespace webrtc {
namespace {

constexpr int16_t kCoefficients8kHz[5] = {3798, -7596, 3798, 7807, -3733};
constexpr int16_t kCoefficients[5] = {4012, -8024, 4012, 8002, -3913};

}  // namespace

void LowCutFilter::Initialize(size_t num_channels, int sample_rate_hz) {
  channels_.assign(num_channels, ChannelState());
  for (ChannelState& state : channels_) {
    state.coefficients = sample_rate_hz == 8000 ? kCoefficients8kHz : kCoefficients;
  }
}

void LowCutFilter::Process(AudioBuffer* audio) {
  for (size_t c = 0; c < channels_.size(); ++c) {
    FilterChannel(c, audio->split_bands(c)[0], audio->num_frames_per_band());
  }
}

void LowCutFilter::FilterChannel(size_t channel, int16_t* samples, size_t length) {
  ChannelState& s = channels_[channel];
  const int16_t* k = s.coefficients;
  for (size_t i = 0; i < length; ++i) {
    // The sums stay below 2^31 (16-bit states, coefficients below 2^14);
    // only the low part's t x 4 wraps.
    int32_t t = (s.y1_lo * k[3] + s.y2_lo * k[4]) >> 15;
    t += s.y1_hi * k[3] + s.y2_hi * k[4];
    t = 2 * t + samples[i] * k[0] + s.x1 * k[1] + s.x2 * k[2];
    // The history moves oldest first, and x1 takes the input before the output overwrites
    // samples[i].
    s.x2 = s.x1;
    s.x1 = samples[i];
    s.y2_hi = s.y1_hi;
    s.y2_lo = s.y1_lo;
    // Splits t into t = hi * 8192 + lo / 4, keeping precision beyond 16 bits: 10000 gives hi 1 and
    // lo 7232, and 8192 + 1808 is 10000 again.
    s.y1_hi = static_cast<int16_t>(t >> 13);
    s.y1_lo = static_cast<int16_t>(SigProcWrapMul32(t, 4) & 0x7FFC);
    const int32_t rounded = std::min<int32_t>(134217727, std::max<int32_t>(-134217728, t + 2048));
    samples[i] = static_cast<int16_t>(rounded >> 12);
  }
}

}  // namespace webrtc

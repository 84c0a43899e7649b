/*
 * Splits each channel into bands and merges the bands again, with separate filter state per
 * channel. A band buffer of three bands goes through the float filter banks, any other through the
 * 16-bit QMF pair. That state carries from frame to frame, so one object serves one stream, with
 * its frames passed in order.
 */
#include "webrtc/modules/audio_processing/splitting_filter.h"

#include "webrtc/common_audio/sig_proc_qmf.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {

SplittingFilter::SplittingFilter(size_t num_channels, size_t num_bands, size_t num_frames)
    : num_bands_(num_bands) {
  RTC_CHECK(num_bands_ == 2 || num_bands_ == 3);
  // Only the vector for the chosen band count is filled, so the band buffers passed later must
  // have that same count.
  if (num_bands_ == 2) {
    two_bands_states_.resize(num_channels);
  } else {
    for (size_t i = 0; i < num_channels; ++i) {
      three_band_filter_banks_.emplace_back(new ThreeBandFilterBank(num_frames));
    }
  }
}

void SplittingFilter::Analysis(const DualChannelBuffer* data, DualChannelBuffer* bands) {
  if (bands->FloatDataConst()->num_bands() == 3) {
    const BandChannelBuffer<float>* in = data->FloatDataConst();
    BandChannelBuffer<float>* out = bands->FloatData();
    // The constructor set this channel count, so both buffers need at least that many channels.
    for (size_t c = 0; c < three_band_filter_banks_.size(); ++c) {
      three_band_filter_banks_[c]->Analysis(in->channels()[c], in->num_frames(), out->bands(c));
    }
    return;
  }
  const BandChannelBuffer<int16_t>* in = data->Int16DataConst();
  BandChannelBuffer<int16_t>* out = bands->Int16Data();
  for (size_t c = 0; c < two_bands_states_.size(); ++c) {
    // Held by reference, because the filter state must last until the channel's next frame.
    TwoBandFilterState& state = two_bands_states_[c];
    SigProcAnalysisQmf(in->channels()[c], in->num_frames(), out->bands(c)[0], out->bands(c)[1],
                       state.analysis_state1, state.analysis_state2);
  }
}

void SplittingFilter::Synthesis(const DualChannelBuffer* bands, DualChannelBuffer* data) {
  if (bands->FloatDataConst()->num_bands() == 3) {
    BandChannelBuffer<float>* out = data->FloatData();
    const BandChannelBuffer<float>* in = bands->FloatDataConst();
    // Here the output buffer sets the channel count; it may be lower than the constructor's but
    // must not exceed it.
    for (size_t c = 0; c < out->num_channels(); ++c) {
      three_band_filter_banks_[c]->Synthesis(in->bands(c), in->num_frames_per_band(),
                                             out->channels()[c]);
    }
    return;
  }
  BandChannelBuffer<int16_t>* out = data->Int16Data();
  const BandChannelBuffer<int16_t>* in = bands->Int16DataConst();
  for (size_t c = 0; c < out->num_channels(); ++c) {
    TwoBandFilterState& state = two_bands_states_[c];
    SigProcSynthesisQmf(in->bands(c)[0], in->bands(c)[1], in->num_frames_per_band(),
                        out->channels()[c], state.synthesis_state1, state.synthesis_state2);
  }
}

}  // namespace webrtc

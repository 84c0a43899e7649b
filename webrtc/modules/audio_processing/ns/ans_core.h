#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_NS_ANS_CORE_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_NS_ANS_CORE_H_

#include <stddef.h>
#include <stdint.h>

// The noise suppressor core: a single-channel frequency-domain suppressor over
// float samples in 16-bit scale. NsAnalyze estimates the noise spectrum and the
// speech probability of each block of the lowest band; NsProcess applies the
// suppression gain to the lowest band and one time-domain gain to the upper
// bands. All storage lives in the record: no call allocates after NsCreate.

namespace webrtc {

constexpr size_t kAnsMaxAnalysisLength = 512;
constexpr size_t kAnsMaxBins = kAnsMaxAnalysisLength / 2 + 1;
constexpr size_t kAnsTrackers = 3;
constexpr size_t kAnsHistogramBins = 1000;
constexpr size_t kAnsMaxHighBands = 2;

// The decision model of the speech features: thresholds and weights.
struct AnsPriorModel {
  float lrt_threshold;
  float flatness_threshold;
  float flatness_sign;
  float difference_threshold;
  float lrt_weight;
  float flatness_weight;
  float difference_weight;
};

// How the thresholds are re-learned from the feature histograms.
struct AnsThresholdConstants {
  float lrt_bin_width, flatness_bin_width, difference_bin_width;
  float lrt_average_range;
  float lrt_difference_factor;
  float flatness_factor;
  float smallest_flatness_position;
  float flatness_peak_spacing, difference_peak_spacing;
  float flatness_second_peak_ratio, difference_second_peak_ratio;
  float lrt_fluctuation_limit;
  float lrt_min, lrt_max;
  float flatness_min, flatness_max;
  float difference_min, difference_max;
  int smallest_flatness_weight, smallest_difference_weight;
};

struct AnsCore {
  uint32_t sample_rate;
  size_t block_length;     // samples consumed and produced per call
  size_t analysis_length;  // N
  size_t num_bins;         // K = N/2 + 1
  int policy;
  const float* window;
  float analysis_buffer[kAnsMaxAnalysisLength];
  float process_buffer[kAnsMaxAnalysisLength];
  float synthesis_buffer[kAnsMaxAnalysisLength];
  int initialized;

  float quantile_density[kAnsTrackers * kAnsMaxBins];
  float log_quantile[kAnsTrackers * kAnsMaxBins];
  float quantile[kAnsMaxBins];
  int tracker_counter[kAnsTrackers];
  int update_count;

  float gain_memory[kAnsMaxBins];  // the gain applied per bin by the last NsProcess
  float overdrive;
  float gain_floor;
  int gain_map;

  size_t fft_ip[256];
  float fft_w[256];
  int flatten_noise;
  int block_index;  // analysed non-silent blocks, from -1

  int update_mode;  // 2 re-learn every window, 1 once, 0 never
  int window_length;
  int countdown;
  AnsPriorModel prior_model;

  float noise[kAnsMaxBins];
  float noise_prev[kAnsMaxBins];
  float magn_prev_analyze[kAnsMaxBins];
  float magn_prev_process[kAnsMaxBins];
  float log_lrt_time_avg[kAnsMaxBins];
  float prior_speech_prob;

  float feature_flatness;
  float feature_lrt_mean;
  float feature_difference;
  float difference_normalizer;
  float energy_accumulator;

  float pause_magn[kAnsMaxBins];  // the conservative noise template
  float signal_energy;
  float magn_sum;
  float white_noise_level;
  float startup_magn_sum[kAnsMaxBins];
  // The start-up noise model learns only from blocks near the quietest one
  // seen (digital silence counts, at the magnitude floor of 1): their count
  // and that quietest mean magnitude per bin (0 before any block).
  int startup_learned_blocks;
  float quietest_mean_magn;
  float pink_numerator;
  float pink_exponent;
  float parametric_noise[kAnsMaxBins];
  AnsThresholdConstants threshold;

  int histogram_lrt[kAnsHistogramBins];
  int histogram_flatness[kAnsHistogramBins];
  int histogram_difference[kAnsHistogramBins];
  float speech_prob[kAnsMaxBins];
  float high_band_buffers[kAnsMaxHighBands][kAnsMaxAnalysisLength];
};

// An uninitialised core, or null when there is no memory.
AnsCore* NsCreate();
void NsFree(AnsCore* core);
// 0, or -1 for no core or a rate other than 8000, 16000, 32000, 48000.
int NsInit(AnsCore* core, uint32_t sample_rate);
// 0, or -1 for a policy above 4 (nothing changes).
int NsSetPolicy(AnsCore* core, int policy);
// Selects the doubled (flag 1) or the plain block and analysis lengths.
void WebRtcNs_set_extended(AnsCore* core, int flag);
// Analyses one block of the lowest band (null: zeros). Initialised core.
void NsAnalyze(AnsCore* core, const float* block);
// Suppresses one block of each band into out_bands (may be the inputs),
// delayed by N - B samples. Null band pointers mean zeros. Initialised core.
void NsProcess(AnsCore* core, const float* const* bands, size_t num_bands,
               float* const* out_bands);
// The prior speech probability, or -1 for no core or an uninitialised one.
float NsPriorSpeechProbability(const AnsCore* core);
// The noise spectrum (num_bins entries), or null for no core or an
// uninitialised one.
const float* NsNoiseEstimate(const AnsCore* core);
constexpr size_t NsNumFreq() { return kAnsMaxBins; }

// The sine-rise window of analysis length 128, 256 or 512 (null otherwise).
const float* AnsWindow(size_t analysis_length);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_NS_ANS_CORE_H_

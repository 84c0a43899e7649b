/*
 * Sets up and configures the state that the analysis and processing calls work on, and holds the
 * window tables they share. A core from NsCreate is unusable until NsInit succeeds, which resets
 * the signal history and learned state and selects policy 0 with the doubled lengths. A policy or
 * length choice therefore has to follow NsInit, and is lost when it is called again. The two query
 * functions check for a null or uninitialised core, while the setters expect a valid one.
 */
#include "webrtc/modules/audio_processing/ns/ans_core.h"

#include <math.h>
#include <string.h>

#include <new>

#include "webrtc/common_audio/real_dft_float.h"

namespace webrtc {
namespace {

struct Policy {
  float overdrive;
  float gain_floor;
  int gain_map;
  int flatten_noise;
};

// Indexed by policy number. Policy 4 is policy 2 with flatten_noise switched on.
constexpr Policy kPolicies[] = {
    {1.0f, 0.5f, 0, 0}, {1.0f, 0.25f, 1, 0}, {1.1f, 0.125f, 1, 0},
    {1.25f, 0.09f, 1, 0}, {1.1f, 0.125f, 1, 1},
};

// Initialised by position, so the order must match the fields of AnsThresholdConstants.
constexpr AnsThresholdConstants kThresholdConstants = {
    0.1f, 0.05f, 0.1f,  // bin widths: LRT, flatness, difference
    1.0f,               // LRT averaging range
    1.2f, 0.9f,         // threshold factors: LRT and difference, flatness
    0.6f,               // smallest flatness peak position
    0.1f, 0.2f,         // peak spacing for merging: flatness, difference
    0.5f, 0.5f,         // second-peak weight ratio: flatness, difference
    0.05f,              // LRT fluctuation limit
    0.2f, 1.0f, 0.1f, 0.95f, 0.16f, 1.0f,
    150, 150,
};

// window[i] = sin(pi/2 · min(1, i/L, (N - i)/L)), L = N - B: its square sums
// to one over blocks B apart.
struct Window {
  // For N = 256 and B = 160 the overlap is 96: the window rises over samples 0 to 96, stays at 1
  // up to 160, then falls. Sample i of the rise meets sample i + 160 of the previous block, a sine
  // and its cosine, so their squares add to 1.
  float values[kAnsMaxAnalysisLength];
  Window(size_t n, size_t block) {
    const double overlap = static_cast<double>(n - block);
    for (size_t i = 0; i < n; ++i) {
      double x = 1.0;
      x = fmin(x, i / overlap);
      x = fmin(x, (n - i) / overlap);
      values[i] = static_cast<float>(sin(M_PI / 2 * x));
    }
  }
};

// Gives 80/128 samples at 8000 Hz and 160/256 at the other rates, doubled when extended. Each
// analysis length that can result needs a table in AnsWindow, or the window pointer would be null.
void SetLengths(AnsCore* core, bool extended) {
  const bool narrow = core->sample_rate == 8000;
  core->block_length = (narrow ? 80 : 160) * (extended ? 2 : 1);
  core->analysis_length = (narrow ? 128 : 256) * (extended ? 2 : 1);
  core->num_bins = core->analysis_length / 2 + 1;
  core->window = AnsWindow(core->analysis_length);
}

void Fill(float* values, size_t count, float value) {
  for (size_t i = 0; i < count; ++i) values[i] = value;
}

}  // namespace

const float* AnsWindow(size_t analysis_length) {
  // The three tables are built together on the first call, whatever length is asked for, and are
  // shared by all cores.
  static const Window kWindow128(128, 80);
  static const Window kWindow256(256, 160);
  static const Window kWindow512(512, 320);
  switch (analysis_length) {
    case 128: return kWindow128.values;
    case 256: return kWindow256.values;
    case 512: return kWindow512.values;
    default: return nullptr;
  }
}

AnsCore* NsCreate() {
  AnsCore* core = new (std::nothrow) AnsCore();
  if (core) core->initialized = 0;
  return core;
}

void NsFree(AnsCore* core) { delete core; }

int NsInit(AnsCore* core, uint32_t sample_rate) {
  if (!core) return -1;
  if (sample_rate != 8000 && sample_rate != 16000 && sample_rate != 32000 &&
      sample_rate != 48000) {
    return -1;
  }
  AnsWindow(0);  // the window tables exist before the first block
  core->sample_rate = sample_rate;
  SetLengths(core, true);

  memset(core->process_buffer, 0, sizeof(core->process_buffer));
  core->fft_ip[0] = 0;
  // Run on zeros and its output cleared again: what remains of this call is the content of fft_ip
  // and fft_w.
  SigProcRealDftFloat(core->analysis_length, 1, core->process_buffer, core->fft_ip, core->fft_w);
  memset(core->process_buffer, 0, sizeof(core->process_buffer));

  memset(core->high_band_buffers, 0, sizeof(core->high_band_buffers));
  memset(core->quantile, 0, sizeof(core->quantile));
  memset(core->analysis_buffer, 0, sizeof(core->analysis_buffer));
  memset(core->synthesis_buffer, 0, sizeof(core->synthesis_buffer));
  memset(core->noise, 0, sizeof(core->noise));
  memset(core->noise_prev, 0, sizeof(core->noise_prev));
  memset(core->magn_prev_analyze, 0, sizeof(core->magn_prev_analyze));
  memset(core->magn_prev_process, 0, sizeof(core->magn_prev_process));
  memset(core->pause_magn, 0, sizeof(core->pause_magn));
  memset(core->speech_prob, 0, sizeof(core->speech_prob));
  memset(core->startup_magn_sum, 0, sizeof(core->startup_magn_sum));
  memset(core->parametric_noise, 0, sizeof(core->parametric_noise));
  memset(core->histogram_lrt, 0, sizeof(core->histogram_lrt));
  memset(core->histogram_flatness, 0, sizeof(core->histogram_flatness));
  memset(core->histogram_difference, 0, sizeof(core->histogram_difference));

  Fill(core->quantile_density, kAnsTrackers * kAnsMaxBins, 0.3f);
  // A start at e^8, about 2981, well above quiet noise. With delta 40, the first tracker's first
  // step is 30/67 down or 10/67 up in the log domain.
  Fill(core->log_quantile, kAnsTrackers * kAnsMaxBins, 8.0f);
  // A third of a 200-block cycle apart, so the trackers finish in turn and not on the same block.
  core->tracker_counter[0] = 66;
  core->tracker_counter[1] = 133;
  core->tracker_counter[2] = 200;
  core->update_count = 0;
  Fill(core->gain_memory, kAnsMaxBins, 1.0f);

  NsSetPolicy(core, 0);

  core->block_index = -1;
  core->update_mode = 2;
  core->window_length = 500;
  core->countdown = 500;
  // Until the first window of 500 blocks has been learned, the LRT carries the full weight and the
  // other two features none.
  core->prior_model = {0.5f, 0.5f, 1.0f, 0.5f, 1.0f, 0.f, 0.f};
  Fill(core->log_lrt_time_avg, kAnsMaxBins, 0.5f);
  core->prior_speech_prob = 0.5f;
  core->feature_flatness = 0.5f;
  core->feature_lrt_mean = 0.5f;
  core->feature_difference = 0.5f;
  core->difference_normalizer = 0.f;
  core->energy_accumulator = 0.f;
  core->signal_energy = 0.f;
  core->magn_sum = 0.f;
  core->white_noise_level = 0.f;
  core->startup_learned_blocks = 0;
  core->quietest_mean_magn = 0.f;
  core->pink_numerator = 0.f;
  core->pink_exponent = 0.f;
  core->threshold = kThresholdConstants;
  core->initialized = 1;
  return 0;
}

int NsSetPolicy(AnsCore* core, int policy) {
  // The cast turns a negative policy into a huge number, so one comparison rejects both ends of
  // the range.
  if (static_cast<unsigned>(policy) > 4u) return -1;
  core->flatten_noise = 0;
  core->policy = policy;
  const Policy& p = kPolicies[policy];
  core->overdrive = p.overdrive;
  core->gain_floor = p.gain_floor;
  core->gain_map = p.gain_map;
  core->flatten_noise = p.flatten_noise;
  return 0;
}

// Changes the lengths and the window but leaves the buffers and learned spectra as they are.
void WebRtcNs_set_extended(AnsCore* core, int flag) { SetLengths(core, flag != 0); }

float NsPriorSpeechProbability(const AnsCore* core) {
  if (!core || core->initialized != 1) return -1.f;
  return core->prior_speech_prob;
}

// The pointer leads into the core: NsAnalyze overwrites the values, and NsFree ends its validity.
const float* NsNoiseEstimate(const AnsCore* core) {
  if (!core || core->initialized != 1) return nullptr;
  return core->noise;
}

}  // namespace webrtc

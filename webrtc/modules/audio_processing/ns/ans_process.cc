// NsProcess: the Wiener gain per bin, overlap-add synthesis of the lowest
// band and one time-domain gain for the upper bands.

#include <math.h>
#include <string.h>

#include <algorithm>

#include "webrtc/common_audio/real_dft_float.h"
#include "webrtc/modules/audio_processing/ns/ans_core.h"
#include "webrtc/modules/audio_processing/ns/ans_spectrum.h"

namespace webrtc {
namespace {

constexpr int kStartupBlocks = 50;
constexpr int kGainMapStartBlock = 200;

float Limit16(float x) { return std::min(32767.f, std::max(-32768.f, x)); }

// Emits block-length samples from the front of the synthesis buffer.
void EmitSynthesis(AnsCore* core, float* out) {
  const size_t b = core->block_length;
  const size_t n = core->analysis_length;
  for (size_t i = 0; i < b; ++i) out[i] = Limit16(core->synthesis_buffer[i]);
  memmove(core->synthesis_buffer, core->synthesis_buffer + b, (n - b) * sizeof(float));
  memset(core->synthesis_buffer + n - b, 0, b * sizeof(float));
}

// The block's energy rescaling of policies 1 to 4, weighted by the prior
// speech probability.
float GainMapFactor(const AnsCore& core, const float* block, float windowed_energy) {
  if (!core.gain_map || core.block_index <= kGainMapStartBlock) return 1.f;
  float energy = 0.f;
  for (size_t i = 0; i < core.analysis_length; ++i) energy += block[i] * block[i];
  const float g = sqrtf(energy / (windowed_energy + 1.f));
  float rise = 1.f;
  if (g > 0.5f) {
    rise = 1.f + 1.3f * (g - 0.5f);
    if (g * rise > 1.f) rise = 1.f / g;
  }
  float fall = 1.f;
  if (g < 0.5f) fall = 1.f - 0.3f * (0.5f - std::max(g, core.gain_floor));
  return core.prior_speech_prob * rise + (1.f - core.prior_speech_prob) * fall;
}

// One gain for every upper band from the speech probability and the gains of
// the top quarter of the lowest band.
float UpperBandGain(const AnsCore& core) {
  const size_t bins = core.num_bins;
  const size_t width = bins / 4;
  float probability = 0.f, gain = 0.f;
  for (size_t k = bins - width - 1; k < bins - 1; ++k) {
    probability += core.speech_prob[k];
    gain += core.gain_memory[k];
  }
  probability /= width;
  gain /= width;
  float process_sum = 0.f, analysis_sum = 0.f;
  for (size_t k = 0; k < bins; ++k) {
    process_sum += core.magn_prev_process[k];
    analysis_sum += core.magn_prev_analyze[k];
  }
  // Before any analysed block the analysis magnitudes are all zero; the
  // probability is then taken as it is rather than divided by zero.
  if (analysis_sum > 0.f) probability *= process_sum / analysis_sum;
  const float m = 0.5f * (1.f + tanhf(2.f * probability - 1.f));
  const float blended = probability >= 0.5f ? 0.25f * m + 0.75f * gain : 0.5f * m + 0.5f * gain;
  return std::min(1.f, std::max(core.gain_floor, blended));
}

}  // namespace

void NsProcess(AnsCore* core, const float* const* bands, size_t num_bands,
               float* const* out_bands) {
  const size_t b = core->block_length;
  const size_t n = core->analysis_length;
  const size_t bins = core->num_bins;
  const size_t high_bands = std::min(num_bands > 1 ? num_bands - 1 : 0, kAnsMaxHighBands);

  AnsShiftIn(*core, bands[0], core->process_buffer);
  for (size_t h = 0; h < high_bands; ++h) {
    AnsShiftIn(*core, bands[h + 1], core->high_band_buffers[h]);
  }

  float block[kAnsMaxAnalysisLength];
  const float windowed_energy = AnsWindowBlock(*core, core->process_buffer, block);
  float high_gain = 1.f;
  if (windowed_energy == 0.f) {
    // The noise estimate that digital silence taught the analysis is the
    // one the next noise update starts from: else a talker's pause would
    // hand his own level back as the noise.
    for (size_t k = 0; k < bins; ++k) core->noise_prev[k] = core->noise[k];
    EmitSynthesis(core, out_bands[0]);
  } else {
    AnsSpectrum spectrum;
    AnsTransform(core, block, &spectrum);
    const float* magn = spectrum.magn;
    if (core->block_index < kStartupBlocks) {
      for (size_t k = 0; k < bins; ++k) core->startup_magn_sum[k] += magn[k];
    }
    for (size_t k = 0; k < bins; ++k) {
      const float noise = core->noise[k];
      const float post = magn[k] > noise ? magn[k] / (noise + 0.0001f) - 1.f : 0.f;
      const float prior = 0.98f * (core->magn_prev_process[k] / (core->noise_prev[k] + 0.0001f)) *
                              core->gain_memory[k] +
                          (1.f - 0.98f) * post;
      float gain = prior / (core->overdrive + prior);
      gain = std::min(1.f, std::max(core->gain_floor, gain));
      if (core->block_index < kStartupBlocks) {
        float parametric = (core->startup_magn_sum[k] - core->overdrive * core->parametric_noise[k]) /
                           (core->startup_magn_sum[k] + 0.0001f);
        parametric = std::min(1.f, std::max(core->gain_floor, parametric));
        gain = (gain * core->block_index + parametric * (kStartupBlocks - core->block_index)) /
               kStartupBlocks;
      }
      core->gain_memory[k] = gain;
      spectrum.real[k] *= gain;
      spectrum.imag[k] *= gain;
    }
    for (size_t k = 0; k < bins; ++k) {
      core->magn_prev_process[k] = magn[k];
      core->noise_prev[k] = core->noise[k];
    }

    block[0] = spectrum.real[0];
    block[1] = spectrum.real[bins - 1];
    for (size_t k = 1; k < bins - 1; ++k) {
      block[2 * k] = spectrum.real[k];
      block[2 * k + 1] = spectrum.imag[k];
    }
    SigProcRealDftFloat(n, -1, block, core->fft_ip, core->fft_w);
    const float scale = 2.f / n;
    for (size_t i = 0; i < n; ++i) block[i] *= scale;

    const float factor = GainMapFactor(*core, block, windowed_energy);
    for (size_t i = 0; i < n; ++i) core->synthesis_buffer[i] += factor * core->window[i] * block[i];
    EmitSynthesis(core, out_bands[0]);
    if (high_bands > 0) high_gain = UpperBandGain(*core);
  }
  // The upper bands come out delayed by N - B samples like the lowest one;
  // a silent lowest band passes them without gain.
  for (size_t h = 0; h < high_bands; ++h) {
    for (size_t i = 0; i < b; ++i) {
      out_bands[h + 1][i] = Limit16(high_gain * core->high_band_buffers[h][i]);
    }
  }
}

}  // namespace webrtc

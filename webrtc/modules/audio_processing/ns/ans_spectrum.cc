/*
 * Turns a block of samples into the spectrum that gains and noise estimates work on. AnsShiftIn
 * adds the block to a sliding buffer, AnsWindowBlock copies it out windowed, and AnsTransform runs
 * the in-place transform and unpacks it. An energy of exactly 0 from the window step lets a caller
 * skip the transform.
 */
#include "webrtc/modules/audio_processing/ns/ans_spectrum.h"

#include <math.h>
#include <string.h>

#include "webrtc/common_audio/real_dft_float.h"

namespace webrtc {

void AnsShiftIn(const AnsCore& core, const float* block, float* buffer) {
  const size_t keep = core.analysis_length - core.block_length;
  memmove(buffer, buffer + core.block_length, keep * sizeof(float));
  if (block) {
    memcpy(buffer + keep, block, core.block_length * sizeof(float));
  } else {
    memset(buffer + keep, 0, core.block_length * sizeof(float));
  }
}

float AnsWindowBlock(const AnsCore& core, const float* buffer, float* windowed) {
  float energy = 0.f;
  for (size_t i = 0; i < core.analysis_length; ++i) {
    windowed[i] = core.window[i] * buffer[i];
    energy += windowed[i] * windowed[i];
  }
  return energy;
}

void AnsTransform(AnsCore* core, float* windowed, AnsSpectrum* spectrum) {
  const size_t last = core->num_bins - 1;
  SigProcRealDftFloat(core->analysis_length, 1, windowed, core->fft_ip, core->fft_w);
  // The transform packs the two purely real bins, first and last, into elements 0 and 1; bin k
  // between them sits at 2k and 2k + 1.
  spectrum->real[0] = windowed[0];
  spectrum->imag[0] = 0.f;
  spectrum->real[last] = windowed[1];
  spectrum->imag[last] = 0.f;
  spectrum->magn[0] = fabsf(spectrum->real[0]) + 1.f;
  spectrum->magn[last] = fabsf(spectrum->real[last]) + 1.f;
  for (size_t k = 1; k < last; ++k) {
    spectrum->real[k] = windowed[2 * k];
    spectrum->imag[k] = windowed[2 * k + 1];
    spectrum->magn[k] =
        sqrtf(spectrum->real[k] * spectrum->real[k] + spectrum->imag[k] * spectrum->imag[k]) + 1.f;
  }
}

}  // namespace webrtc

// Feeds arbitrary samples to the signal-processing routines, the fixed-ratio
// resamplers, the QMF bank, linear prediction, the fixed-point FFT and the
// voice activity detector. Checks what must hold for any input: decisions
// are 0 or 1, the square roots stay within their range, and nothing reads or
// writes outside its buffers (the sanitizers watch).

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "webrtc/common_audio/resampler/fixed_ratio_resamplers.h"
#include "webrtc/common_audio/resampler/resample_by_2.h"
#include "webrtc/common_audio/signal_processing_library.h"
#include "webrtc/common_audio/vad/vad_core.h"

namespace webrtc {
namespace {

// The input's samples, repeated to at least `length`.
std::vector<int16_t> Samples(const std::vector<int16_t>& input, size_t length) {
  std::vector<int16_t> out(length, 0);
  // The emptiness test comes before the modulo, which would otherwise divide by zero; empty input
  // yields all zeros.
  for (size_t i = 0; i < length && !input.empty(); ++i)
    out[i] = input[i % input.size()];
  return out;
}

void Check(bool condition) {
  if (!condition)
    abort();
}

void Routines(const std::vector<int16_t>& x) {
  // Written as i + 1 < size so that an empty vector does not wrap the unsigned bound; an odd last
  // sample is left out.
  for (size_t i = 0; i + 1 < x.size(); i += 2) {
    // Joins two samples into one 32-bit value. Going through uint16_t stops a negative low half
    // from spreading its sign over the high half: 1 and -1 give 0x0001FFFF.
    const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(x[i])) << 16 |
                                           static_cast<uint16_t>(x[i + 1]));
    // 46341 is the square root of 2^31 rounded up, reached for the most negative input.
    Check(SigProcSqrt(v) <= 46341 && SigProcSqrt(v) >= 0);
    // Held in 64 bits because 46341 squared, the upper bound tested for the largest inputs, does
    // not fit in 32.
    const int64_t root = SigProcSqrtFloor(v);
    Check(v < 0 ? root == 0 : root * root <= v && (root + 1) * (root + 1) > v);
    // Divisors come straight from the samples, so zero and negative ones are exercised too.
    SigProcDiv32By16(v, x[i]);
    SigProcDiv32By16Res16(v, x[i + 1]);
  }
  int scale;
  SigProcEnergy(x.data(), x.size(), &scale);
  SigProcMaxAbsValue16(x.data(), x.size());
  std::vector<int16_t> out(x.size());
  SigProcScaleAndAddVectorsWithRound(x.data(), 3, x.data(), -7, 5, out.data(), x.size());
  if (!x.empty()) {
    // The delay keeps the filter within the input; an output one too long
    // for the input must be refused.
    const size_t factor = 1 + static_cast<uint16_t>(x[0]) % 4;
    const size_t taps = 1 + static_cast<uint16_t>(x[0]) % 8;
    // x also serves as the coefficient array, so the filter may not be longer than x.
    const size_t coefficients = taps < x.size() ? taps : x.size();
    const size_t out_length = 1 + x.size() / factor;
    std::vector<int16_t> decimated(out_length);
    const int result = SigProcDownsampleFast(x.data(), x.size(), decimated.data(), out_length,
                                             x.data(), coefficients, static_cast<int>(factor),
                                             coefficients - 1);
    // Index of the last input sample read, plus one. Ten samples with x[0] = 1 give factor 2, two
    // coefficients and six outputs, which need 12 samples and must be refused; a single sample
    // with x[0] = 1 needs just 1 and is accepted.
    const size_t needed = coefficients - 1 + factor * (out_length - 1) + 1;
    Check(result == (x.size() < needed ? -1 : 0));
  }
}

void LinearPrediction(const std::vector<int16_t>& input, size_t order) {
  const std::vector<int16_t> x = Samples(input, 240);
  int32_t r[kSigProcMaxLpcOrder + 1];
  int scale;
  SigProcAutoCorrelation(x.data(), x.size(), order, r, &scale);
  int16_t a[kSigProcMaxLpcOrder + 1], k[kSigProcMaxLpcOrder];
  const int16_t stable = SigProcLevinsonDurbin(r, a, k, order);
  Check(stable == 0 || stable == 1);
  // The synthesis filter runs only on coefficients reported as stable, starting from zero state.
  if (stable) {
    int16_t state[kSigProcMaxLpcOrder] = {0}, state_low[kSigProcMaxLpcOrder] = {0};
    int16_t out[240], out_low[240];
    SigProcFilterAr(a, order + 1, x.data(), x.size(), state, order, state_low, order, out,
                    out_low, x.size());
  }
}

// Splits 640 samples into two bands of 320 and joins them again, with separate filter states for
// the two directions.
void Qmf(const std::vector<int16_t>& input) {
  const std::vector<int16_t> x = Samples(input, 640);
  int32_t a[6] = {0}, b[6] = {0}, c[6] = {0}, d[6] = {0};
  int16_t low[320], high[320], out[640];
  SigProcAnalysisQmf(x.data(), 640, low, high, a, b);
  SigProcSynthesisQmf(low, high, 320, out, c, d);
}

void FixedFft(const std::vector<int16_t>& input, int order) {
  SigProcRealFft* fft = SigProcRealFftCreate(order);
  const size_t n = size_t{1} << order;
  const std::vector<int16_t> x = Samples(input, n);
  std::vector<int16_t> spectrum(n + 2), out(n);
  Check(SigProcRealForwardFft(fft, x.data(), spectrum.data()) == 0);
  // The inverse gets raw samples instead of the forward result, which reaches spectra that a
  // forward transform might not produce.
  const std::vector<int16_t> arbitrary = Samples(input, n + 2);
  const int scale = SigProcRealInverseFft(fft, arbitrary.data(), out.data());
  Check(scale >= 0 && scale <= 2 * order);
  SigProcRealFftFree(fft);
}

void Resamplers(const std::vector<int16_t>& input) {
  const std::vector<int16_t> x = Samples(input, 480);
  int16_t out[480];
  std::vector<int32_t> scratch(496);
  SigProcResampleState48To16 s1;
  SigProcResampleState16To48 s2;
  SigProcResampleState48To8 s3;
  SigProcResampleState22To16 s4;
  SigProcResampleState16To22 s5;
  SigProcResampleState22To8 s6;
  SigProcResampleState8To22 s7;
  SigProcResampleReset(&s1);
  SigProcResampleReset(&s2);
  SigProcResampleReset(&s3);
  SigProcResampleReset(&s4);
  SigProcResampleReset(&s5);
  SigProcResampleReset(&s6);
  SigProcResampleReset(&s7);
  // The second round starts from the filter states the first one left behind, not from the reset
  // ones.
  for (int round = 0; round < 2; ++round) {
    SigProcResample48To16(x.data(), out, &s1, scratch.data());
    SigProcResample16To48(x.data(), out, &s2, scratch.data());
    SigProcResample48To8(x.data(), out, &s3, scratch.data());
    SigProcResample22To16(x.data(), out, &s4, scratch.data());
    SigProcResample16To22(x.data(), out, &s5, scratch.data());
    SigProcResample22To8(x.data(), out, &s6, scratch.data());
    SigProcResample8To22(x.data(), out, &s7, scratch.data());
  }
  int32_t state[8] = {0};
  SigProcDownsampleBy2(x.data(), x.size(), out, state);
  // Continues with the state left by the downsampler; 240 samples in fill the 480 of out.
  SigProcUpsampleBy2(x.data(), 240, out, state);
}

// One instance goes through all twelve combinations of rate and duration, so model, filter and
// hangover state carry over between them. The check also rejects -1, since these frames are all
// valid.
void Vad(const std::vector<int16_t>& input, int mode) {
  VadInstance* vad = VadCreate();
  WebRtcVad_Init(vad);
  WebRtcVad_set_mode(vad, mode);
  const int rates[] = {8000, 16000, 32000, 48000};
  for (int rate : rates) {
    for (int ms = 10; ms <= 30; ms += 10) {
      const size_t length = static_cast<size_t>(rate / 1000 * ms);
      const std::vector<int16_t> frame = Samples(input, length);
      const int decision = VadProcess(vad, rate, frame.data(), length);
      Check(decision == 0 || decision == 1);
    }
  }
  VadFree(vad);
}

}  // namespace
}  // namespace webrtc

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace webrtc;
  SigProcInit();
  if (size < 1)
    return 0;
  const uint8_t selector = data[0];
  // The first byte is the selector and a trailing odd byte is dropped; one byte of input gives an
  // empty vector.
  std::vector<int16_t> samples((size - 1) / 2);
  // Copied because data + 1 need not be aligned for int16_t.
  memcpy(samples.data(), data + 1, samples.size() * 2);
  // The remainder picks the target and the quotient its parameter: selector 15 gives case 3 with
  // FFT order 2.
  switch (selector % 6) {
    case 0:
      Routines(samples);
      break;
    case 1:
      LinearPrediction(samples, 1 + (selector / 6) % kSigProcMaxLpcOrder);
      break;
    case 2:
      Qmf(samples);
      break;
    case 3:
      FixedFft(samples, (selector / 6) % (kSigProcMaxFftOrder + 1));
      break;
    case 4:
      Resamplers(samples);
      break;
    default:
      Vad(samples, (selector / 6) % 4);
      break;
  }
  return 0;
}

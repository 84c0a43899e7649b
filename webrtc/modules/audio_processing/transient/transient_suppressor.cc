/*
 * Takes 10 ms chunks, keeps a window of recent input per channel and puts out audio delayed by
 * that window less one chunk. Suppress counts key presses and shifts the histories; while
 * detection is on it also picks soft or hard restoration, rates the chunk with the detector and
 * runs each channel through a windowed FFT, restoration and overlap-add. The output comes from the
 * overlap-add buffer when suppression is on, otherwise from the plain input history. Init must
 * succeed first, and chunks must arrive in order, because buffers, counters and the smoothed
 * detector value carry over between calls.
 */
#include "webrtc/modules/audio_processing/transient/transient_suppressor.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "webrtc/common_audio/real_dft_float.h"
#include "webrtc/modules/audio_processing/ns/ans_core.h"
#include "webrtc/modules/audio_processing/transient/spectral_restoration.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

// A press adds 100 and every chunk takes 1 away, so a lone press peaks at 99 and stays under the
// threshold. A second press d chunks later reaches 199 - d, which passes 100 for d up to 98.
constexpr int kKeypressPenalty = 100;
constexpr int kTypingThreshold = 100;
constexpr int kChunksUntilNotTyping = 400;  // 4 s
constexpr float kVoiceThreshold = 0.02f;
constexpr int kHardRestorationOffsetDelay = 3;
constexpr int kHardRestorationOnsetDelay = 80;
constexpr float kMeanIIRCoefficient = 0.5f;
constexpr float kDetectorSmoothing = 0.1f;
constexpr float kDetectorSmoothingWithReference = 0.6f;
constexpr float kHardRestorationExponent = 50.f;
constexpr float kHardRestorationExponentWithReference = 200.f;

// window[i] = sin(pi (i - 32) / 960) for 32 <= i <= 992: its square sums to
// one over windows 480 apart.
struct Window1024 {
  float values[1024];
  Window1024() {
    for (int i = 0; i < 1024; ++i) {
      values[i] = i >= 32 && i <= 992 ? static_cast<float>(sin(M_PI * (i - 32) / 960.0)) : 0.f;
    }
  }
};

const float* WindowFor(size_t analysis_length) {
  if (analysis_length == 1024) {
    // Built once on first use and kept until exit, since Setup stores only the raw pointer.
    static const Window1024 kWindow;
    return kWindow.values;
  }
  return AnsWindow(analysis_length);  // the same sine-rise rule
}

// Zero marks an unsupported rate; Init applies the same test to the detection rate.
size_t AnalysisLength(int rate) {
  switch (rate) {
    case 8000: return 128;
    case 16000: return 256;
    case 32000: return 512;
    case 48000: return 1024;
    default: return 0;
  }
}

}  // namespace

int TransientSuppressor::Init(int sample_rate_hz, int detection_rate_hz, int num_channels) {
  Setup setup;
  setup.analysis_length = AnalysisLength(sample_rate_hz);
  if (setup.analysis_length == 0) return -1;
  if (AnalysisLength(detection_rate_hz) == 0 || num_channels <= 0) return -1;
  setup.chunk_length = static_cast<size_t>(sample_rate_hz / 100);
  // Keeps the unsigned buffer_delay below from wrapping.
  if (setup.analysis_length < setup.chunk_length) return -1;
  setup.detector.reset(new TransientDetector(detection_rate_hz));
  setup.detection_length = static_cast<size_t>(detection_rate_hz / 100);
  setup.buffer_delay = setup.analysis_length - setup.chunk_length;
  setup.bins = setup.analysis_length / 2 + 1;
  setup.num_channels = num_channels;
  const size_t n = setup.analysis_length;
  setup.input_buffer.assign(n * num_channels, 0.f);
  setup.output_buffer.assign(n * num_channels, 0.f);
  setup.fft_ip.assign(std::max<size_t>(2 + static_cast<size_t>(sqrt(n)), SigProcRealDftIpSize(n)),
                      0);
  setup.fft_w.assign(n / 2, 0.f);
  setup.spectral_mean.assign(setup.bins * num_channels, 0.f);
  setup.fft_buffer.assign(n + 2, 0.f);
  setup.magnitudes.assign(setup.bins, 0.f);
  setup.window = WindowFor(n);
  setup.mean_factor.resize(setup.bins);
  // Two sigmoids form a valley: about 9.5 at bin 0, 5 at bin 3, almost 0 around bin 20, 5 again at
  // bin 60 and near 10 above. The bin numbers are fixed, so the valley's place in Hz moves with
  // the sample rate.
  for (size_t i = 0; i < setup.bins; ++i) {
    setup.mean_factor[i] = static_cast<float>(10.0 / (1.0 + exp(static_cast<double>(i) - 3.0)) +
                                              10.0 / (1.0 + exp(0.3 * (60.0 - i))));
  }
  // Built aside: a refused Init leaves the working set-up as it was.
  s_ = std::move(setup);
  detector_smoothed_ = 0.f;
  keypress_counter_ = 0;
  chunks_since_keypress_ = 0;
  detection_enabled_ = false;
  suppression_enabled_ = false;
  use_hard_restoration_ = false;
  chunks_since_voice_change_ = 0;
  seed_ = 182;
  using_reference_ = false;
  return 0;
}

int TransientSuppressor::Suppress(float* data, size_t data_length, int num_channels,
                                  const float* detection_data, size_t detection_length,
                                  const float* reference_data, size_t reference_length,
                                  float voice_probability, bool key_pressed) {
  // Written as a negated range so that a NaN probability is refused too. All these checks come
  // before UpdateKeypress, so a refused call counts no press.
  if (!s_.detector || !data || data_length != s_.chunk_length ||
      num_channels != s_.num_channels || !(voice_probability >= 0.f && voice_probability <= 1.f)) {
    return -1;
  }
  if (detection_data && detection_length != s_.detection_length) return -1;

  UpdateKeypress(key_pressed);
  const size_t n = s_.analysis_length;
  const size_t chunk = s_.chunk_length;
  const size_t delay = s_.buffer_delay;
  for (int c = 0; c < num_channels; ++c) {
    float* input = &s_.input_buffer[c * n];
    // Drops the oldest chunk and appends the newest. The ranges can overlap (at 48 kHz 544 samples
    // move down by 480), hence memmove.
    memmove(input, input + chunk, delay * sizeof(float));
    memcpy(input + delay, data + c * chunk, chunk * sizeof(float));
    // Overlap-add runs from the first press, before suppression is on, so earlier frames are
    // already summed in when the output switches to this buffer. The zeroed tail is where the next
    // frame adds new samples.
    if (detection_enabled_) {
      float* output = &s_.output_buffer[c * n];
      memmove(output, output + chunk, delay * sizeof(float));
      memset(output + delay, 0, chunk * sizeof(float));
    }
  }

  if (detection_enabled_) {
    UpdateRestoration(voice_probability);
    if (!detection_data) {
      detection_data = &s_.input_buffer[delay];
      detection_length = chunk;
    }
    const float detector = s_.detector->Detect(detection_data, detection_length,
                                               reference_data, reference_length);
    if (detector < 0.f) return -1;
    using_reference_ = s_.detector->UsesReference();
    const float smoothing = using_reference_ ? kDetectorSmoothingWithReference : kDetectorSmoothing;
    // Rises at once and decays gradually: after a 1.0, a detector value of 0 leaves 0.1 without a
    // reference and 0.6 with one.
    detector_smoothed_ = detector >= detector_smoothed_
                             ? detector
                             : smoothing * detector_smoothed_ + (1.f - smoothing) * detector;
    for (int c = 0; c < num_channels; ++c) {
      SuppressChannel(&s_.input_buffer[c * n], &s_.spectral_mean[c * s_.bins],
                      &s_.output_buffer[c * n]);
    }
  }

  // Both buffers hold the same moment in their first chunk, so switching between them causes no
  // jump in time.
  const std::vector<float>& source = suppression_enabled_ ? s_.output_buffer : s_.input_buffer;
  for (int c = 0; c < num_channels; ++c) {
    memcpy(data + c * chunk, &source[c * n], chunk * sizeof(float));
  }
  return 0;
}

void TransientSuppressor::UpdateKeypress(bool key_pressed) {
  if (key_pressed) {
    keypress_counter_ += kKeypressPenalty;
    chunks_since_keypress_ = 0;
    detection_enabled_ = true;
  }
  keypress_counter_ = std::max(0, keypress_counter_ - 1);
  if (keypress_counter_ > kTypingThreshold) {
    if (!suppression_enabled_) RTC_LOG(LS_INFO) << "[ts] Transient suppression is now enabled.";
    suppression_enabled_ = true;
    keypress_counter_ = 0;
  }
  // The count runs only while detection is on and is already 1 in the chunk of the press, so
  // detection ends 400 chunks after it.
  if (detection_enabled_ && ++chunks_since_keypress_ > kChunksUntilNotTyping) {
    if (suppression_enabled_) RTC_LOG(LS_INFO) << "[ts] Transient suppression is now disabled.";
    detection_enabled_ = false;
    suppression_enabled_ = false;
    keypress_counter_ = 0;
  }
}

// Switches mode only after an unbroken run of chunks that disagree with the current one: the 4th
// voiced chunk ends hard restoration, the 81st unvoiced chunk starts it. One agreeing chunk
// restarts the count.
void TransientSuppressor::UpdateRestoration(float voice_probability) {
  const bool not_voiced = voice_probability < kVoiceThreshold;
  if (not_voiced == use_hard_restoration_) {
    chunks_since_voice_change_ = 0;
    return;
  }
  ++chunks_since_voice_change_;
  if ((use_hard_restoration_ && chunks_since_voice_change_ > kHardRestorationOffsetDelay) ||
      (!use_hard_restoration_ && chunks_since_voice_change_ > kHardRestorationOnsetDelay)) {
    use_hard_restoration_ = not_voiced;
    chunks_since_voice_change_ = 0;
  }
}

void TransientSuppressor::SuppressChannel(float* input, float* spectral_mean, float* output) {
  const size_t n = s_.analysis_length;
  float* fft = s_.fft_buffer.data();
  float* magnitudes = s_.magnitudes.data();
  for (size_t i = 0; i < n; ++i) fft[i] = input[i] * s_.window[i];
  SigProcRealDftFloat(n, 1, fft, s_.fft_ip.data(), s_.fft_w.data());
  // The transform packs the real top bin into fft[1]. Moving it to the end gives every bin a plain
  // (re, im) pair, which the loops and the restoration rely on.
  fft[n] = fft[1];
  fft[n + 1] = 0.f;
  fft[1] = 0.f;
  for (size_t i = 0; i < s_.bins; ++i) magnitudes[i] = fabsf(fft[2 * i]) + fabsf(fft[2 * i + 1]);

  if (suppression_enabled_) {
    if (use_hard_restoration_) {
      HardRestore(detector_smoothed_,
                  using_reference_ ? kHardRestorationExponentWithReference
                                   : kHardRestorationExponent,
                  spectral_mean, s_.bins, &seed_, fft, magnitudes);
    } else {
      SoftRestore(detector_smoothed_, using_reference_, spectral_mean, s_.mean_factor.data(),
                  s_.bins, fft, magnitudes);
    }
  }
  // Runs after restoration, so with suppression on the mean follows the restored magnitudes and a
  // removed click does not raise it.
  for (size_t i = 0; i < s_.bins; ++i) {
    spectral_mean[i] = kMeanIIRCoefficient * spectral_mean[i] +
                       (1.f - kMeanIIRCoefficient) * magnitudes[i];
  }
  // Back to the packed layout that the inverse expects.
  fft[1] = fft[n];
  SigProcRealDftFloat(n, -1, fft, s_.fft_ip.data(), s_.fft_w.data());
  // Undoes the gain of n / 2 from the transform pair. The window is applied a second time here, so
  // its squares sum to one across overlapping frames.
  const float scale = 2.f / n;
  for (size_t i = 0; i < n; ++i) output[i] += fft[i] * s_.window[i] * scale;
}

}  // namespace webrtc

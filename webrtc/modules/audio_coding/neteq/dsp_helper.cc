#include "webrtc/modules/audio_coding/neteq/dsp_helper.h"

#include <algorithm>
#include <cstdlib>

#include "webrtc/common_audio/signal_processing_library.h"

namespace webrtc {

const int16_t DspHelper::kParabolaCoefficients[17][3] = {
    {120, 32, 64},   {140, 44, 75},   {150, 50, 80},   {160, 57, 85},   {180, 72, 96},
    {200, 89, 107},  {210, 98, 112},  {220, 108, 117}, {240, 128, 128}, {260, 150, 139},
    {270, 162, 144}, {280, 174, 149}, {300, 200, 160}, {320, 228, 171}, {330, 242, 176},
    {340, 257, 181}, {360, 288, 192}};

const int16_t DspHelper::kDownsample8kHzTbl[3] = {1229, 1638, 1229};
const int16_t DspHelper::kDownsample16kHzTbl[5] = {614, 819, 1229, 819, 614};
const int16_t DspHelper::kDownsample32kHzTbl[7] = {584, 512, 625, 667, 625, 512, 584};
const int16_t DspHelper::kDownsample48kHzTbl[7] = {1019, 390, 427, 440, 427, 390, 1019};

namespace {

// Rows of the parabola table used at each fs_mult, 2·fs_mult + 1 of them.
const int kFitRows1[] = {0, 8, 16};
const int kFitRows2[] = {0, 4, 8, 12, 16};
const int kFitRows4[] = {0, 2, 4, 6, 8, 10, 12, 14, 16};
const int kFitRows6[] = {0, 1, 3, 4, 5, 7, 8, 9, 11, 12, 13, 15, 16};

const int* FitRows(int fs_mult) {
  switch (fs_mult) {
    case 1:
      return kFitRows1;
    case 2:
      return kFitRows2;
    case 4:
      return kFitRows4;
    default:
      return kFitRows6;
  }
}

}  // namespace

DspHelper::OverlapWindows DspHelper::WindowsForRate(int fs_hz) {
  switch (fs_hz) {
    case 8000:
      return {27307, -5461, 5461, 5461};
    case 16000:
      return {29789, -2979, 2979, 2979};
    case 32000:
      return {31208, -1560, 1560, 1560};
    default:
      return {31711, -1057, 1057, 1057};
  }
}

void DspHelper::OverlapAdd(int16_t* old, const int16_t* new_samples, size_t length, int fs_hz) {
  OverlapWindows w = WindowsForRate(fs_hz);
  for (size_t i = 0; i < length; ++i) {
    const int32_t sum = SigProcWrapAdd32(old[i] * w.muting, new_samples[i] * w.unmuting);
    old[i] = SigProcLow16(SigProcWrapAdd32(sum, 16384) >> 15);
    w.muting = SigProcLow16(w.muting + w.muting_increment);
    w.unmuting = SigProcLow16(w.unmuting + w.unmuting_increment);
  }
}

void DspHelper::FadeIntoHistory(AudioVector* history, const int16_t* new_samples,
                                size_t length, int fs_hz) {
  constexpr size_t kMaxOverlap = 48000 / 1600;
  int16_t tail[kMaxOverlap];
  length = std::min(std::min(length, kMaxOverlap), history->Size());
  const size_t start = history->Size() - length;
  history->CopyTo(length, start, tail);
  OverlapAdd(tail, new_samples, length, fs_hz);
  history->OverwriteAt(tail, length, start);
}

int DspHelper::RampSignal(int16_t* signal, size_t length, int factor, int increment) {
  int factor_q20 = SigProcWrapAdd32(SigProcWrapShl32(factor, 6), 32);
  for (size_t i = 0; i < length; ++i) {
    signal[i] = SigProcLow16(SigProcWrapAdd32(SigProcWrapMul32(factor, signal[i]), 8192) >> 14);
    factor_q20 = std::max(SigProcWrapAdd32(factor_q20, increment), 0);
    factor = std::min(factor_q20 >> 6, 16384);
  }
  return factor;
}

void DspHelper::UnmuteSignal(const int16_t* input, size_t length, int16_t* factor, int increment,
                             int16_t* output) {
  int gain = static_cast<uint16_t>(*factor);
  int gain_q20 = (gain << 6) + 32;
  for (size_t i = 0; i < length; ++i) {
    output[i] = SigProcLow16(SigProcWrapAdd32(SigProcWrapMul32(gain, input[i]), 8192) >> 14);
    gain_q20 = std::max(SigProcWrapAdd32(gain_q20, increment), 0);
    gain = std::min(gain_q20 >> 6, 16384);
  }
  *factor = static_cast<int16_t>(gain);
}

void DspHelper::MuteSignal(int16_t* signal, int mute_slope, size_t length) {
  int32_t factor_q20 = 1048608;
  for (size_t i = 0; i < length; ++i) {
    signal[i] = SigProcLow16(
        SigProcWrapAdd32(SigProcWrapMul32(factor_q20 >> 6, signal[i]), 8192) >> 14);
    factor_q20 = SigProcWrapSub32(factor_q20, mute_slope);
  }
}

void DspHelper::CrossFade(const int16_t* input1, const int16_t* input2, size_t length,
                          int16_t* mix_factor, int16_t factor_decrement, int16_t* output) {
  int16_t a = *mix_factor;
  int16_t b = SigProcLow16(16384 - a);
  for (size_t i = 0; i < length; ++i) {
    const int32_t sum = SigProcWrapAdd32(a * input1[i], b * input2[i]);
    output[i] = SigProcLow16(SigProcWrapAdd32(sum, 8192) >> 14);
    a = SigProcLow16(a - factor_decrement);
    b = SigProcLow16(b + factor_decrement);
  }
  *mix_factor = a;
}

int DspHelper::PeakDetection(int16_t* data, size_t data_length, size_t num_peaks, int fs_mult,
                             size_t* peak_index, int16_t* peak_value) {
  const size_t search_length = num_peaks == 1 ? data_length : data_length - 1;
  size_t min_index = 0;
  size_t max_index = 0;
  for (size_t i = 0; i < num_peaks; ++i) {
    const bool last = i + 1 == num_peaks;
    const size_t k = SigProcMaxIndex16(data, search_length);
    peak_index[i] = k;
    if (!last) {
      min_index = k < 3 ? 0 : k - 2;
      max_index = std::min(k + 2, search_length);
    }
    if (k != 0 && k != search_length - 1) {
      ParabolicFit(&data[k - 1], fs_mult, &peak_index[i], &peak_value[i]);
    } else if (k == search_length - 1 && k != 0) {
      // A peak at index 0 never reaches the fit even when it is also the
      // last index: the fit would read data[-1].
      if (data[k] > data[k + 1]) {
        ParabolicFit(&data[k - 1], fs_mult, &peak_index[i], &peak_value[i]);
      } else {
        peak_value[i] = static_cast<int16_t>((data[k] + data[k + 1]) >> 1);
        peak_index[i] = (k * 2 + 1) * static_cast<size_t>(fs_mult);
      }
    } else {
      peak_value[i] = data[0];
      peak_index[i] = 0;
    }
    if (!last) {
      for (size_t j = min_index; j <= max_index; ++j)
        data[j] = 0;
    }
  }
  return 0;
}

void DspHelper::ParabolicFit(const int16_t* signal_points, int fs_mult, size_t* peak_index,
                             int16_t* peak_value) {
  const int* rows = FitRows(fs_mult);
  const int32_t p0 = signal_points[0];
  const int32_t p1 = signal_points[1];
  const int32_t p2 = signal_points[2];
  const int32_t num = -3 * p0 + 4 * p1 - p2;
  const int32_t den = p0 + p2 - 2 * p1;
  const int32_t t = num * 120;
  const int16_t center = kParabolaCoefficients[rows[fs_mult]][0];
  const int16_t before = kParabolaCoefficients[rows[fs_mult - 1]][0];
  const int16_t stp = static_cast<int16_t>(center - before);
  const int16_t strt = static_cast<int16_t>((center + before) / 2);
  const size_t scaled_index = *peak_index * 2 * static_cast<size_t>(fs_mult);
  auto value_at = [&](int row) {
    const int32_t v = den * kParabolaCoefficients[row][1] + num * kParabolaCoefficients[row][2] +
                      p0 * 256;
    return SigProcLow16(v / 256);
  };
  if (t < -den * strt) {
    int32_t lmt = strt - stp;
    int flag = 1;
    while (flag != fs_mult && !(t > -den * lmt)) {
      ++flag;
      lmt -= stp;
    }
    *peak_value = value_at(rows[fs_mult - flag]);
    *peak_index = scaled_index - static_cast<size_t>(flag);
  } else if (t > -den * (strt + stp)) {
    int32_t lmt = strt + 2 * stp;
    int flag = 1;
    while (flag != fs_mult && !(t < -den * lmt)) {
      ++flag;
      lmt += stp;
    }
    *peak_value = value_at(rows[fs_mult + flag]);
    *peak_index = scaled_index + static_cast<size_t>(flag);
  } else {
    *peak_value = static_cast<int16_t>(p1);
    *peak_index = scaled_index;
  }
}

size_t DspHelper::MinDistortion(const int16_t* signal, size_t min_lag, size_t max_lag,
                                size_t length, int32_t* distortion_value) {
  size_t best_index = 0;
  int32_t min_distortion = INT32_MAX;
  for (size_t i = min_lag; i <= max_lag; ++i) {
    int32_t sum = 0;
    const int16_t* lagged = signal - i;
    for (size_t j = 0; j < length; ++j)
      sum = SigProcWrapAdd32(sum, std::abs(signal[j] - lagged[j]));
    if (sum < min_distortion) {
      min_distortion = sum;
      best_index = i;
    }
  }
  *distortion_value = min_distortion;
  return best_index;
}

int DspHelper::DownsampleTo4kHz(const int16_t* input, size_t input_length, size_t output_length,
                                int input_rate_hz, bool compensate_delay, int16_t* output) {
  const int16_t* filter;
  size_t taps;
  int factor;
  size_t delay;
  switch (input_rate_hz) {
    case 8000:
      filter = kDownsample8kHzTbl, taps = 3, factor = 2, delay = 2;
      break;
    case 16000:
      filter = kDownsample16kHzTbl, taps = 5, factor = 4, delay = 3;
      break;
    case 32000:
      filter = kDownsample32kHzTbl, taps = 7, factor = 8, delay = 4;
      break;
    case 48000:
      filter = kDownsample48kHzTbl, taps = 7, factor = 12, delay = 4;
      break;
    default:
      return -1;
  }
  if (!compensate_delay)
    delay = 0;
  if (input_length < taps)
    return -1;
  return SigProcDownsampleFast(&input[taps - 1], input_length - taps + 1, output, output_length,
                               filter, taps, factor, delay);
}

int DspHelper::CrossCorrelationWithAutoShift(const int16_t* sequence_1,
                                             const int16_t* sequence_2,
                                             size_t sequence_1_length,
                                             size_t correlation_length, int step,
                                             int32_t* correlation) {
  const int32_t max_1 = SigProcMaxAbsValue16(sequence_1, sequence_1_length);
  const int shift_2 = step * (static_cast<int>(correlation_length) - 1);
  const int16_t* start_2 = shift_2 >= 0 ? sequence_2 : sequence_2 + shift_2;
  const int32_t max_2 = SigProcMaxAbsValue16(
      start_2, sequence_1_length + static_cast<size_t>(std::abs(shift_2)));
  const int32_t factor =
      (max_1 * max_2) / (INT32_MAX / static_cast<int32_t>(sequence_1_length));
  const int scaling = factor == 0 ? 0 : 31 - SigProcNormW32(factor);
  SigProcCrossCorrelation(correlation, sequence_1, sequence_2, sequence_1_length,
                          correlation_length, scaling, step);
  return scaling;
}

}  // namespace webrtc

/*
 * Turns an event number and an attenuation into a two-tone signal by stepping two integer
 * recurrences, one per frequency, so that no sine is computed per sample. Setup picks a
 * coefficient and a start value for each tone by sample rate and event; generation then advances
 * both recurrences, mixes them and scales the sum. The last two samples of each tone stay in the
 * object, which is how one block continues the previous one. Generation is refused until setup has
 * succeeded, and again after a reset.
 */
#include "webrtc/modules/audio_coding/neteq/dtmf_tone_generator.h"

namespace webrtc {

// The tables follow from the standard DTMF frequency pairs (event 0: 941 and
// 1336 Hz, 1: 697/1209, ..., 15: 941/1633) at 8, 16, 32 and 48 kHz, each
// value rounded to the nearest integer; the unit test rebuilds them from
// that rule.
// 2 cos(2 pi f / fs) in Q14: [rate row][event][low, high].
const int DtmfToneGenerator::kCoeff[4][16][2] = {
    {{24219, 16325}, {27980, 19073}, {27980, 16325}, {27980, 13085}, {26956, 19073}, {26956, 16325}, {26956, 13085}, {25701, 19073}, {25701, 16325}, {25701, 13085}, {24219, 19073}, {24219, 13085}, {27980, 9315}, {26956, 9315}, {25701, 9315}, {24219, 9315}},
    {{30556, 28361}, {31548, 29144}, {31548, 28361}, {31548, 27409}, {31281, 29144}, {31281, 28361}, {31281, 27409}, {30951, 29144}, {30951, 28361}, {30951, 27409}, {30556, 29144}, {30556, 27409}, {31548, 26258}, {31281, 26258}, {30951, 26258}, {30556, 26258}},
    {{32210, 31647}, {32462, 31849}, {32462, 31647}, {32462, 31400}, {32394, 31849}, {32394, 31647}, {32394, 31400}, {32311, 31849}, {32311, 31647}, {32311, 31400}, {32210, 31849}, {32210, 31400}, {32462, 31098}, {32394, 31098}, {32311, 31098}, {32210, 31098}},
    {{32520, 32268}, {32632, 32359}, {32632, 32268}, {32632, 32157}, {32602, 32359}, {32602, 32268}, {32602, 32157}, {32564, 32359}, {32564, 32268}, {32564, 32157}, {32520, 32359}, {32520, 32157}, {32632, 32022}, {32602, 32022}, {32564, 32022}, {32520, 32022}},
};
// sin(2 pi f / fs) in Q14: [rate row][event][low, high].
const int DtmfToneGenerator::kInitValue[4][16][2] = {
    {{11036, 14206}, {8528, 13323}, {8528, 14206}, {8528, 15021}, {9315, 13323}, {9315, 14206}, {9315, 15021}, {10163, 13323}, {10163, 14206}, {10163, 15021}, {11036, 13323}, {11036, 15021}, {8528, 15708}, {9315, 15708}, {10163, 15708}, {11036, 15708}},
    {{5918, 8207}, {4429, 7490}, {4429, 8207}, {4429, 8979}, {4879, 7490}, {4879, 8207}, {4879, 8979}, {5380, 7490}, {5380, 8207}, {5380, 8979}, {5918, 7490}, {5918, 8979}, {4429, 9801}, {4879, 9801}, {5380, 9801}, {5918, 9801}},
    {{3010, 4249}, {2235, 3853}, {2235, 4249}, {2235, 4685}, {2468, 3853}, {2468, 4249}, {2468, 4685}, {2728, 3853}, {2728, 4249}, {2728, 4685}, {3010, 3853}, {3010, 4685}, {2235, 5164}, {2468, 5164}, {2728, 5164}, {3010, 5164}},
    {{2013, 2851}, {1493, 2582}, {1493, 2851}, {1493, 3148}, {1649, 2582}, {1649, 2851}, {1649, 3148}, {1823, 2582}, {1823, 2851}, {1823, 3148}, {2013, 2582}, {2013, 3148}, {1493, 3476}, {1649, 3476}, {1823, 3476}, {2013, 3476}},
};
// 16141 x 10^(-a / 20) for attenuations a = 0..63 dB.
const int DtmfToneGenerator::kAmplitude[64] = {16141, 14386, 12821, 11427, 10184, 9077, 8090, 7210, 6426, 5727, 5104, 4549, 4054, 3614, 3221, 2870, 2558, 2280, 2032, 1811, 1614, 1439, 1282, 1143, 1018, 908, 809, 721, 643, 573, 510, 455, 405, 361, 322, 287, 256, 228, 203, 181, 161, 144, 128, 114, 102, 91, 81, 72, 64, 57, 51, 45, 41, 36, 32, 29, 26, 23, 20, 18, 16, 14, 13, 11};

namespace {
// Gives the first index into both kCoeff and kInitValue, so the cases must keep the row order of
// those tables. The default keeps the index valid for any fs.
int RateRow(int fs) {
  switch (fs) {
    case 8000:
      return 0;
    case 16000:
      return 1;
    case 32000:
      return 2;
    case 48000:
      return 3;
    default:
      return 1;
  }
}
}  // namespace

// The flag is cleared before the checks, so a refused call also stops a tone that was running. The
// range check must precede the table reads, which use event and attenuation as indexes.
int DtmfToneGenerator::Init(int fs, int event, int attenuation) {
  initialized_ = false;
  if (event < 0 || event > 15 || attenuation < 0 || attenuation > 63) return kParameterError;
  const int row = RateRow(fs);
  coeff1_ = kCoeff[row][event][0];
  coeff2_ = kCoeff[row][event][1];
  amplitude_ = kAmplitude[attenuation];
  // Element 0 is the older sample. Starting from sin(w) and 0, the recurrence yields -sin(w),
  // -sin(2w) and so on: event 1 at 8000 Hz gives -8528, then -14564.
  sample_history1_[0] = static_cast<int16_t>(kInitValue[row][event][0]);
  sample_history1_[1] = 0;
  sample_history2_[0] = static_cast<int16_t>(kInitValue[row][event][1]);
  sample_history2_[1] = 0;
  initialized_ = true;
  return 0;
}

// The coefficients and histories keep their old values, which Generate cannot reach until Init has
// rewritten them.
void DtmfToneGenerator::Reset() {
  initialized_ = false;
}

int DtmfToneGenerator::Generate(size_t num_samples, AudioMultiVector* output) {
  if (!initialized_) return kNotInitialized;
  if (!output) return kParameterError;
  output->AssertSize(num_samples);
  AudioVector& channel0 = (*output)[0];
  for (size_t i = 0; i < num_samples; ++i) {
    // Each tone follows x[n] = 2 cos(w) x[n-1] - x[n-2]; the 8192 rounds the Q14 product before
    // the shift.
    const int16_t low = static_cast<int16_t>(((coeff1_ * sample_history1_[1] + 8192) >> 14) -
                                             sample_history1_[0]);
    const int16_t high = static_cast<int16_t>(((coeff2_ * sample_history2_[1] + 8192) >> 14) -
                                              sample_history2_[0]);
    sample_history1_[0] = sample_history1_[1];
    sample_history1_[1] = low;
    sample_history2_[0] = sample_history2_[1];
    sample_history2_[1] = high;
    // The low tone 3 dB under the high one (23171 = 0.7071 in Q15).
    const int value = (23171 * low + 32768 * high + 16384) >> 15;
    // With both tones at their peaks, value is about 27970, and the largest amplitude, 16141,
    // brings that to about 27550, which still fits int16_t.
    channel0[i] = static_cast<int16_t>((value * amplitude_ + 8192) >> 14);
  }
  for (size_t channel = 1; channel < output->Channels(); ++channel)
    output->CopyChannel(0, channel);
  return static_cast<int>(num_samples);
}

}  // namespace webrtc

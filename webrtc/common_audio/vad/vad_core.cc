/*
 * Decides whether a 10, 20 or 30 ms frame holds speech. Input at 16, 32 or 48 kHz is first brought
 * down to 8 kHz, then turned into one feature per channel, and each feature is scored against a
 * noise and a speech model of two Gaussians. The decision picks which model adapts to the frame,
 * and a hangover stretches speech over the frames that follow. All state lives in the VadInstance,
 * so a stream needs its own instance and its frames in order: VadCreate, WebRtcVad_Init,
 * optionally WebRtcVad_set_mode, then VadProcess per frame and VadFree at the end.
 */
#include "webrtc/common_audio/vad/vad_core.h"

#include <stdlib.h>
#include <string.h>

#include "webrtc/common_audio/resampler/fixed_ratio_resamplers.h"
#include "webrtc/common_audio/sig_proc_division.h"
#include "webrtc/common_audio/sig_proc_init.h"
#include "webrtc/common_audio/sig_proc_inline.h"
#include "webrtc/common_audio/vad/vad_internal.h"

namespace webrtc {

namespace {

// VadCreate stores 0 in init_flag and VadInitCore stores this value, so calls on an instance that
// was created but not initialised return -1.
constexpr int32_t kInitCheck = 42;

// Per mode, values for 10, 20 and 30 ms frames.
const int16_t kOverHangMax1[4][3] = {{8, 4, 3}, {8, 4, 3}, {6, 3, 2}, {6, 3, 2}};
// Counted in frames, so the columns last about equally long: in mode 0, 14 * 10, 7 * 20 and 5 * 30
// ms are 140, 140 and 150 ms.
const int16_t kOverHangMax2[4][3] = {{14, 7, 5}, {14, 7, 5}, {9, 5, 3}, {9, 5, 3}};
// Compared with four times a channel's log ratio: 24 is passed from a ratio of 7 on, since 28 >
// 24.
const int16_t kLocalThreshold[4][3] = {{24, 21, 24}, {37, 32, 37}, {82, 78, 82}, {94, 94, 94}};
const int16_t kGlobalThreshold[4][3] = {
    {57, 48, 57}, {100, 80, 100}, {285, 260, 285}, {1100, 1050, 1100}};

// Model constants; table entry c + 6·g holds Gaussian g of channel c (Q7).
const int16_t kNoiseWeights[kVadTableSize] = {34, 62, 72, 66, 53, 25, 94, 66, 56, 62, 75, 103};
// The two weights of a channel add up to 128, or 1.0 in Q7, in both weight tables (48 + 80 here
// for channel 0). WeightedMean and the ceiling corrections rely on this.
const int16_t kSpeechWeights[kVadTableSize] = {48, 82, 45, 87, 50, 47, 80, 46, 83, 41, 78, 81};
const int16_t kInitialNoiseMeans[kVadTableSize] = {6738, 4892, 7065, 6715, 6771, 3369,
                                                   7646, 3863, 7820, 7266, 5020, 4362};
const int16_t kInitialSpeechMeans[kVadTableSize] = {8306,  10085, 10078, 11823, 11843, 6309,
                                                    9473,  9571,  10879, 7581,  8180,  7483};
const int16_t kInitialNoiseStds[kVadTableSize] = {378, 1064, 493, 582, 688, 593,
                                                  474, 697,  475, 688, 421, 455};
const int16_t kInitialSpeechStds[kVadTableSize] = {555, 505, 567, 524, 585,  1231,
                                                   509, 828, 492, 1540, 1079, 850};
// Higher channels count more in the global sum. A log ratio of 1 in all six gives 66, enough for
// mode 0 at 10 ms (57) but not for mode 1 (100).
const int16_t kSpectrumWeights[kVadChannels] = {6, 8, 10, 12, 14, 16};
const int16_t kMinimumMeanDifference[kVadChannels] = {544, 544, 576, 576, 576, 576};  // Q5
// Q7 like the means: 11392 is 89.0.
const int16_t kMaximumSpeech[kVadChannels] = {11392, 11392, 11520, 11520, 11520, 11520};
const int16_t kMaximumNoise[kVadChannels] = {9216, 9088, 8960, 8832, 8704, 8576};
const int16_t kMinimumSpeechMean[kVadGaussians] = {640, 768};

constexpr int16_t kNoiseUpdate = 655;     // Q15
// About 0.2 against 0.02 for noise. Both steps are shifted by 22 bits in total, so the speech
// means follow a frame about ten times as fast.
constexpr int16_t kSpeechUpdate = 6554;   // Q15
constexpr int16_t kBackEta = 154;         // Q8, the long-term correction rate
constexpr int16_t kMinStd = 384;          // Q7
constexpr int16_t kMinEnergy = 10;
constexpr int16_t kMaxSpeechFrames = 6;
constexpr int16_t kInitialMinimumMean = 1600;
constexpr int16_t kEmptyMinimum = 10000;
constexpr int32_t kScratch48To8 = 736;

// Weighted sum (Q14) of the two Gaussians' means of a channel.
int32_t WeightedMean(const int16_t* means, const int16_t* weights, int channel) {
  // Shifting the result right by 7 gives the channel's mean in Q7: channel 0 of the initial noise
  // model yields 6738 * 34 + 7646 * 94 = 947816, or about 7405.
  return means[channel] * weights[channel] +
         means[channel + kVadChannels] * weights[channel + kVadChannels];
}

// Signed quotient of w by a positive divisor, rounded toward zero.
int32_t SignedDivide(int32_t w, int16_t divisor) {
  return w > 0 ? SigProcDiv32By16(w, divisor)
               : SigProcWrapNeg32(SigProcDiv32By16(SigProcWrapNeg32(w), divisor));
}

// The share (Q14) of Gaussian 0 in a channel's likelihood total, and the
// rest for Gaussian 1; `none` for Gaussian 0 when the total is too small.
void Responsibilities(int32_t first, int32_t total, int16_t none, int16_t* first_share,
                      int16_t* second_share) {
  // Zero for a total below 4096, which selects the fallback below.
  const int16_t divisor = SigProcLow16(total >> 12);
  if (divisor > 0) {
    // Clearing the low 12 bits matches the precision of the divisor. With first and total both
    // 8191, the share is 4096 * 4 / 1 = 16384, exactly 1.0; keeping the bits would give nearly
    // twice that.
    const int32_t numerator =
        SigProcWrapMul32(static_cast<int32_t>(static_cast<uint32_t>(first) & 0xFFFFF000u), 4);
    *first_share = SigProcLow16(SigProcDiv32By16(numerator, divisor));
    *second_share = SigProcLow16(16384 - *first_share);
  } else {
    *first_share = none;
    *second_share = 0;
  }
}

bool ValidFrameLength(int rate, size_t length) {
  // At 8000 Hz this is 8, so 80, 160 and 240 samples pass; at 48000 Hz the longest frame is 1440.
  const size_t per_ms = static_cast<size_t>(rate / 1000);
  return length == 10 * per_ms || length == 20 * per_ms || length == 30 * per_ms;
}

// Adapts both models of every channel after a frame with enough energy.
void UpdateModels(VadInstance* self, const int16_t* features, bool speech,
                  const int16_t* noise_responsibility, const int16_t* speech_responsibility,
                  const int16_t* noise_delta, const int16_t* speech_delta) {
  // Inside the Gaussian loop this still holds the previous channel's ceiling, because it is
  // reassigned only after that loop. Channel 0 is limited to 12800 + 640 and channel 1 to 11392 +
  // 640.
  int16_t speech_ceiling = 12800;
  for (int c = 0; c < kVadChannels; ++c) {
    const int16_t feature_minimum = VadFindMinimum(self, features[c], c);
    const int32_t noise_global = WeightedMean(self->noise_means, kNoiseWeights, c);
    // Taken before either Gaussian moves, so both are corrected by the same amount.
    const int16_t noise_global_q8 = SigProcLow16(noise_global >> 6);

    for (int g = 0; g < kVadGaussians; ++g) {
      const int q = c + kVadChannels * g;
      // The old means and deviations are kept in locals because the deviation updates below must
      // use the mean from before this frame's step.
      const int16_t nmk = self->noise_means[q];
      const int16_t smk = self->speech_means[q];
      const int16_t nsk = self->noise_stds[q];
      const int16_t ssk = self->speech_stds[q];

      // Noise mean: adapted on noise frames, and always pulled toward the
      // tracked minimum.
      int16_t noise_mean = nmk;
      if (!speech) {
        // Weighted by the Gaussian's share of the likelihood, so one that hardly explains the
        // frame hardly moves.
        const int16_t step =
            SigProcLow16((noise_responsibility[q] * noise_delta[q]) >> 11);
        noise_mean = SigProcLow16(nmk + SigProcLow16((step * kNoiseUpdate) >> 22));
      }
      // The minimum is scaled by 16 to reach the Q8 of the model mean. A gap of 1.0 (256) moves
      // the mean by 256 * 154 >> 9 = 77, about 0.6 in Q7.
      const int16_t correction =
          SigProcLow16(feature_minimum * 16 - noise_global_q8);
      noise_mean = SigProcLow16(noise_mean + SigProcLow16((correction * kBackEta) >> 9));
      const int16_t noise_floor = static_cast<int16_t>((g + 5) * 128);
      // The range shifts down by 1.0 per channel: Gaussian 0 may reach 72.0 in channel 0 and 67.0
      // in channel 5.
      const int16_t noise_top = static_cast<int16_t>((72 + g - c) * 128);
      if (noise_mean < noise_floor)
        noise_mean = noise_floor;
      if (noise_mean > noise_top)
        noise_mean = noise_top;
      self->noise_means[q] = noise_mean;

      if (speech) {
        const int16_t step =
            SigProcLow16((speech_responsibility[q] * speech_delta[q]) >> 11);
        const int16_t u = SigProcLow16((step * kSpeechUpdate) >> 21);
        // The last of the 22 shifts is done here with rounding, so u = 3 moves the mean by 2.
        int16_t speech_mean = SigProcLow16(smk + ((u + 1) >> 1));
        if (speech_mean < kMinimumSpeechMean[g])
          speech_mean = kMinimumSpeechMean[g];
        if (speech_mean > speech_ceiling + 640)
          speech_mean = static_cast<int16_t>(speech_ceiling + 640);
        self->speech_means[q] = speech_mean;

        // Brings the Q7 mean to the feature's scale, rounding to nearest; the noise branch
        // truncates instead.
        const int16_t offset = SigProcLow16(features[c] - ((smk + 4) >> 3));
        // The sign decides the direction: when the scaled product of delta and offset exceeds
        // 4096, the feature lies far out and the deviation grows, otherwise it shrinks or stays. A
        // share of zero leaves it unchanged.
        int32_t w = SigProcWrapMul32(((speech_delta[q] * offset) >> 3) - 4096,
                                     speech_responsibility[q] >> 2);
        w >>= 4;
        const int32_t v = SignedDivide(w, SigProcLow16(ssk * 10));
        int16_t std = SigProcLow16(ssk + SigProcLow16(SigProcWrapAdd32(v, 128) >> 8));
        self->speech_stds[q] = std < kMinStd ? kMinStd : std;
      } else {
        const int16_t offset = SigProcLow16(features[c] - (nmk >> 3));
        int32_t w = SigProcWrapMul32(((noise_delta[q] * offset) >> 3) - 4096,
                                     (noise_responsibility[q] + 2) >> 2);
        // Together with the shift by 6 below, this makes the noise deviation react about 25 times
        // more slowly than the speech deviation for the same share and term.
        w >>= 14;
        const int32_t v = SignedDivide(w, nsk);
        int16_t std = SigProcLow16(nsk + SigProcLow16(SigProcWrapAdd32(v, 32) >> 6));
        // The floor of 3.0 stops a Gaussian from collapsing onto a steady input and keeps nsk a
        // positive divisor for the next frame.
        self->noise_stds[q] = std < kMinStd ? kMinStd : std;
      }
    }

    // Keep the models apart.
    int32_t noise_sum = WeightedMean(self->noise_means, kNoiseWeights, c);
    int32_t speech_sum = WeightedMean(self->speech_means, kSpeechWeights, c);
    // Shifting Q14 by 9 gives Q5, the scale of kMinimumMeanDifference.
    const int16_t difference = SigProcLow16((speech_sum >> 9) - (noise_sum >> 9));
    if (difference < kMinimumMeanDifference[c]) {
      const int16_t t = static_cast<int16_t>(kMinimumMeanDifference[c] - difference);
      // The gap is closed about four fifths by speech and one fifth by noise. The factors also
      // convert Q5 to Q7: t = 32 (1.0) moves speech up by 104 and noise down by 24, together 128
      // (1.0).
      const int16_t speech_move = SigProcLow16((13 * t) >> 2);
      const int16_t noise_move = SigProcLow16((3 * t) >> 2);
      for (int g = 0; g < kVadGaussians; ++g) {
        const int q = c + kVadChannels * g;
        self->speech_means[q] = SigProcLow16(self->speech_means[q] + speech_move);
        self->noise_means[q] = SigProcLow16(self->noise_means[q] - noise_move);
      }
      // The means have just moved, so the sums must be renewed before the ceiling checks use them.
      noise_sum = WeightedMean(self->noise_means, kNoiseWeights, c);
      speech_sum = WeightedMean(self->speech_means, kSpeechWeights, c);
    }

    // Keep both models below their ceilings.
    speech_ceiling = kMaximumSpeech[c];
    // As the weights add up to 1.0, lowering both means by the excess lowers this level by the
    // same amount, so the loop below needs no second pass.
    const int16_t speech_level = SigProcLow16(speech_sum >> 7);
    if (speech_level > speech_ceiling) {
      const int16_t excess = static_cast<int16_t>(speech_level - speech_ceiling);
      for (int g = 0; g < kVadGaussians; ++g) {
        const int q = c + kVadChannels * g;
        self->speech_means[q] = SigProcLow16(self->speech_means[q] - excess);
      }
    }
    const int16_t noise_level = SigProcLow16(noise_sum >> 7);
    if (noise_level > kMaximumNoise[c]) {
      const int16_t excess = static_cast<int16_t>(noise_level - kMaximumNoise[c]);
      for (int g = 0; g < kVadGaussians; ++g) {
        const int q = c + kVadChannels * g;
        self->noise_means[q] = SigProcLow16(self->noise_means[q] - excess);
      }
    }
  }
  // Counts only frames that adapted the models, and is raised after the last channel so that all
  // channels of a frame see the same value.
  ++self->frame_counter;
}

}  // namespace

// Puts every part of the state back to its start, so it also serves to begin a new stream. It
// selects mode 0, so another mode has to be set again afterwards.
void VadInitCore(VadInstance* self) {
  self->vad = 1;
  self->frame_counter = 0;
  self->over_hang = 0;
  self->num_of_speech = 0;
  memset(self->downsampling_filter_states, 0, sizeof(self->downsampling_filter_states));
  SigProcResampleReset(&self->state_48_to_8);
  memcpy(self->noise_means, kInitialNoiseMeans, sizeof(self->noise_means));
  memcpy(self->speech_means, kInitialSpeechMeans, sizeof(self->speech_means));
  memcpy(self->noise_stds, kInitialNoiseStds, sizeof(self->noise_stds));
  memcpy(self->speech_stds, kInitialSpeechStds, sizeof(self->speech_stds));
  for (int i = 0; i < kVadChannels * kVadMinimumSlots; ++i) {
    self->low_value_vector[i] = kEmptyMinimum;
    self->index_vector[i] = 0;
  }
  memset(self->upper_state, 0, sizeof(self->upper_state));
  memset(self->lower_state, 0, sizeof(self->lower_state));
  memset(self->hp_filter_state, 0, sizeof(self->hp_filter_state));
  for (int c = 0; c < kVadChannels; ++c)
    self->mean_value[c] = kInitialMinimumMean;
  VadSetModeCore(self, 0);
  self->init_flag = kInitCheck;
}

int VadSetModeCore(VadInstance* self, int mode) {
  // Tested before anything is written: a refused mode leaves the current thresholds in place. The
  // models are not touched, so the mode can change in mid-stream.
  if (mode < 0 || mode > 3)
    return -1;
  memcpy(self->over_hang_max_1, kOverHangMax1[mode], sizeof(self->over_hang_max_1));
  memcpy(self->over_hang_max_2, kOverHangMax2[mode], sizeof(self->over_hang_max_2));
  memcpy(self->individual, kLocalThreshold[mode], sizeof(self->individual));
  memcpy(self->total, kGlobalThreshold[mode], sizeof(self->total));
  return 0;
}

int VadCalc8khz(VadInstance* self, const int16_t* frame, size_t length) {
  int16_t features[kVadChannels];
  const int16_t total_energy = VadCalculateFeatures(self, frame, length, features);
  // The length is already at 8 kHz here, where 80, 160 and 240 samples are 10, 20 and 30 ms.
  const int column = length == 80 ? 0 : (length == 160 ? 1 : 2);

  bool speech = false;
  // A quieter frame counts as non-speech and leaves the models alone, but still passes through the
  // hangover logic below.
  if (total_energy > kMinEnergy) {
    int16_t noise_delta[kVadTableSize], speech_delta[kVadTableSize];
    int16_t noise_responsibility[kVadTableSize], speech_responsibility[kVadTableSize];
    int32_t sum_log_likelihood_ratios = 0;
    for (int c = 0; c < kVadChannels; ++c) {
      int32_t noise_probability[kVadGaussians];
      int32_t speech_probability[kVadGaussians];
      int32_t h0 = 0;
      int32_t h1 = 0;
      for (int g = 0; g < kVadGaussians; ++g) {
        const int q = c + kVadChannels * g;
        noise_probability[g] = SigProcWrapMul32(
            kNoiseWeights[q], VadGaussianProbability(features[c], self->noise_means[q],
                                                     self->noise_stds[q], &noise_delta[q]));
        h0 = SigProcWrapAdd32(h0, noise_probability[g]);
        speech_probability[g] = SigProcWrapMul32(
            kSpeechWeights[q], VadGaussianProbability(features[c], self->speech_means[q],
                                                      self->speech_stds[q], &speech_delta[q]));
        h1 = SigProcWrapAdd32(h1, speech_probability[g]);
      }
      // The difference of the normalising shifts estimates log2(h1/h0).
      const int shifts0 = h0 == 0 ? 31 : SigProcNormW32(h0);
      // 31 is one more than the 30 shifts that the smallest positive value, 1, needs, so a zero
      // likelihood ranks below all positive ones.
      const int shifts1 = h1 == 0 ? 31 : SigProcNormW32(h1);
      // With h0 = 2^20 and h1 = 2^23 the shifts are 10 and 7, giving 3: speech is about eight
      // times as likely.
      const int log_likelihood_ratio = shifts0 - shifts1;
      sum_log_likelihood_ratios += log_likelihood_ratio * kSpectrumWeights[c];
      // One channel above its limit is enough to call the frame speech, whatever the global sum
      // says.
      if (log_likelihood_ratio * 4 > self->individual[column])
        speech = true;

      Responsibilities(noise_probability[0], h0, 16384, &noise_responsibility[c],
                       &noise_responsibility[c + kVadChannels]);
      // Without a usable speech likelihood both shares are 0, so a speech frame leaves the speech
      // deviations as they are, while for noise the fallback credits Gaussian 0 in full.
      Responsibilities(speech_probability[0], h1, 0, &speech_responsibility[c],
                       &speech_responsibility[c + kVadChannels]);
    }
    if (sum_log_likelihood_ratios >= self->total[column])
      speech = true;

    // Runs after all channels are scored, since the frame's final decision selects which model
    // adapts.
    UpdateModels(self, features, speech, noise_responsibility, speech_responsibility,
                 noise_delta, speech_delta);
  }

  // Hangover: speech decisions are stretched over the following frames.
  int decision = speech ? 1 : 0;
  if (!speech) {
    if (self->over_hang > 0) {
      // Read before the decrement: a hangover of 3 yields 5, 4 and 3 on successive frames, then 0.
      // Values above 1 thus tell stretched frames from detected speech.
      decision = 2 + self->over_hang;
      --self->over_hang;
    }
    // Hangover frames reset the run as well, so the longer hangover has to be earned again.
    self->num_of_speech = 0;
  } else {
    ++self->num_of_speech;
    // The seventh speech frame in a row earns the longer hangover. Capping the count at 6 keeps
    // later frames of the run in this branch and the counter bounded.
    if (self->num_of_speech > kMaxSpeechFrames) {
      self->num_of_speech = kMaxSpeechFrames;
      self->over_hang = self->over_hang_max_2[column];
    } else {
      self->over_hang = self->over_hang_max_1[column];
    }
  }
  self->vad = decision;
  return decision;
}

VadInstance* VadCreate() {
  SigProcInit();
  VadInstance* self = static_cast<VadInstance*>(malloc(sizeof(VadInstance)));
  // Only the flag is set; the other fields stay indeterminate until WebRtcVad_Init fills them.
  if (self != nullptr)
    self->init_flag = 0;
  return self;
}

void VadFree(VadInstance* self) {
  // The memory came from malloc, so free is its counterpart; a null pointer is accepted.
  free(self);
}

int WebRtcVad_Init(VadInstance* self) {
  if (self == nullptr)
    return -1;
  VadInitCore(self);
  return 0;
}

int WebRtcVad_set_mode(VadInstance* self, int mode) {
  if (self == nullptr || self->init_flag != kInitCheck)
    return -1;
  return VadSetModeCore(self, mode);
}

int VadProcess(VadInstance* self, int rate, const int16_t* frame, size_t length) {
  // The null tests must stand before the read of init_flag.
  if (self == nullptr || frame == nullptr || self->init_flag != kInitCheck)
    return -1;
  if (rate != 8000 && rate != 16000 && rate != 32000 && rate != 48000)
    return -1;
  if (!ValidFrameLength(rate, length))
    return -1;

  // Room for the longest frame, 30 ms at 8 kHz.
  int16_t at_8khz[240];
  int decision;
  switch (rate) {
    case 48000: {
      int32_t scratch[kScratch48To8] = {0};
      // The resampler works on 10 ms blocks, turning 480 samples into 80. state_48_to_8 links the
      // blocks, so they must run in order.
      for (size_t block = 0; block < length / 480; ++block) {
        SigProcResample48To8(frame + 480 * block, at_8khz + 80 * block, &self->state_48_to_8,
                             scratch);
      }
      decision = VadCalc8khz(self, at_8khz, length / 6);
      break;
    }
    case 32000: {
      int16_t at_16khz[480];
      // The two halving stages use separate state pairs. The second one shares its pair with the
      // 16 kHz path, as both go from 16 to 8 kHz.
      VadDownsampling(frame, at_16khz, &self->downsampling_filter_states[2], length);
      VadDownsampling(at_16khz, at_8khz, &self->downsampling_filter_states[0], length / 2);
      decision = VadCalc8khz(self, at_8khz, length / 4);
      break;
    }
    case 16000:
      VadDownsampling(frame, at_8khz, &self->downsampling_filter_states[0], length);
      decision = VadCalc8khz(self, at_8khz, length / 2);
      break;
    // Only 8000 gets here, since other rates were refused above; the frame is used without a copy.
    default:
      decision = VadCalc8khz(self, frame, length);
      break;
  }
  // Folds the hangover codes into a plain 1; the detailed value remains in self->vad.
  return decision > 0 ? 1 : 0;
}

}  // namespace webrtc

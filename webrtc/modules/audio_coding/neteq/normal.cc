/*
 * Appends decoded audio to the output and smooths the joint with what was played before, in a way
 * chosen by the last mode. After an expansion it draws one more block from Expand, sets a starting
 * gain from the noise level, ramps the new audio up and fades from the block into it. After
 * comfort noise it fades from noise, and in other modes it only continues an unfinished ramp.
 * Gains and fade weights are Q14, with 16384 as unity. The caller keeps mute_factors between
 * calls, which lets a ramp span several blocks.
 */
#include "webrtc/modules/audio_coding/neteq/normal.h"

#include <algorithm>
#include <cstring>

#include "webrtc/common_audio/signal_processing_library.h"
#include "webrtc/modules/audio_coding/neteq/dsp_helper.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {

namespace {

// sample i = (w·sample + (16384 - w)·other + 8192) >> 14 with w rising by
// `slope` before each sample.
void CrossFadeIn(AudioVector* signal, const int16_t* other, size_t window, int16_t slope) {
  // The weight rises before its first use, so `other` never plays at full weight. With 8 samples
  // and slope 2048 the weights run from 2048 to 16384 and `other` is gone at the last sample; with
  // 48 and 341 they end at 16368.
  int32_t w = 0;
  for (size_t i = 0; i < window; ++i) {
    w += slope;
    const int32_t sum = SigProcWrapAdd32(SigProcWrapMul32(w, (*signal)[i]),
                                         SigProcWrapMul32(16384 - w, other[i]));
    (*signal)[i] = SigProcLow16(SigProcWrapAdd32(sum, 8192) >> 14);
  }
}

}  // namespace

// Keeps the pointers and the reference without owning them, so all three objects must outlive this
// one.
Normal::Normal(int fs_hz, DecoderDatabase* decoder_database,
               const BackgroundNoise& background_noise, Expand* expand)
    : fs_hz_(fs_hz),
      decoder_database_(decoder_database),
      background_noise_(background_noise),
      expand_(expand),
      samples_per_ms_(static_cast<size_t>(fs_hz / 1000)),
      default_win_slope_q14_(static_cast<int16_t>(16384 / (fs_hz / 1000))) {
  RTC_CHECK_EQ(fs_hz % 1000, 0) << "Sample rate should be a multiple of 1000";
  SigProcInit();
}

int Normal::Process(const int16_t* input, size_t length, Modes last_mode, int16_t* mute_factors,
                    AudioMultiVector* output) {
  if (length == 0 || length % output->Channels() != 0) {
    output->Clear();
    return 0;
  }
  // The steps below index `output` from 0, so samples already in it would be treated as part of
  // the new audio.
  output->PushBackInterleaved(input, length);
  const int fs_mult = fs_hz_ / 8000;
  // The floor of log2(fs_mult): 0, 1, 2 and 2 for 1, 2, 4 and 6.
  const int fs_shift = 30 - SigProcNormW32(fs_mult);

  if (last_mode == kModeExpand) {
    AudioMultiVector expanded(output->Channels());
    // The parameters must be set before Process, which makes the block to fade from. Reset then
    // ends the concealment period; MuteFactor is still read in the loop below, so Reset has to
    // leave it alone.
    expand_->SetParametersForNormalAfterExpand();
    expand_->Process(&expanded);
    expand_->Reset();

    const size_t per_channel = length / output->Channels();
    // The buffer serves twice per channel, first for the decoded audio and then for the expansion,
    // so it is sized for the longer.
    channel_samples_.resize(std::max(per_channel, expanded.Size()));
    for (size_t c = 0; c < output->Channels(); ++c) {
      mute_factors[c] = static_cast<int16_t>((mute_factors[c] * expand_->MuteFactor(c)) >> 14);
      AudioVector& signal = (*output)[c];
      signal.CopyTo(per_channel, 0, channel_samples_.data());
      const int32_t decoded_max = SigProcMaxAbsValue16(channel_samples_.data(), per_channel);
      const size_t energy_length = std::min(static_cast<size_t>(fs_mult * 64), per_channel);
      const int scaling =
          std::max(6 + fs_shift - SigProcNormW32(decoded_max * decoded_max), 0);
      int32_t energy = SigProcDotProductWithScale(channel_samples_.data(),
                                                  channel_samples_.data(), energy_length,
                                                  scaling);
      // Scaled down like the sum, so the quotient is the mean square. A short block can shift to
      // 0, for example 10 >> 5; the energy then counts as 0 and the factor stays at unity.
      const int32_t divisor = static_cast<int32_t>(energy_length >> scaling);
      energy = divisor > 0 ? energy / divisor : 0;

      int16_t factor = 16384;
      if (energy != 0 && energy > background_noise_.Energy(c)) {
        // Bring the level of new audio louder than the noise up from the
        // noise level: factor = sqrt(noise energy / energy).
        const int shift = SigProcNormW32(energy) - 16;
        // `shift` brings the energy to 15 bits so that it fits the 16-bit divisor. For energy
        // 1000000 and noise 2500 it is -5: the noise becomes 2500 << 9 = 1280000, energy16 is
        // 31250, the ratio 40, and the factor floor(sqrt(40 << 14)) = 809, about 0.05.
        const int32_t noise =
            DspHelper::ShiftSigned(background_noise_.Energy(c), -(shift + 14));
        const int16_t energy16 =
            static_cast<int16_t>(DspHelper::ShiftSigned(energy, -shift));
        factor = static_cast<int16_t>(
            SigProcSqrtFloor(SigProcWrapShl32(SigProcDiv32By16(noise, energy16), 14)));
      }
      // Only ever raises the gain; a higher level left by the expansion is kept.
      if (factor > mute_factors[c])
        mute_factors[c] = std::min(factor, int16_t{16384});

      // Dividing by fs_mult keeps the ramp's duration similar at every rate: from 0 to unity takes
      // 256 samples (32 ms) at 8000 Hz and 1639 (about 34 ms) at 48000 Hz.
      const int increment = 64 / fs_mult;
      int mute = mute_factors[c];
      for (size_t i = 0; i < signal.Size(); ++i) {
        signal[i] = SigProcLow16((mute * signal[i] + 8192) >> 14);
        mute = std::min(mute + increment, 16384);
      }
      mute_factors[c] = static_cast<int16_t>(mute);

      size_t window = samples_per_ms_;
      int16_t slope = default_win_slope_q14_;
      // A block shorter than 1 ms gets a steeper fade. The window can't be 0 here, as empty input
      // has already returned.
      if (output->Size() < window) {
        window = output->Size();
        slope = static_cast<int16_t>(16384 / window);
      }
      expanded[c].CopyTo(window, 0, channel_samples_.data());
      // The fade comes after the ramp so that the gain acts on the new audio only, not on the
      // expansion.
      CrossFadeIn(&signal, channel_samples_.data(), window, slope);
    }
  } else if (last_mode == kModeRfc3389Cng) {
    // Comfort noise is handled on the first channel only, and its gain goes to unity at once,
    // without a ramp.
    mute_factors[0] = 16384;
    int16_t cng_output[kCngLength] = {};
    ComfortNoiseDecoder* cng = decoder_database_->GetActiveCngDecoder();
    if (cng) {
      // A failed generator leaves silence to fade from.
      if (!cng->Genererate(cng_output, kCngLength, false))
        std::fill(cng_output, cng_output + kCngLength, 0);
    } else {
      (*output)[0].CopyTo(std::min(static_cast<size_t>(8 * fs_mult), kCngLength), 0,
                          cng_output);
    }
    size_t window = samples_per_ms_;
    int16_t slope = default_win_slope_q14_;
    if (samples_per_ms_ > kCngLength) {
      window = kCngLength;
      slope = 341;  // 16384 / 48.
    }
    window = std::min(window, output->Size());
    CrossFadeIn(&(*output)[0], cng_output, window, slope);
  } else if (mute_factors[0] < 16384) {
    const int increment = 64 / fs_mult;
    for (size_t i = 0; i < output->Size(); ++i) {
      for (size_t c = 0; c < output->Channels(); ++c) {
        AudioVector& signal = (*output)[c];
        // The gain is applied before it is raised, so the first sample plays at the level the
        // previous call left.
        signal[i] = SigProcLow16((mute_factors[c] * signal[i] + 8192) >> 14);
        mute_factors[c] = static_cast<int16_t>(std::min(mute_factors[c] + increment, 16384));
      }
    }
  }
  // Counts the samples of all channels, not the frames.
  return static_cast<int>(length);
}

}  // namespace webrtc

// The analog level adaptation: keeps the long-term speech energy of the
// microphone signal between a lower and an upper limit around 20 dB below
// full scale by recommending the next microphone level, lowers it on
// saturation, raises it after a run of silent input, and never raises it
// during echo or shortly after a mute.

#include <algorithm>

#include "webrtc/common_audio/sig_proc_inline.h"
#include "webrtc/modules/audio_processing/agc/agc_instance.h"

namespace webrtc {
namespace {

// Raise curves by normalised level (Q14): offsets in Q14, slopes in Q13.
constexpr int16_t kFastRaiseOffset[8] = {25395, 23911, 22206, 20737, 19612, 18805, 17951, 17367};
// Neighbouring lines meet at the bounds of RaiseCurveIndex: at 1311 curves 0 and 1 both give
// 21908, a factor of 1.34. The factor falls from 1.55 at the minimum level to 1.05 at the top.
constexpr int16_t kFastRaiseSlope[8] = {21793, 12517, 7189, 4129, 2372, 1362, 472, 78};
constexpr int16_t kSlowRaiseOffset[8] = {18432, 18379, 18290, 18177, 18052, 17920, 17670, 17286};
// The slow curves run from a factor of 1.125 down to 1.014.
constexpr int16_t kSlowRaiseSlope[8] = {2063, 1731, 1452, 1218, 1021, 857, 597, 337};

// Lowering factors (Q15).
constexpr uint32_t kLowerAfterSaturation = 29591;
constexpr uint32_t kLowerAboveSecondaryLimit = 31130;
// The three factors are about 0.903, 0.950 and 0.965, so the cut is gentler the milder the excess.
constexpr uint32_t kLowerAboveLimit = 31621;

// Counts the bounds lying below x; a value equal to a bound stays on the lower curve, and 16384
// gives 7.
int RaiseCurveIndex(int32_t x) {
  constexpr int32_t kBounds[7] = {1311, 2621, 3932, 5243, 6554, 7864, 12124};
  int index = 0;
  while (index < 7 && x > kBounds[index])
    ++index;
  return index;
}

// minimum + ((level - minimum)·factor >> shift), the product unsigned.
int32_t ScaleAboveMinimum(const AgcInstance& s, int32_t level, uint32_t factor, int shift) {
  // Scaling the distance from the minimum keeps the minimum as the fixed point. With minimum 0,
  // level 255 and factor 29591 at shift 15 the result is 230.
  const uint32_t above = static_cast<uint32_t>(SigProcWrapSub32(level, s.minimum_level));
  return SigProcWrapAdd32(static_cast<int32_t>((above * factor) >> shift), s.minimum_level);
}

// Returns true when the envelopes show saturation.
bool SaturationCheck(AgcInstance* s, const int32_t* envelopes) {
  bool saturated = false;
  for (int i = 0; i < 10; ++i) {
    const int16_t v = static_cast<int16_t>(envelopes[i] >> 20);
    if (v > 875)
      s->envelope_sum = SigProcLow16(s->envelope_sum + v);
  }
  if (s->envelope_sum > 25000) {
    saturated = true;
    s->envelope_sum = 0;
  }
  // A leak of about 1% per call lets old peaks fade. Ten envelopes of 876 add 8760 per call, so
  // the sum reads 8760, 17432, then 26017, and the third call reports saturation.
  s->envelope_sum = SigProcLow16((s->envelope_sum * 32440) >> 15);
  return saturated;
}

// Raises a quiet level after more than 500 ms of silent input and arms the
// mute guard.
void ZeroCheck(AgcInstance* s, int32_t* level, const int32_t* envelopes) {
  // 64 bits, because ten 32-bit envelopes can overflow a 32-bit sum.
  int64_t sum = 0;
  for (int i = 0; i < 10; ++i)
    sum += envelopes[i];
  s->ms_zero_input = sum < 500 ? static_cast<int16_t>(s->ms_zero_input + 10) : 0;
  if (s->mute_guard_ms > 0)
    s->mute_guard_ms = static_cast<int16_t>(s->mute_guard_ms - 10);
  // Each silent call adds 10, so the 51st in a row gets here; one louder call starts the count
  // again.
  if (s->ms_zero_input > 500) {
    s->ms_zero_input = 0;
    const int32_t middle =
        SigProcWrapAdd32(SigProcWrapAdd32(s->analog_maximum, s->minimum_level), 1) / 2;
    // Raises by 1126/1024, about 10%, but not beyond the level noted when the signal was last
    // found too loud. Level 100 becomes 109 if that cap allows.
    if (*level < middle) {
      *level = std::min(SigProcWrapMul32(*level, 1126) >> 10, s->zero_control_maximum);
      s->mic_level = *level;
    }
    s->active_speech_ms = 0;
    s->largest_short_term_energy = 0;
    // Armed after the countdown above, so the guard still reads exactly 8000 in this call;
    // AgcAdaptAnalog relies on that to let this raise through.
    s->mute_guard_ms = 8000;
  }
}

// The level raised along a raise curve, by at least `minimum_step`.
int32_t RaiseLevel(const AgcInstance& s, int32_t level, int32_t previous_mic,
                   const int16_t* offsets, const int16_t* slopes, int32_t minimum_step) {
  // With an empty range the level counts as full scale, which picks the last and flattest curve.
  int32_t x = 16384;
  const int32_t range = SigProcWrapSub32(s.initial_maximum, s.minimum_level);
  if (range != 0) {
    x = SigProcLow16(SigProcWrapShl32(SigProcWrapSub32(level, s.minimum_level), 14) / range);
  }
  const int index = RaiseCurveIndex(x);
  const int16_t weight = SigProcLow16(offsets[index] - ((slopes[index] * x) >> 13));
  // Example on the fast curves with minimum 0, range 255 and level 51: x = 3276, curve 2, weight
  // 19332, raised to 60. The slow curves give 55.
  const int32_t raised = ScaleAboveMinimum(s, level, static_cast<uint32_t>(weight), 14);
  // The minimum step matters near the minimum level, where scaling a distance of 0 would leave the
  // level stuck.
  return std::max(raised, SigProcWrapAdd32(previous_mic, minimum_step));
}

}  // namespace

// Processes one call's ten envelopes and five block energies: first it reconciles the incoming
// level with the last recommendation, then handles saturation and silence, then steers by
// long-term speech energy, and last applies the limits. A level out of range returns -1 before any
// state changes and leaves level_out unwritten. The saturation warning is set here but not
// cleared, so the caller resets it.
int AgcAdaptAnalog(AgcInstance* instance, int32_t level_in, int32_t* level_out,
                   int16_t vad_log_ratio, int16_t echo, uint8_t* saturation_warning) {
  AgcInstance& s = *instance;
  int32_t level = level_in;
  if (level > s.analog_maximum || level < s.minimum_level)
    return -1;
  // About a tenth of the range above the minimum: 25 for a range of 0 to 255.
  const int32_t start_level = SigProcWrapAdd32(
      s.minimum_level,
      SigProcWrapMul32(SigProcWrapSub32(s.maximum_level, s.minimum_level), 51) >> 9);

  if (s.first_call_done == 0) {
    s.first_call_done = 1;
    if (s.mode == kAgcModeAdaptiveAnalog && level < start_level)
      level = start_level;
    s.mic_level = level;
  }
  // Manual changes of the level by the user or the device.
  if (level == s.analog_maximum && s.mic_level > s.analog_maximum) {
    level = s.mic_level;  // supplementary digital gain in use
  } else if (level != s.mic_level) {
    if (level < s.minimum_output_level) {
      level = start_level;
      // Too low a level would leave little signal to adapt on, so both values restart from the
      // start level.
      s.mic_level = start_level;
    } else if (level_in == s.last_input_level) {
      level = s.mic_level;  // the recommendation could not be applied
    } else {
      s.mic_level = level;
    }
  }
  if (level > s.maximum_level)
    s.maximum_level = level;
  // Stores the level as passed in, not as corrected above, because the next call compares it with
  // its own input.
  s.last_input_level = level_in;
  // The reference for the minimum steps and for the ban on raising at the end, so it is taken
  // before saturation or silence changes mic_level.
  const int32_t previous_mic = s.mic_level;

  if (SaturationCheck(&s, s.envelopes[0])) {
    s.long_term_energy = (s.long_term_energy / 8) * 7;
    s.zero_control_maximum = s.mic_level;
    // At least 2 below the previous recommendation, even where the scaling rounds to no change.
    s.mic_level = std::min(ScaleAboveMinimum(s, level, kLowerAfterSaturation, 15),
                           SigProcWrapSub32(previous_mic, 2));
    level = s.mic_level;
    if (s.mic_level < s.minimum_output_level)
      *saturation_warning = 1;
    // Starting below zero delays the next cut: at 2 per voiced block, passing 340 takes 221 blocks
    // instead of 171.
    s.ms_too_high = -100;
    s.ms_towards_slow_mode = 0;
    s.largest_short_term_energy = 0;
    // Back to the short intervals and starting limits, undoing the slow mode entered further down.
    s.change_interval_outer = 340;
    s.change_interval_inner = 520;
    s.active_speech_ms = 0;
    s.mute_guard_ms = 0;
    s.upper_limit = s.start_upper_limit;
    s.lower_limit = s.start_lower_limit;
  }
  ZeroCheck(&s, &level, s.envelopes[0]);

  const int16_t deviation = s.mic_vad.long_term_deviation;
  if (deviation < 2500) {
    s.vad_threshold = 1500;
  } else {
    int32_t t = 400;
    if (deviation < 4500)
      t += (4500 - deviation) / 2;
    // Moves 1/32 of the way to the target per call. A deviation of 2500 gives a target of 1400, so
    // 1500 becomes 1496; from 4500 on the target is 400.
    s.vad_threshold = SigProcLow16((31 * s.vad_threshold + t) >> 5);
  }

  for (int block = 0; block < 5; ++block) {
    const int32_t energy = s.block_energies[0][block];
    // Running sum of the last ten blocks, each divided by 8: the new block goes in and the one it
    // overwrites comes out.
    s.frame_energy_sum = SigProcWrapAdd32(
        s.frame_energy_sum, SigProcWrapSub32(energy, s.energy_ring[s.ring_position]) >> 3);
    s.energy_ring[s.ring_position] = energy;
    s.ring_position = static_cast<int16_t>((s.ring_position + 1) % 10);
    s.short_term_energy = SigProcWrapAdd32(
        s.short_term_energy, SigProcWrapSub32(energy, s.short_term_energy) >> 6);
    // The ring and the short-term energy are updated before this test, so they stay current
    // through pauses; all steering below needs voice.
    if (vad_log_ratio <= s.vad_threshold)
      continue;

    if (s.active_speech_ms < 250) {
      s.active_speech_ms = static_cast<int16_t>(s.active_speech_ms + 2);
      s.largest_short_term_energy = std::max(s.largest_short_term_energy, s.short_term_energy);
    } else if (s.active_speech_ms == 250) {
      s.active_speech_ms = 252;
      // Seeds the slow average from the speech peak, on the scale of the ten-block sum: ten blocks
      // of energy E add up to 10 · E/8. Moving on to 252 makes this happen once per restart.
      s.long_term_energy = SigProcWrapMul32(s.largest_short_term_energy >> 3, 10);
    }
    s.long_term_energy = SigProcWrapAdd32(
        s.long_term_energy, SigProcWrapSub32(s.frame_energy_sum, s.long_term_energy) >> 10);

    if (s.long_term_energy > s.upper_secondary_limit || s.long_term_energy > s.upper_limit) {
      const bool far_above = s.long_term_energy > s.upper_secondary_limit;
      s.ms_too_high = static_cast<int16_t>(s.ms_too_high + 2);
      s.ms_too_low = 0;
      s.ms_towards_slow_mode = 0;
      if (s.ms_too_high > (far_above ? s.change_interval_outer : s.change_interval_inner)) {
        s.ms_too_high = 0;
        // Scales the average by 53/64 with the cut, since a filter with a weight of 1/1024 would
        // go on reporting the old loudness. Dividing first keeps the product within 32 bits.
        s.long_term_energy = SigProcWrapMul32(s.long_term_energy >> 6, 53);
        // Lets the maximum sink by 1/16 of its distance to mic_level, but not below
        // analog_maximum: 300 with a mic level of 280 becomes 298.
        s.maximum_level = std::max(
            SigProcWrapAdd32(SigProcWrapMul32(15, s.maximum_level), s.mic_level) / 16,
            s.analog_maximum);
        s.zero_control_maximum = s.mic_level;
        s.mic_level = std::min(
            ScaleAboveMinimum(s, level, far_above ? kLowerAboveSecondaryLimit : kLowerAboveLimit, 15),
            SigProcWrapSub32(previous_mic, 1));
        level = s.mic_level;
        if (far_above) {
          s.active_speech_ms = 0;
          s.largest_short_term_energy = 0;
        }
      }
    } else if (s.long_term_energy < s.lower_secondary_limit ||
               s.long_term_energy < s.lower_limit) {
      const bool far_below = s.long_term_energy < s.lower_secondary_limit;
      s.ms_too_high = 0;
      s.ms_towards_slow_mode = 0;
      s.ms_too_low = static_cast<int16_t>(s.ms_too_low + 2);
      if (s.ms_too_low > (far_below ? s.change_interval_outer : s.change_interval_inner)) {
        s.ms_too_low = 0;
        // The counterpart for a raise: 67/64, about 5% up.
        s.long_term_energy = SigProcWrapMul32(s.long_term_energy >> 6, 67);
        s.mic_level = far_below
                          ? RaiseLevel(s, level, previous_mic, kFastRaiseOffset, kFastRaiseSlope, 2)
                          : RaiseLevel(s, level, previous_mic, kSlowRaiseOffset, kSlowRaiseSlope, 1);
        level = s.mic_level;
      }
    } else {
      // After more than 4000 ms of voiced blocks within the limits, with no excursion between,
      // adaptation slows: longer intervals and the primary limits apply until saturation resets
      // them.
      if (s.ms_towards_slow_mode > 4000) {
        s.change_interval_inner = 1000;
        s.change_interval_outer = 500;
        s.upper_limit = s.upper_primary_limit;
        s.lower_limit = s.lower_primary_limit;
      } else {
        s.ms_towards_slow_mode = static_cast<int16_t>(s.ms_towards_slow_mode + 2);
      }
      s.ms_too_low = 0;
      s.ms_too_high = 0;
      s.mic_level = level;
    }
  }

  // Withholds any raise during echo or while the guard runs down. The value 8000 is excluded
  // because it marks the very call in which ZeroCheck made its own raise.
  if (echo == 1 || (s.mute_guard_ms > 0 && s.mute_guard_ms < 8000))
    s.mic_level = std::min(s.mic_level, previous_mic);
  // The minimum is applied after the maximum and so wins if they conflict. mic_level may remain
  // above analog_maximum; the cut below affects just the value handed out.
  if (s.mic_level > s.maximum_level)
    s.mic_level = s.maximum_level;
  if (s.mic_level < s.minimum_output_level)
    s.mic_level = s.minimum_output_level;
  *level_out = std::min(s.mic_level, s.analog_maximum);
  return 0;
}

}  // namespace webrtc

/*
 * Measures each capture frame, compresses it and lets the measurements steer the microphone level.
 * The analysis calls put band 0's millisecond peaks and block energies into a two-slot queue and
 * update the microphone VAD; AgcVirtualMic first scales the frame by a software level, then calls
 * AgcAnalyzeMic itself. AgcProcess compresses, passes the VAD ratio to AgcAdaptAnalog in the
 * adaptive modes and takes one frame off the queue, so analysis comes before processing. AgcInit
 * has to run before any audio, since AgcCreate only allocates and clears the marker.
 */
#include "webrtc/modules/audio_processing/agc/agc_instance.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "webrtc/common_audio/resampler/resample_by_2.h"
#include "webrtc/common_audio/sig_proc_division.h"
#include "webrtc/common_audio/sig_proc_energy.h"
#include "webrtc/common_audio/sig_proc_inline.h"
#include "webrtc/modules/audio_processing/agc/agc_tables.h"

namespace webrtc {
namespace {

// Samples per 1 ms sub-frame, or 0 when the frame length does not fit the rate.
int SubFrameLength(uint32_t rate, size_t samples) {
  if (rate == 8000)
    return samples == 80 ? 8 : 0;
  return samples == 160 ? 16 : 0;
}

// A band holds 160 samples at every rate above 8000, so 48000 takes 160 and refuses 480.
bool ValidFrame(uint32_t rate, size_t samples) {
  if (rate == 8000)
    return samples == 80;
  return (rate == 16000 || rate == 32000 || rate == 48000) && samples == 160;
}

// 1 when band 0 looks like a low-level signal (quiet, or few zero crossings
// for its energy): the virtual microphone then holds the adaptation.
int16_t LowLevelSignal(const int16_t* x, size_t samples, uint32_t rate) {
  if (samples < 2)
    return 1;
  const int32_t limit = rate == 8000 ? 5500 : 11000;
  // Summing stops once the limit is reached, which is enough for the comparisons below and keeps
  // the sum in 32 bits: a square is at most 2^30, and another is added only while the sum is under
  // the limit.
  int32_t energy = x[0] * x[0];
  int crossings = 0;
  for (size_t n = 1; n < samples; ++n) {
    if (energy < limit)
      energy += x[n] * x[n];
    // Both neighbours must be non-zero, so a sample of exactly 0 between opposite signs hides that
    // crossing.
    if ((x[n] < 0 && x[n - 1] > 0) || (x[n] > 0 && x[n - 1] < 0))
      ++crossings;
  }
  if (energy < 500 || crossings <= 5)
    return 1;
  if (crossings <= 15)
    return 0;
  // Reached with 16 or more crossings: weak signals are flagged here, louder ones only from 20
  // crossings on.
  if (energy <= limit)
    return 1;
  return crossings >= 20 ? 1 : 0;
}

}  // namespace

AgcInstance* AgcCreate() {
  AgcInstance* instance = static_cast<AgcInstance*>(malloc(sizeof(AgcInstance)));
  // The other fields stay indeterminate; the cleared marker makes AgcSetConfig refuse the instance
  // until AgcInit has run.
  if (instance != nullptr)
    instance->initialized = 0;
  return instance;
}

void AgcFree(AgcInstance* instance) { free(instance); }

int AgcInit(AgcInstance* instance, int32_t min_level, int32_t max_level, int16_t mode,
            uint32_t rate) {
  AgcInstance& s = *instance;
  AgcDigitalInit(&s.digital, mode);
  s.envelope_sum = 0;
  if (mode > kAgcModeFixedDigital)
    return -1;
  s.mode = mode;
  s.sample_rate = rate;
  AgcVadInit(&s.mic_vad);
  // The virtual microphone has its own scale, so the caller's range is replaced and even 0 and 0
  // is accepted in this mode.
  if (mode == kAgcModeAdaptiveDigital) {
    min_level = 0;
    max_level = 255;
  }
  const int32_t range = SigProcWrapSub32(max_level, min_level);
  s.minimum_level = min_level;
  s.analog_maximum = max_level;
  // A quarter of the range is added for supplementary gain: 0..255 gives 255 + 63 = 318.
  s.maximum_level = SigProcWrapAdd32(max_level, range / 4);
  s.initial_maximum = s.maximum_level;
  s.zero_control_maximum = max_level;
  s.last_input_level = 0;
  s.mic_level = mode == kAgcModeAdaptiveDigital ? 127 : max_level;
  s.mic_reference_level = s.mic_level;
  s.virtual_gain_index = 127;
  s.supplementary_gain_index = 0;
  // Lies 10/256 of the extended range above the minimum: 318 * 10 >> 8 = 12 for 0..255.
  s.minimum_output_level = SigProcWrapAdd32(
      min_level, SigProcWrapMul32(SigProcWrapSub32(s.maximum_level, min_level), 10) >> 8);

  s.ring_position = 0;
  s.vad_threshold = 400;
  s.ms_too_low = 0;
  s.ms_too_high = 0;
  s.ms_towards_slow_mode = 0;
  s.first_call_done = 0;
  s.ms_zero_input = 0;
  s.change_interval_outer = 340;
  s.change_interval_inner = 520;
  s.active_speech_ms = 0;
  s.mute_guard_ms = 0;
  s.frames_queued = 0;
  for (int32_t& e : s.energy_ring)
    e = 1000;
  s.frame_energy_sum = 1250;
  s.short_term_energy = 16284;
  s.largest_short_term_energy = 0;
  memset(s.block_energies, 0, sizeof(s.block_energies));
  memset(s.envelopes, 0, sizeof(s.envelopes));
  memset(s.downsample_state, 0, sizeof(s.downsample_state));
  // AgcSetConfig checks this marker, so it must be set first. That call also computes
  // analog_target_level, which long_term_energy needs afterwards.
  s.initialized = kAgcInitializedMarker;

  if (AgcSetConfig(instance, kAgcDefaultConfig) != 0)
    return -1;
  s.long_term_energy = s.analog_target_level;
  s.low_level_signal = 0;
  // The instance works either way; the caller learns that the range is odd.
  if (min_level >= max_level || (static_cast<uint32_t>(max_level) & 0xFC000000u) != 0)
    return -1;
  return 0;
}

int AgcSetConfig(AgcInstance* instance, AgcConfig config) {
  AgcInstance& s = *instance;
  if (s.initialized != kAgcInitializedMarker)
    return -1;
  if (config.limiter > 1)
    return -1;
  s.limiter = config.limiter;
  // Taken afresh from the config, so the fixed digital addition below does not build up over
  // repeated calls: 9 dB with target 4 gives 13 each time.
  s.compression_gain_db = config.compression_gain_db;
  if (config.target_level_dbfs < 0 || config.target_level_dbfs > 31)
    return -1;
  s.target_level_dbfs = config.target_level_dbfs;
  if (s.mode == kAgcModeFixedDigital) {
    s.compression_gain_db =
        static_cast<int16_t>(s.compression_gain_db + config.target_level_dbfs);
  }
  if (s.mode == kAgcModeFixedDigital) {
    s.analog_target = s.compression_gain_db;
  } else {
    // A gain of 9 gives 4 + 50 / 11 = 8; the floor of 4 catches negative gains.
    s.analog_target = std::max<int16_t>(
        4, static_cast<int16_t>(4 + SigProcDiv32By16Res16(5 * s.compression_gain_db + 5, 11)));
  }
  // A larger argument means a lower energy, so 19/21, 18/22 and 15/25 form nested bands around 20,
  // whatever the configuration. The working limits start at the narrowest one.
  s.analog_target_level = AgcEnergyThreshold(20);
  s.start_upper_limit = AgcEnergyThreshold(19);
  s.start_lower_limit = AgcEnergyThreshold(21);
  s.upper_primary_limit = AgcEnergyThreshold(18);
  s.lower_primary_limit = AgcEnergyThreshold(22);
  s.upper_secondary_limit = AgcEnergyThreshold(15);
  s.lower_secondary_limit = AgcEnergyThreshold(25);
  s.upper_limit = s.start_upper_limit;
  s.lower_limit = s.start_lower_limit;
  // Values that pass the checks above can still be refused here, such as a compression gain of 192
  // dB.
  if (AgcGainTable(s.digital.gain_table, s.compression_gain_db, s.target_level_dbfs, s.limiter,
                   s.analog_target) != 0) {
    return -1;
  }
  return 0;
}

int AgcAddRender(AgcInstance* instance, const int16_t* samples, size_t count) {
  if (!ValidFrame(instance->sample_rate, count))
    return -1;
  return AgcDigitalAddRender(&instance->digital, samples, count);
}

// The supplementary gain comes first, so the peaks, energies and VAD see the amplified signal.
int AgcAnalyzeMic(AgcInstance* instance, int16_t* const* bands, size_t band_count,
                  size_t samples) {
  AgcInstance& s = *instance;
  const int length = SubFrameLength(s.sample_rate, samples);
  if (length == 0)
    return -1;

  // Supplementary digital gain while the level asks for more than the
  // microphone's analog maximum, moved one step per frame towards its target.
  const AgcTables& tables = GetAgcTables();
  if (s.mic_level > s.analog_maximum) {
    const int16_t above = SigProcLow16(SigProcWrapSub32(s.mic_level, s.analog_maximum));
    const int16_t room = SigProcLow16(SigProcWrapSub32(s.maximum_level, s.analog_maximum));
    // Maps the excess onto table steps. With 0..255 the room is 63, so level 287 is 32 above and
    // gives 31 * 32 / 63 = 15, reached after 15 frames from index 0.
    const int32_t target = SigProcDiv32By16Res16(31 * above, room);
    if (target > s.supplementary_gain_index && s.supplementary_gain_index < 31)
      ++s.supplementary_gain_index;
    else if (target < s.supplementary_gain_index && s.supplementary_gain_index > 0)
      --s.supplementary_gain_index;
    const int32_t gain = tables.supplementary_gain[s.supplementary_gain_index];
    for (size_t b = 0; b < band_count; ++b) {
      for (size_t n = 0; n < samples; ++n)
        bands[b][n] = SigProcSat16((bands[b][n] * gain) >> 12);
    }
  } else {
    s.supplementary_gain_index = 0;
  }

  // Slot 0 holds the older waiting frame. A third analysis without AgcProcess in between
  // overwrites slot 1.
  const int slot = s.frames_queued == 0 ? 0 : 1;
  const int16_t* low = bands[0];
  for (int j = 0; j < 10; ++j) {
    int32_t peak = 0;
    for (int n = 0; n < length; ++n)
      peak = std::max(peak, low[j * length + n] * low[j * length + n]);
    s.envelopes[slot][j] = peak;
  }
  for (int block = 0; block < 5; ++block) {
    int16_t values[16];
    const int16_t* in;
    // At 16 kHz five blocks of 32 are halved to 16 samples each and cover the whole frame. The
    // filter state carries over between blocks and frames, so they must be taken in order.
    if (s.sample_rate == 16000) {
      SigProcDownsampleBy2(&low[32 * block], 32, values, s.downsample_state);
      in = values;
    } else {
      // At 32 and 48 kHz only the first 80 samples of the band enter.
      in = &low[16 * block];
    }
    s.block_energies[slot][block] = SigProcDotProductWithScale(in, in, 16, 4);
  }
  s.frames_queued = s.frames_queued == 0 ? 1 : 2;
  AgcVadProcess(&s.mic_vad, low, samples);
  return 0;
}

int AgcVirtualMic(AgcInstance* instance, int16_t* const* bands, size_t band_count, size_t samples,
                  int32_t level_in, int32_t* level_out) {
  AgcInstance& s = *instance;
  // Judged before scaling, so the virtual gain cannot sway it. Outside this call the flag keeps
  // the 0 from AgcInit.
  s.low_level_signal = LowLevelSignal(bands[0], samples, s.sample_rate);

  int32_t index = std::min(s.mic_level, s.analog_maximum);
  if (level_in != s.mic_reference_level) {
    // The caller moved the level: restart from unity gain.
    s.mic_reference_level = level_in;
    s.mic_level = 127;
    *level_out = 127;
    s.virtual_gain_index = 127;
    index = 127;
  }
  // The tables cover levels 0..255, the virtual microphone's range; an
  // instance in another mode may hold any level.
  index = std::max<int32_t>(0, std::min<int32_t>(index, 255));
  const AgcTables& tables = GetAgcTables();
  // Q10 gains: level 127 is unity, entry 0 of the suppression table, and level 128 is entry 0 of
  // the gain table.
  int32_t gain = index > 127 ? tables.virtual_gain[index - 128] : tables.virtual_suppression[127 - index];
  for (size_t n = 0; n < samples; ++n) {
    const int32_t v = (bands[0][n] * gain) >> 10;
    if (v > 32767 || v < -32768) {
      // Saturation lowers the level one step for the rest of the frame.
      const int32_t old = index--;
      gain = old > 127 ? tables.virtual_gain[old - 128] : tables.virtual_suppression[128 - old];
    }
    // Only band 0 is tested for clipping; the other bands follow its gain and are merely
    // saturated.
    bands[0][n] = SigProcSat16(v);
    for (size_t b = 1; b < band_count; ++b)
      bands[b][n] = SigProcSat16((bands[b][n] * gain) >> 10);
  }
  s.virtual_gain_index = index;
  *level_out = index;
  return AgcAnalyzeMic(instance, bands, band_count, samples) == 0 ? 0 : -1;
}

int AgcProcess(AgcInstance* instance, const int16_t* const* bands_in, size_t band_count,
               size_t samples, int16_t* const* bands_out, int32_t level_in, int32_t* level_out,
               int16_t echo, uint8_t* saturation_warning) {
  if (instance == nullptr)
    return -1;
  AgcInstance& s = *instance;
  if (!ValidFrame(s.sample_rate, samples))
    return -1;
  *saturation_warning = 0;
  *level_out = level_in;
  if (AgcDigitalProcess(&s.digital, bands_in, band_count, bands_out, s.sample_rate,
                        s.low_level_signal) != 0) {
    return -1;
  }
  // When adaptation is skipped, the caller gets back level_in, stored above.
  if (s.mode == kAgcModeAdaptiveAnalog ||
      (s.mode == kAgcModeAdaptiveDigital && s.low_level_signal == 0)) {
    if (AgcAdaptAnalog(instance, level_in, level_out, s.mic_vad.log_ratio, echo,
                       saturation_warning) != 0) {
      return -1;
    }
  }
  // The newer frame moves to slot 0, where the next call expects the older one. Failures return
  // earlier and leave the queue as it was.
  if (s.frames_queued == 2) {
    memcpy(s.envelopes[0], s.envelopes[1], sizeof(s.envelopes[0]));
    memcpy(s.block_energies[0], s.block_energies[1], sizeof(s.block_energies[0]));
  }
  if (s.frames_queued > 0)
    --s.frames_queued;
  return 0;
}

}  // namespace webrtc

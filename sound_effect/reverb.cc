/*
 * Adds a reverberated copy of a 16-bit mono voice to the voice itself. Presets and single
 * parameters are first stored in the handle, and DeriveCore then turns the stored numbers into
 * gains, line sizes and filter coefficients, so a new setter has to store before it derives.
 * Between calls the input fifo holds exactly pre_delay_samples samples: processing appends a
 * block, filters the oldest block and drops it again. Creation allocates for the longest
 * pre-delay, so settings can change later without allocating.
 */
#include "sound_effect/reverb.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "webrtc/modules/audio_processing/include/effect_log.h"

namespace webrtc {

namespace {

constexpr int kPresetCount = 9;
constexpr float kMaxSampleRate = 192000.0f;
constexpr float kMaxPreDelayMs = 200.0f;

// room scale %, pre-delay ms, reverberance %, HF damping %, tone low %,
// tone high %, wet gain dB, dry gain dB, stereo width % of presets 1 … 9.
struct ReverbPreset {
  float room_scale, pre_delay_ms, reverberance, hf_damping, tone_low, tone_high, wet_gain_db,
      dry_gain_db, stereo_width;
};
constexpr ReverbPreset kPresets[kPresetCount] = {
    {70, 20, 40, 99, 100, 50, -12, -5, 70},  {50, 0, 50, 99, 50, 100, -6, -5, 70},
    {16, 8, 80, 0, 0, 100, -6, -5, 100},     {30, 10, 50, 50, 50, 100, -1, -5, 100},
    {30, 10, 50, 50, 100, 0, -1, -5, 100},   {75, 10, 40, 50, 100, 70, -1, -5, 70},
    {85, 10, 40, 50, 100, 80, 0, -6, 90},    {90, 32, 60, 50, 100, 50, 0, -12, 100},
    {90, 16, 90, 50, 100, 0, 0, -20, 100},
};

struct ParamRange {
  float Reverb::*field;
  float low, high;
};
// The index is the ReverbParamType value, so rows must stay in enum order: dry gain is 6 and wet
// gain 7, the reverse of the preset columns. Stereo width has no row and changes only with a
// preset.
constexpr ParamRange kParamRanges[] = {
    {&Reverb::room_scale, 0, 100},   {&Reverb::pre_delay_ms, 0, kMaxPreDelayMs},
    {&Reverb::reverberance, 0, 100}, {&Reverb::hf_damping, 0, 100},
    {&Reverb::tone_low, 0, 100},     {&Reverb::tone_high, 0, 100},
    {&Reverb::dry_gain_db, -20, 10}, {&Reverb::wet_gain_db, -20, 10},
};
constexpr int kParamTypeCount = sizeof(kParamRanges) / sizeof(kParamRanges[0]);

uint32_t PreDelaySamples(float pre_delay_ms, int sample_rate) {
  return static_cast<uint32_t>(pre_delay_ms / 1000.0f * sample_rate + 0.5f);
}

// Expects a mode already checked to be 1 … 9, as row mode - 1 is read directly: mode 7 takes the
// row starting 85, 10, 40. The core keeps its old values until DeriveCore follows.
void StorePreset(Reverb* reverb, int mode) {
  const ReverbPreset& p = kPresets[mode - 1];
  reverb->mode = mode;
  reverb->room_scale = p.room_scale;
  reverb->pre_delay_ms = p.pre_delay_ms;
  reverb->reverberance = p.reverberance;
  reverb->hf_damping = p.hf_damping;
  reverb->tone_low = p.tone_low;
  reverb->tone_high = p.tone_high;
  reverb->wet_gain_db = p.wet_gain_db;
  reverb->dry_gain_db = p.dry_gain_db;
  reverb->stereo_width = p.stereo_width;
}

// Feedback, damping, wet gain, pre-delay and filter set from the stored
// parameters. The second filter set a stereo width would call for is never
// run (the output is mono), so it is not built.
void DeriveCore(Reverb* reverb) {
  ReverbCore* core = &reverb->core;
  // Reverberance 0 gives 1 - exp(-0.357) = 0.3 and 100 gives 0.98. Staying below 1 is what makes
  // the comb loops die away.
  core->feedback = static_cast<float>(1.0 - exp((reverb->reverberance + 10.032065) / -28.12663));
  core->damping = reverb->hf_damping / 100.0f * 0.3f + 0.2f;
  core->wet_gain = static_cast<float>(pow(10.0, reverb->wet_gain_db / 20.0) * 0.015);

  // The fifo's content is the delay, so only the difference is applied: going from 20 ms to 30 ms
  // at 16 kHz appends 160 zeros, and going back drops the 160 oldest samples. At creation the old
  // count is 0 from calloc, so the whole pre-delay is appended as silence.
  const uint32_t pre_delay = PreDelaySamples(reverb->pre_delay_ms, reverb->sample_rate);
  if (pre_delay > core->pre_delay_samples)
    ReverbInputFifo_Append(&core->input, nullptr, pre_delay - core->pre_delay_samples);
  else
    ReverbInputFifo_Drop(&core->input, core->pre_delay_samples - pre_delay);
  core->pre_delay_samples = pre_delay;

  // Both corners are counted in semitones from 440 Hz. Tone low 100 gives 72 - 48 - 69 = -45,
  // about 32.7 Hz, and 0 gives +3, about 523 Hz; tone high runs from that same +3 up to +51, about
  // 8372 Hz.
  const float high_pass_hz =
      static_cast<float>(440.0 * pow(2.0, (72.0 - reverb->tone_low / 100.0 * 48.0 - 69.0) / 12.0));
  const float low_pass_hz =
      static_cast<float>(440.0 * pow(2.0, (72.0 + reverb->tone_high / 100.0 * 48.0 - 69.0) / 12.0));
  const float room_factor = reverb->room_scale / 100.0f * 0.9f + 0.1f;
  ReverbFilterSet_Build(core->filter_set, static_cast<float>(reverb->sample_rate), room_factor,
                        0.0f, high_pass_hz, low_pass_hz);
}

}  // namespace

Reverb* Reverb_Create(int mode, float sample_rate) {
  if (mode < 1 || mode > kPresetCount) {
    EffectLogPrintf("[audio]:Reverb Create:mode is erro!!! mode %d \n", mode);
    return nullptr;
  }
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
  if (!(sample_rate >= 1.0f && sample_rate <= kMaxSampleRate)) {
    EffectLogPrintf("[audio]:Reverb Create:sample rate is erro!!! rate %.0f \n", sample_rate);
    return nullptr;
  }
  auto* reverb = static_cast<Reverb*>(calloc(1, sizeof(Reverb)));
  if (!reverb)
    return nullptr;
  reverb->sample_rate = static_cast<int32_t>(sample_rate);
  ReverbCore* core = &reverb->core;
  core->filter_set = static_cast<ReverbFilterSet*>(calloc(1, sizeof(ReverbFilterSet)));
  // At 16 kHz this is 3200 samples for 200 ms plus one block. The parameter clamp uses the same
  // 200 ms, so no later pre-delay can outgrow it.
  const size_t longest = PreDelaySamples(kMaxPreDelayMs, reverb->sample_rate) + kEffectMaxBlock;
  // calloc left input.data null, so the cleanup can free it even when the fifo was never created.
  if (!core->filter_set || !ReverbInputFifo_Create(&core->input, longest)) {
    free(core->filter_set);
    ReverbInputFifo_Free(&core->input);
    free(reverb);
    return nullptr;
  }
  StorePreset(reverb, mode);
  DeriveCore(reverb);
  return reverb;
}

void Reverb_Delete(Reverb* reverb) {
  if (!reverb) {
    EffectLogPrintf("[audio]:Reverb Delete is erro handle is NULL \n");
    return;
  }
  ReverbInputFifo_Free(&reverb->core.input);
  free(reverb->core.filter_set);
  free(reverb);
}

void Reverb_Process(Reverb* reverb, const int16_t* input, int count, int16_t* output,
                    int* output_count) {
  // The input is logged as a pointer: printing it with %d is undefined.
  if (!reverb || !input || !output) {
    EffectLogPrintf("[audio]:Reverb Process: input is erro handle %p,in %p,out%p \n",
                    static_cast<void*>(reverb), static_cast<const void*>(input),
                    static_cast<void*>(output));
    return;
  }
  if (count < 0 || count > kEffectMaxBlock) {
    EffectLogPrintf("[audio]:Reverb Process: block of %d samples is over %d \n", count,
                    kEffectMaxBlock);
    return;
  }
  ReverbCore* core = &reverb->core;
  const float dry = static_cast<float>(pow(10.0, reverb->dry_gain_db / 20.0));
  // The appended room is zeroed and then filled by hand because the samples need converting to
  // float. Front is asked for only after this, since an append may move the content.
  float* appended = ReverbInputFifo_Append(&core->input, nullptr, count);
  if (!appended) {  // the room made at creation holds the longest pre-delay and a block
    EffectLogPrintf("[audio]:Reverb Process: pre-delay buffer is full \n");
    return;
  }
  for (int i = 0; i < count; ++i)
    appended[i] = input[i];
  // The wet block goes to its own buffer, so input is still intact for the dry sum below even when
  // output is the same array.
  ReverbFilterSet_Process(core->filter_set, ReverbInputFifo_Front(&core->input), count,
                          core->feedback, core->damping, core->wet_gain, core->wet);
  ReverbInputFifo_Drop(&core->input, count);
  for (int i = 0; i < count; ++i)
    output[i] = EffectClampToSample(input[i] * dry + core->wet[i]);
  *output_count = count;
}

int Reverb_ResetPreMode(Reverb* reverb, int mode) {
  if (!reverb) {
    EffectLogPrintf("[audio]:Reverb Reset PreMode: erro handle is NULL \n");
    return -1;
  }
  if (mode < 1 || mode > kPresetCount) {
    EffectLogPrintf("[audio]:Reverb Reset PreMode:mode is erro!!! mode %d\n", mode);
    return -2;
  }
  StorePreset(reverb, mode);
  DeriveCore(reverb);
  return 0;
}

int Reverb_ResetParamType(Reverb* reverb, int type, float value) {
  if (!reverb) {
    EffectLogPrintf("[audio]:Reverb Reset Param Type: erro handle is NULL \n");
    return -1;
  }
  if (type < 0 || type >= kParamTypeCount) {
    EffectLogPrintf("[audio]:Reverb_ResetParamType: %d not support \n", type);
  } else {
    const ParamRange& range = kParamRanges[type];
    // fmaxf returns its other operand for NaN, so NaN is stored as the low limit.
    reverb->*range.field = fminf(fmaxf(value, range.low), range.high);
  }
  DeriveCore(reverb);
  return 0;
}

int Reverb_GetParamType(Reverb* reverb, int type, float* value) {
  if (!reverb) {
    EffectLogPrintf("[audio]:Reverb_GetParamType: erro handle is NULL \n");
    return -1;
  }
  if (type < 0 || type >= kParamTypeCount) {
    EffectLogPrintf("[audio]:Reverb_GetParamType: %d not support \n", type);
    return 0;
  }
  *value = reverb->*kParamRanges[type].field;
  return 0;
}

}  // namespace webrtc

/*
 * Exercises the voice effect chain through its public functions and then reads the handle's own
 * fields to see what each call stored. The fixture gives a test a fresh 16 kHz handle, while tests
 * that need a twin handle, another rate or null arguments create their own. Log text counts as
 * part of the behaviour: a recorder is cleared just before the call under test, so its first line
 * belongs to that call. The later tests run audio through the chain to check pass-through,
 * in-place use, refused blocks and steady memory.
 */
#include "sound_effect/sound_effect.h"

#include <malloc.h>
#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "sound_effect/effect_log_recorder.h"
#include "test/support/audio_material.h"

namespace webrtc {
namespace {

// The field order matters, because the expected values are written as bare braces: {1, 0, 0, 1, 1}
// means pitch, delay and tremolo on. It is not the order in which the stages run, where reverb
// comes before pitch.
struct Switches {
  int pitch, reverb, echo, delay, tremolo;
  bool operator==(const Switches& o) const {
    return pitch == o.pitch && reverb == o.reverb && echo == o.echo && delay == o.delay &&
           tremolo == o.tremolo;
  }
};

Switches SwitchesOf(const SoundEffect* h) {
  return {h->pitch_on, h->reverb_on, h->echo_on, h->delay_on, h->tremolo_on};
}

class SoundEffectTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body but still run TearDown, which then passes
  // null to SoundEffect_Destroy and gets -1 back.
  void SetUp() override { handle_ = SoundEffect_Create(16000); ASSERT_NE(nullptr, handle_); }
  void TearDown() override { SoundEffect_Destroy(handle_); }
  float PitchRatio() const { return handle_->pitch_shifter->pitch; }
  SoundEffect* handle_ = nullptr;
};

TEST(SoundEffectApiTest, RefusedArguments) {
  EffectLogRecorder log;
  int16_t samples[160] = {};
  int count = 0;
  SoundEffect* handle = SoundEffect_Create(16000);
  struct Case {
    std::function<int()> call;
    int code;
    std::string text;
  } cases[] = {
      {[&] { return SoundEffect_Destroy(nullptr); }, -1,
       "[audio]:SoundEffect_Destroy handle is NULL \n"},
      {[&] { return SoundEffect_Process(nullptr, samples, 160, samples, &count); }, -1,
       "[audio]:SoundEffect_Process handle is NULL \n"},
      {[&] { return SoundEffect_SetPitch(nullptr, 1.0); }, -1,
       "[audio]:SoundEffect_SetPitch handle is NULL \n"},
      {[&] { return SoundEffect_SetVoiceChangerPreMode(nullptr, 1); }, -1,
       "[audio]:SoundEffect SetVoiceChangerPreMode handle is NULL \n"},
      {[&] { return SoundEffect_SetReverbPreMode(nullptr, 1); }, -1,
       "[audio]:SoundEffect_SetReverbPreMode handle is NULL \n"},
      {[&] { return SoundEffect_SetReverbParamType(nullptr, 0, 1); }, -1,
       "[audio]:SoundEffect_SetReverbParamType handle is NULL \n"},
      {[&] { return SoundEffect_Process(handle, nullptr, 160, samples, &count); }, -2,
       ""},  // the text holds a pointer: filled below
      {[&] { return SoundEffect_SetVoiceChangerPreMode(handle, 8); }, -2,
       "[audio]:SoundEffect SetVoiceChangerPreMode:mode is erro!!! mode 8\n"},
      {[&] { return SoundEffect_SetReverbPreMode(handle, 10); }, -2,
       "[audio]:Reverb Reset PreMode:mode is erro!!! mode 10\n"},
  };
  // The expected text has to be built at run time, since it includes the address of samples.
  // Formatting the null pointer with %p as well gives the C library's own spelling of it.
  char null_input_text[128];
  snprintf(null_input_text, sizeof(null_input_text),
           "[audio]:SoundEffect_Process: input is erro in %p,out %p\n", nullptr,
           static_cast<void*>(samples));
  // Index 6 is the null-input row, the seventh in the table; a row inserted before it moves this
  // index.
  cases[6].text = null_input_text;
  for (const Case& c : cases) {
    log.Clear();
    EXPECT_EQ(c.code, c.call()) << c.text;
    // Exactly one line per refusal, and a fatal check, because the next line indexes the list.
    ASSERT_EQ(1u, log.lines().size()) << c.text;
    EXPECT_EQ(c.text, log.lines()[0]);
  }
  EXPECT_EQ(-2, SoundEffect_Process(handle, samples, 160, nullptr, &count));
  SoundEffect_Destroy(handle);
  EXPECT_EQ(nullptr, SoundEffect_Create(0));
}

TEST_F(SoundEffectTest, PresetsSetEverySwitchAndTheirValues) {
  struct Case {
    uint32_t mode;
    Switches on;
    // The stored ratio is compared only when this is non-zero, so 0 marks presets whose ratio is
    // of no interest.
    float pitch;  // 0: not configured by the preset
  } cases[] = {
      {1, {1, 0, 0, 0, 0}, 0.75f},  {2, {1, 0, 0, 0, 0}, 1.414f}, {3, {1, 0, 0, 0, 0}, 1.6f},
      {4, {0, 0, 0, 1, 0}, 0},      {5, {1, 0, 0, 1, 1}, 0.75f},  {6, {0, 1, 0, 0, 0}, 0},
      {7, {0, 0, 1, 0, 0}, 0},      {0, {0, 0, 0, 0, 0}, 0},
  };
  EffectLogRecorder log;
  for (const Case& c : cases) {
    // These three calls leave a ratio and a reverb preset from earlier use, with the echo as the
    // one switch on. A preset that set only its own switches would leave the echo on and fail the
    // comparison.
    SoundEffect_SetVoiceChangerPreMode(handle_, 3);
    SoundEffect_SetReverbPreMode(handle_, 2);
    SoundEffect_SetVoiceChangerPreMode(handle_, 7);  // every switch from a known state
    log.Clear();
    EXPECT_EQ(0, SoundEffect_SetVoiceChangerPreMode(handle_, c.mode));
    EXPECT_EQ(log.lines()[0],
              "[audio]:SoundEffect_SetVoiceChangerPreMode:mode " + std::to_string(c.mode) + "\n");
    EXPECT_TRUE(SwitchesOf(handle_) == c.on) << "mode " << c.mode;
    if (c.pitch != 0) {
      EXPECT_NEAR(c.pitch, PitchRatio(), 1e-4) << "mode " << c.mode;
    }
  }
  SoundEffect_SetVoiceChangerPreMode(handle_, 4);
  // At 16 kHz, 208 samples are 13 ms.
  EXPECT_EQ(208, handle_->delay.basic_delay);
  EXPECT_EQ(0, handle_->delay.depth);
  EXPECT_FLOAT_EQ(2.0f / 16000, handle_->delay.normalised_frequency);
  EXPECT_FLOAT_EQ(0.8f, handle_->delay.feedback);
  SoundEffect_SetVoiceChangerPreMode(handle_, 5);
  // 40 / 16000 is 0.0025 cycles per sample, one swing of the gain every 400 samples. With depth
  // 0.5 around 0.7 the gain runs from 0.2 to 1.2.
  EXPECT_FLOAT_EQ(40.0f / 16000, handle_->tremolo.normalised_frequency);
  EXPECT_FLOAT_EQ(0.5f, handle_->tremolo.depth);
  SoundEffect_SetVoiceChangerPreMode(handle_, 6);
  EXPECT_EQ(7, handle_->reverb->mode);
  SoundEffect_SetVoiceChangerPreMode(handle_, 7);
  // 3200 samples at 16 kHz put the echo 0.2 s behind the voice.
  EXPECT_EQ(3200, handle_->echo.delay_samples);
  EXPECT_FLOAT_EQ(0.5f, handle_->echo.decay);
}

TEST_F(SoundEffectTest, RefusedModesChangeNothing) {
  SoundEffect_SetVoiceChangerPreMode(handle_, 5);
  const Switches before = SwitchesOf(handle_);
  EXPECT_EQ(-2, SoundEffect_SetVoiceChangerPreMode(handle_, 8));
  EXPECT_EQ(-2, SoundEffect_SetReverbPreMode(handle_, 10));
  EXPECT_TRUE(SwitchesOf(handle_) == before);
  EXPECT_NEAR(0.75f, PitchRatio(), 1e-4);
  // The reverb is off under preset 5, so the switches alone would not show a refused mode that had
  // been stored; the stage's own mode is read too.
  EXPECT_EQ(1, handle_->reverb->mode);
}

TEST_F(SoundEffectTest, ReverbModesAndPitchSwitchCombine) {
  EffectLogRecorder log;
  SoundEffect_SetVoiceChangerPreMode(handle_, 6);
  // Mode 0 is accepted as "off" and returns 0, although it logs the same error text as a refused
  // mode. The stage keeps preset 7 and only the switch changes.
  EXPECT_EQ(0, SoundEffect_SetReverbPreMode(handle_, 0));
  EXPECT_TRUE(log.Contains("[audio]:Reverb Reset PreMode:mode is erro!!! mode 0\n"));
  EXPECT_TRUE(SwitchesOf(handle_) == (Switches{0, 0, 0, 0, 0}));
  EXPECT_EQ(7, handle_->reverb->mode);

  SoundEffect_SetVoiceChangerPreMode(handle_, 1);
  // Unlike a voice changer preset, this call touches one switch, so the pitch from preset 1 stays
  // on beside the reverb.
  EXPECT_EQ(0, SoundEffect_SetReverbPreMode(handle_, 3));
  EXPECT_TRUE(SwitchesOf(handle_) == (Switches{1, 1, 0, 0, 0}));
  EXPECT_EQ(3, handle_->reverb->mode);

  SoundEffect_SetVoiceChangerPreMode(handle_, 7);
  log.Clear();
  EXPECT_EQ(0, SoundEffect_SetPitch(handle_, 1.0));
  EXPECT_EQ("[audio]:SoundEffect_SetPitch,value 1 \n", log.lines()[0]);
  EXPECT_TRUE(SwitchesOf(handle_) == (Switches{1, 0, 1, 0, 0}));
  EXPECT_NEAR(1.0f, PitchRatio(), 1e-6);
}

TEST_F(SoundEffectTest, ReverbParameterChangesBelowTheIntegerStepAreIgnored) {
  EffectLogRecorder log;
  SoundEffect_SetReverbParamType(handle_, kReverbReverberance, 49.0f);
  log.Clear();
  // 49.0 and 49.7 share the integer part 49, so nothing is stored or logged. 50.2 below differs
  // and is stored whole, though the log shows 50.
  EXPECT_EQ(0, SoundEffect_SetReverbParamType(handle_, kReverbReverberance, 49.7f));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FLOAT_EQ(49.0f, handle_->reverb->reverberance);
  EXPECT_EQ(0, SoundEffect_SetReverbParamType(handle_, kReverbReverberance, 50.2f));
  EXPECT_EQ("[audio]:SoundEffect Set Reverb Param Type: type 2,value 50 \n", log.lines()[0]);
  EXPECT_FLOAT_EQ(50.2f, handle_->reverb->reverberance);
  // Outside values are not cast to int: they clamp.
  SoundEffect_SetReverbParamType(handle_, kReverbPreDelay, 1e30f);
  EXPECT_FLOAT_EQ(200.0f, handle_->reverb->pre_delay_ms);
}

TEST_F(SoundEffectTest, WithNoSwitchOnTheOutputIsTheInputEvenInPlace) {
  std::vector<int16_t> in = kiv_test::SoxSine(16000, 440, 0.5, 0.1);
  ASSERT_EQ(1600u, in.size());
  std::vector<int16_t> out(160, 0), in_place = in;
  int count = 0;
  EXPECT_EQ(0, SoundEffect_Process(handle_, in.data(), 160, out.data(), &count));
  EXPECT_EQ(160, count);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), in.begin()));
  EXPECT_EQ(0, SoundEffect_Process(handle_, in_place.data(), 160, in_place.data(), &count));
  // Comparing all 1600 samples also shows that the 1440 after the block were left alone.
  EXPECT_EQ(in, in_place);
}

// Every preset, in place and into a separate buffer on a twin handle, gives
// the same output: no stage reads a sample after the chain has overwritten it.
TEST(SoundEffectAliasTest, InPlaceEqualsSeparateOutputForEveryPreset) {
  const std::vector<int16_t> speech = kiv_test::EspeakSpeech(16000, "one two three four");
  ASSERT_GT(speech.size(), 16000u);
  for (uint32_t mode = 0; mode < 8; ++mode) {
    // Two handles are needed because stages carry state from block to block; one handle run twice
    // would hear its own past.
    SoundEffect* a = SoundEffect_Create(16000);
    SoundEffect* b = SoundEffect_Create(16000);
    SoundEffect_SetVoiceChangerPreMode(a, mode);
    SoundEffect_SetVoiceChangerPreMode(b, mode);
    // Preset 0 turns everything off and would never set changed, so this round tests the reverb
    // instead.
    if (mode == 0) {  // then the reverb alone
      SoundEffect_SetReverbPreMode(a, 4);
      SoundEffect_SetReverbPreMode(b, 4);
    }
    bool same = true;
    bool changed = false;
    for (size_t at = 0; at + 160 <= speech.size(); at += 160) {
      std::vector<int16_t> in_place(speech.begin() + at, speech.begin() + at + 160);
      std::vector<int16_t> out(160);
      int count_a = 0, count_b = 0;
      SoundEffect_Process(a, in_place.data(), 160, in_place.data(), &count_a);
      SoundEffect_Process(b, &speech[at], 160, out.data(), &count_b);
      same = same && in_place == out && count_a == 160 && count_b == 160;
      // One altered block in the whole speech is enough, whereas same must hold for every block.
      changed = changed || !std::equal(out.begin(), out.end(), speech.begin() + at);
    }
    EXPECT_TRUE(same) << "mode " << mode;
    EXPECT_TRUE(changed) << "mode " << mode;
    SoundEffect_Destroy(a);
    SoundEffect_Destroy(b);
  }
}

TEST_F(SoundEffectTest, BlocksOverTheStagesRoomAreRefused) {
  EffectLogRecorder log;
  SoundEffect_SetVoiceChangerPreMode(handle_, 5);
  log.Clear();
  // The 7s and the count of -1 are markers: both must survive, showing that a refusal writes
  // neither samples nor count. 1025 is the first size over the limit.
  std::vector<int16_t> in(1025, 1000), out(1025, 7);
  int count = -1;
  EXPECT_EQ(-2, SoundEffect_Process(handle_, in.data(), 1025, out.data(), &count));
  EXPECT_EQ(-1, count);
  EXPECT_EQ(7, out[0]);
  // Three stages are on, yet the block is reported once.
  EXPECT_EQ(1u, log.lines().size());
  EXPECT_EQ(0, SoundEffect_Process(handle_, in.data(), 960, out.data(), &count));
  EXPECT_EQ(960, count);
}

// After a warm-up, long runs with presets and parameters changing take no
// memory: the reverb's pre-delay room is fixed and compacts in place.
TEST(SoundEffectMemoryTest, SixtyThousandBlocksWithChangesLeaveMemoryFlat) {
  SoundEffect* handle = SoundEffect_Create(48000);
  const std::vector<int16_t> noise = kiv_test::SoxPinkNoise(48000, -20, 1.0);
  ASSERT_EQ(48000u, noise.size());
  std::vector<int16_t> out(480);
  int count = 0;
  auto run = [&](int blocks, int first) {
    for (int b = first; b < first + blocks; ++b) {
      if (b % 500 == 0) {
        // The preset must come first: it sets every switch, so it would turn off a reverb chosen
        // before it.
        SoundEffect_SetVoiceChangerPreMode(handle, (b / 500) % 8);
        SoundEffect_SetReverbPreMode(handle, 1 + (b / 500) % 9);
        SoundEffect_SetReverbParamType(handle, kReverbPreDelay, static_cast<float>((b / 500) % 201));
      }
      // The second of noise holds 100 blocks of 480, and b % 100 loops over it without reading
      // past the end.
      SoundEffect_Process(handle, &noise[(b % 100) * 480], 480, out.data(), &count);
    }
  };
  // SoundTouch's buffers grow in 4 KB steps during the first preset cycles.
  run(16000, 0);
  const size_t before = mallinfo2().uordblks;
  // Numbering goes on from the warm-up, so these blocks make changes 32 to 151. Those 120 steps
  // cover all 72 pairs of the 8 presets and 9 reverb modes, with pre-delays from 32 to 151.
  run(60000, 16000);
  const size_t after = mallinfo2().uordblks;
  EXPECT_EQ(before, after);
  SoundEffect_Destroy(handle);
}

}  // namespace
}  // namespace webrtc

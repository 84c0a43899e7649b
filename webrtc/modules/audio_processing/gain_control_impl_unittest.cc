/*
 * Runs the gain control directly on synthetic 10 ms tones, without the audio processing module
 * around it. Each Rig owns a lock, a gain control and a buffer; a frame is copied into the buffer,
 * prepared, then gained in place, and both result codes come back as a pair so that a test can
 * tell which step failed. In analog mode a level has to be reported before each frame. Several
 * tests run rigs side by side on the same input and compare their levels or samples.
 */
#include "webrtc/modules/audio_processing/gain_control_impl.h"

#include <math.h>

#include <functional>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_processing/audio_buffer.h"

namespace webrtc {
namespace {

constexpr int kBadParameter = -6;
// The second result of an analog-mode frame that had no level report since the frame before.
constexpr int kNotSet = -11;

// A gain control over its own lock and a 16 kHz buffer of `channels`.
struct Rig {
  // One lock plays both roles, so a setter that takes the render lock and then the capture lock
  // enters it twice on the same thread; this relies on the lock being re-entrant. The 160 samples
  // are 10 ms at 16 kHz.
  explicit Rig(size_t channels, int mode = GainControl::kAnalogAdaptive)
      : agc(&lock, &lock), buffer(160, channels, 160, channels, 160) {
    // Comes first so that a format is stored and the setters after it act on real channel
    // instances.
    agc.Initialize(channels, 16000);
    agc.set_mode(mode);
    agc.set_enabled(true);
  }
  // Runs one frame whose channel c holds samples[c]; the two results.
  std::pair<int, int> Frame(const std::vector<std::vector<int16_t>>& samples, bool echo = false) {
    // Processing works in place, so the input is written afresh for each frame.
    for (size_t c = 0; c < samples.size(); ++c) {
      std::copy(samples[c].begin(), samples[c].end(), buffer.channels()[c]);
    }
    const int prepared = agc.PrepareCaptureAudio(&buffer);
    // Runs even when the preparation failed, so the pair shows both codes.
    return {prepared, agc.ApplyCaptureGain(&buffer, echo)};
  }
  std::vector<int16_t> Output(size_t channel) const {
    const int16_t* out = buffer.channels_const()[channel];
    return std::vector<int16_t>(out, out + 160);
  }

  // Declared before the gain control, which keeps a pointer to it: members are built in this order
  // and destroyed in reverse.
  rtc::CriticalSection lock;
  GainControlImpl agc;
  AudioBuffer buffer;
};

// Frame n of a tone whose amplitude swells and fades over ~4 s.
std::vector<int16_t> Tone(int n, double peak, double hz = 440) {
  std::vector<int16_t> frame(160);
  // Swings between 0.1 and 1.0 over 400 frames: with a peak of 1000 the amplitude is 1000 at frame
  // 100 and 100 at frame 300.
  const double envelope = 0.55 + 0.45 * sin(2 * M_PI * n / 400.0);
  for (int i = 0; i < 160; ++i) {
    // Time counts from frame 0, which keeps the phase continuous across frame borders.
    const double t = (n * 160 + i) / 16000.0;
    frame[i] = static_cast<int16_t>(peak * envelope * sin(2 * M_PI * hz * t));
  }
  return frame;
}

TEST(GainControlImplTest, SettersCheckTheirRanges) {
  struct Case {
    const char* name;
    std::function<int(GainControl*)> call;
    int expected;
  };
  const Case cases[] = {
      {"target 31", [](GainControl* g) { return g->set_target_level_dbfs(31); }, 0},
      {"target 32", [](GainControl* g) { return g->set_target_level_dbfs(32); }, kBadParameter},
      {"target -1", [](GainControl* g) { return g->set_target_level_dbfs(-1); }, kBadParameter},
      {"compression 90", [](GainControl* g) { return g->set_compression_gain_db(90); }, 0},
      {"compression 91", [](GainControl* g) { return g->set_compression_gain_db(91); },
       kBadParameter},
      {"compression -1", [](GainControl* g) { return g->set_compression_gain_db(-1); },
       kBadParameter},
      {"range (10,10)", [](GainControl* g) { return g->set_analog_level_range(10, 10); }, 0},
      {"range (11,10)", [](GainControl* g) { return g->set_analog_level_range(11, 10); },
       kBadParameter},
      {"range (-1,10)", [](GainControl* g) { return g->set_analog_level_range(-1, 10); },
       kBadParameter},
      {"range (0,65536)", [](GainControl* g) { return g->set_analog_level_range(0, 65536); },
       kBadParameter},
      {"range (0,65535)", [](GainControl* g) { return g->set_analog_level_range(0, 65535); }, 0},
      {"mode 3", [](GainControl* g) { return g->set_mode(3); }, kBadParameter},
      {"mode -1", [](GainControl* g) { return g->set_mode(-1); }, kBadParameter},
      {"mode 2", [](GainControl* g) { return g->set_mode(2); }, 0},
  };
  for (const Case& c : cases) {
    // A new rig for each case, so an accepted value cannot leak into the defaults checked below.
    Rig rig(1);
    EXPECT_EQ(c.expected, c.call(&rig.agc)) << c.name;
    if (c.expected != 0) {
      // A refused value changes nothing.
      EXPECT_EQ(3, rig.agc.target_level_dbfs()) << c.name;
      EXPECT_EQ(9, rig.agc.compression_gain_db()) << c.name;
      EXPECT_EQ(0, rig.agc.analog_level_min()) << c.name;
      EXPECT_EQ(255, rig.agc.analog_level_max()) << c.name;
      EXPECT_EQ(GainControl::kAnalogAdaptive, rig.agc.mode()) << c.name;
    }
  }
}

// The equal range has no room to adapt in; it must process without a
// division by zero (UBSan) and keep the level.
TEST(GainControlImplTest, EqualRangeProcesses) {
  Rig rig(1);
  ASSERT_EQ(0, rig.agc.set_analog_level_range(10, 10));
  for (int n = 0; n < 300; ++n) {
    ASSERT_EQ(0, rig.agc.set_stream_analog_level(10));
    ASSERT_EQ(std::make_pair(0, 0), rig.Frame({Tone(n, 30000)}));
    ASSERT_EQ(10, rig.agc.analog_level());
  }
}

TEST(GainControlImplTest, AnalogModeNeedsALevelReportEveryFrame) {
  Rig rig(1);
  ASSERT_EQ(0, rig.agc.set_stream_analog_level(128));
  EXPECT_EQ(std::make_pair(0, 0), rig.Frame({Tone(0, 1000)}));
  // The first frame used up the report of 128, so this one fails in its second step although the
  // preparation succeeds.
  EXPECT_EQ(std::make_pair(0, kNotSet), rig.Frame({Tone(1, 1000)}));
  // A refused report still counts, and the frame runs on the old level.
  EXPECT_EQ(kBadParameter, rig.agc.set_stream_analog_level(256));
  EXPECT_EQ(128, rig.agc.analog_level());
  EXPECT_EQ(std::make_pair(0, 0), rig.Frame({Tone(2, 1000)}));
  EXPECT_EQ(128, rig.agc.analog_level());
}

TEST(GainControlImplTest, FixedDigitalNeedsNoReportAndKeepsTheLevel) {
  Rig rig(1, GainControl::kFixedDigital);
  ASSERT_EQ(0, rig.agc.set_stream_analog_level(77));
  for (int n = 0; n < 50; ++n) ASSERT_EQ(std::make_pair(0, 0), rig.Frame({Tone(n, 1000)}));
  EXPECT_EQ(77, rig.agc.analog_level());
  // The compression gain lifted the tone.
  const std::vector<int16_t> out = rig.Output(0);
  // Frame 49 goes in with a peak of about 863 (envelope 0.863), so passing 1000 takes a real gain
  // of more than 1.3 dB.
  EXPECT_GT(*std::max_element(out.begin(), out.end()), 1000);
}

TEST(GainControlImplTest, DisabledLeavesTheAudioAlone) {
  Rig rig(1, GainControl::kFixedDigital);
  // Undoes the enabling done by the Rig constructor.
  rig.agc.set_enabled(false);
  const std::vector<int16_t> in = Tone(3, 1000);
  EXPECT_EQ(std::make_pair(0, 0), rig.Frame({in}));
  EXPECT_EQ(in, rig.Output(0));
}

// Each channel adapts on its own; the recommended level is their mean.
TEST(GainControlImplTest, RecommendedLevelIsTheMeanOfTheChannels) {
  Rig stereo(2), left(1), right(1);
  int frames_that_differ = 0;
  for (int n = 0; n < 1500; ++n) {
    const std::vector<int16_t> a = Tone(n, 600), b = Tone(n, 9000, 300);
    // All three report a constant 128 instead of feeding back their own recommendation. Otherwise
    // the stereo rig would report the mean and the mono rigs their own levels, and their states
    // would drift apart.
    for (Rig* rig : {&stereo, &left, &right}) ASSERT_EQ(0, rig->agc.set_stream_analog_level(128));
    ASSERT_EQ(std::make_pair(0, 0), stereo.Frame({a, b}));
    ASSERT_EQ(std::make_pair(0, 0), left.Frame({a}));
    ASSERT_EQ(std::make_pair(0, 0), right.Frame({b}));
    const int l = left.agc.analog_level(), r = right.agc.analog_level();
    if (l != r) ++frames_that_differ;
    // The mean is an integer division that drops the half: 128 and 131 give 129.
    ASSERT_EQ((l + r) / 2, stereo.agc.analog_level()) << "frame " << n << ": " << l << ", " << r;
  }
  // Without a frame where the two sides differ, the mean would be proven only for equal levels.
  EXPECT_GT(frames_that_differ, 0);
}

// Mode and range changes restart every channel's adaptation; target,
// compression and limiter changes keep it.
TEST(GainControlImplTest, ModeAndRangeRestartTheAdaptationSettingsDoNot) {
  struct Case {
    const char* name;
    std::function<void(GainControl*)> change;
    bool restarts;
  };
  // Each change sets the value already in force, so the output can differ only through a restart,
  // not through a new setting.
  const Case cases[] = {
      {"mode", [](GainControl* g) { g->set_mode(GainControl::kDigitalAdaptive); }, true},
      {"range", [](GainControl* g) { g->set_analog_level_range(0, 255); }, true},
      {"target", [](GainControl* g) { g->set_target_level_dbfs(3); }, false},
      {"compression", [](GainControl* g) { g->set_compression_gain_db(9); }, false},
      {"limiter", [](GainControl* g) { g->enable_limiter(true); }, false},
  };
  for (const Case& c : cases) {
    Rig changed(1, GainControl::kDigitalAdaptive), untouched(1, GainControl::kDigitalAdaptive);
    // Processes nothing until frame 600, so it shows what an adaptation starting there sounds
    // like.
    Rig fresh(1, GainControl::kDigitalAdaptive);
    for (int n = 0; n < 600; ++n) {
      for (Rig* rig : {&changed, &untouched}) {
        rig->agc.set_stream_analog_level(rig->agc.analog_level());
        ASSERT_EQ(0, rig->Frame({Tone(n, 700)}).second);
      }
    }
    c.change(&changed.agc);
    // Each flag survives only if all 100 frames match sample for sample. Exactly one of them must
    // survive, which also shows that the adapted and the fresh rig really differ.
    bool like_fresh = true, like_untouched = true;
    for (int n = 600; n < 700; ++n) {
      for (Rig* rig : {&changed, &untouched, &fresh}) {
        rig->agc.set_stream_analog_level(rig->agc.analog_level());
        ASSERT_EQ(0, rig->Frame({Tone(n, 700)}).second);
      }
      like_fresh = like_fresh && changed.Output(0) == fresh.Output(0);
      like_untouched = like_untouched && changed.Output(0) == untouched.Output(0);
    }
    EXPECT_EQ(c.restarts, like_fresh) << c.name;
    EXPECT_EQ(!c.restarts, like_untouched) << c.name;
  }
}

TEST(GainControlImplTest, FramesThatDoNotFitTheRateFail) {
  rtc::CriticalSection lock;
  GainControlImpl agc(&lock, &lock);
  agc.Initialize(1, 8000);  // the buffer below holds 16 kHz frames
  agc.set_enabled(true);
  AudioBuffer buffer(160, 1, 160, 1, 160);
  // With a level reported, the failure below cannot be put down to a missing report.
  agc.set_stream_analog_level(100);
  EXPECT_EQ(-1, agc.PrepareCaptureAudio(&buffer));
  EXPECT_EQ(-1, agc.ApplyCaptureGain(&buffer, false));
}

}  // namespace
}  // namespace webrtc

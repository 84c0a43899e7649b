#include "webrtc/modules/audio_processing/agc_manager_direct.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/audio_processing/recording_submodules.h"

namespace webrtc {
namespace {

// A loudness estimate that reports what the test scripts.
class ScriptedAgc : public Agc {
 public:
  float ClippedRatio(const int16_t*, size_t) override { return clipped_ratio; }
  int Process(const int16_t*, size_t, int) override {
    ++processed;
    return 0;
  }
  bool RmsErrorDb(int* error) override {
    if (!has_error) return false;
    has_error = false;
    *error = next_error;
    return true;
  }
  void Reset() override { ++resets; }

  float clipped_ratio = 0;
  bool has_error = false;
  int next_error = 0;
  int processed = 0;
  int resets = 0;
};

struct FakeVolume : VolumeCallbacks {
  void SetMicVolume(int v) override {
    volume = v;
    sets.push_back(v);
  }
  int GetMicVolume() override { return volume; }
  int volume = 128;
  std::vector<int> sets;
};

// A manager over a scripted estimate, a recording gain control and a fake
// microphone.
struct Rig {
  explicit Rig(int startup_min = 0, int clipped_min = 70, int volume_at_start = 128)
      : gain_control(&script) {
    volume.volume = volume_at_start;
    agc = new ScriptedAgc;
    manager.reset(new AgcManagerDirect(std::unique_ptr<Agc>(agc), &gain_control, &volume,
                                       startup_min, clipped_min));
    EXPECT_EQ(0, manager->Initialize());
  }
  void Frame() { manager->ProcessCapture(frame, 160, 16000); }
  void ErrorFrame(int error) {
    agc->has_error = true;
    agc->next_error = error;
    Frame();
  }

  SubmoduleScript script;
  RecordingGainControl gain_control;
  FakeVolume volume;
  ScriptedAgc* agc;
  std::unique_ptr<AgcManagerDirect> manager;
  int16_t frame[160] = {};
};

TEST(AgcManagerDirectTest, InitializeSetsTheGainControlToFixedDigital) {
  Rig rig;
  const std::vector<std::string> expected = {"agc.mode 2", "agc.target 4", "agc.compression 9",
                                             "agc.limiter on"};
  EXPECT_EQ(expected, rig.script.calls);
}

// +20 dB with a maximum gain of 12: 12 dB go to the compressor (halfway per
// report), the residual 10 dB to the microphone through the gain map.
TEST(AgcManagerDirectTest, ErrorSplitsIntoCompressionAndLevel) {
  Rig rig;
  rig.ErrorFrame(20);
  EXPECT_EQ(164, rig.volume.volume);  // level 128 is 31 dB; 164 the first at 41 dB
  EXPECT_EQ(164, rig.manager->level());
  EXPECT_EQ(10, rig.manager->target_compression());
  rig.ErrorFrame(20);
  EXPECT_EQ(11, rig.manager->target_compression());
  EXPECT_EQ(203, rig.manager->level());  // 41 dB + 10: the first at 51 dB
  rig.ErrorFrame(20);
  EXPECT_EQ(12, rig.manager->target_compression());  // the range's end in one step
  EXPECT_EQ(243, rig.manager->level());
  // -40 dB: compression 2 (halfway: 7), the level by at most 15 dB, to the
  // highest level at or below 61 - 15 dB.
  rig.ErrorFrame(-40);
  EXPECT_EQ(7, rig.manager->target_compression());
  EXPECT_EQ(186, rig.manager->level());
}

TEST(AgcManagerDirectTest, CompressionMovesOneDbAboutEveryTwentyFrames) {
  Rig rig;
  rig.ErrorFrame(13);  // e = 15, raw 12: target 9 + 3 / 2 = 10
  ASSERT_EQ(10, rig.manager->target_compression());
  int frames = 1;
  while (rig.manager->compression() == 9 && frames < 100) {
    rig.Frame();
    ++frames;
  }
  EXPECT_GE(frames, 19);
  EXPECT_LE(frames, 21);
  EXPECT_EQ("agc.compression 10", rig.script.calls.back());
}

// A device level more than 25 away from the manager's own is a manual
// change: taken as the new level, and the estimate restarts.
TEST(AgcManagerDirectTest, ManualVolumeChangesAreTaken) {
  struct Case {
    int device_level;
    bool manual;
  };
  const Case cases[] = {{153, false}, {154, true}, {103, false}, {102, true}};
  for (const Case& c : cases) {
    Rig rig;
    rig.Frame();  // reads 128
    rig.volume.volume = c.device_level;
    rig.volume.sets.clear();
    const int resets = rig.agc->resets;
    rig.ErrorFrame(20);
    if (c.manual) {
      EXPECT_EQ(c.device_level, rig.manager->level()) << c.device_level;
      EXPECT_TRUE(rig.volume.sets.empty()) << c.device_level;
      EXPECT_EQ(resets + 1, rig.agc->resets) << c.device_level;
    } else {
      EXPECT_EQ(std::vector<int>{164}, rig.volume.sets) << c.device_level;
    }
  }
}

TEST(AgcManagerDirectTest, LowLevelsAtStartupAreRaised) {
  struct Case {
    int startup_min;
    int device_level;
    int expected;
  };
  const Case cases[] = {{0, 0, 12}, {0, 5, 12}, {50, 5, 50}, {300, 5, 255}, {50, 80, 80}};
  for (const Case& c : cases) {
    Rig rig(c.startup_min, 70, c.device_level);
    rig.Frame();
    EXPECT_EQ(c.expected, rig.volume.volume) << c.startup_min << " " << c.device_level;
    EXPECT_EQ(c.expected, rig.manager->level());
  }
  // After start-up a level of 0 is left alone, even when unmuting re-reads it.
  Rig rig;
  rig.Frame();
  rig.volume.volume = 0;
  rig.manager->set_capture_muted(true);
  rig.manager->set_capture_muted(false);
  kiv_test::CapturingLogSink log;
  rig.Frame();
  EXPECT_EQ(0, rig.volume.volume);
  EXPECT_EQ(128, rig.manager->level());
  EXPECT_TRUE(log.Contains("[agc] VolumeCallbacks returned level=0, taking no action."));
}

TEST(AgcManagerDirectTest, ClippingLowersTheMaximumLevel) {
  Rig rig;
  rig.Frame();
  rig.agc->clipped_ratio = 0.2f;
  kiv_test::CapturingLogSink log;
  rig.manager->AnalyzeClipping(rig.frame, 1, 160);
  EXPECT_TRUE(log.Contains("[agc] Clipping detected. clipped_ratio=0.2"));
  EXPECT_EQ(240, rig.manager->max_level());
  EXPECT_EQ(12, rig.manager->max_compression_gain());  // 12 + floor(15/185·6 + 0.5)
  EXPECT_EQ(113, rig.volume.volume);                     // 128 - 15
  // The next 300 frames are not checked.
  for (int i = 0; i < 300; ++i) rig.manager->AnalyzeClipping(rig.frame, 1, 160);
  EXPECT_EQ(240, rig.manager->max_level());
  rig.manager->AnalyzeClipping(rig.frame, 1, 160);
  EXPECT_EQ(225, rig.manager->max_level());
  // At or below 10 % nothing happens.
  rig.agc->clipped_ratio = 0.1f;
  for (int i = 0; i < 301; ++i) rig.manager->AnalyzeClipping(rig.frame, 1, 160);
  EXPECT_EQ(225, rig.manager->max_level());
}

// The maximum-gain formula divides by 255 minus the clipped level minimum;
// a minimum of 255 or more is taken as 254.
TEST(AgcManagerDirectTest, ClippedLevelMinimumAboveTheRangeIsClamped) {
  kiv_test::CapturingLogSink log;
  Rig rig(0, 300);
  EXPECT_TRUE(log.Contains("clipped level minimum 300 is above 254"));
  rig.Frame();
  rig.agc->clipped_ratio = 0.5f;
  rig.manager->AnalyzeClipping(rig.frame, 1, 160);
  EXPECT_EQ(254, rig.manager->max_level());
  EXPECT_EQ(18, rig.manager->max_compression_gain());  // 12 + (255 - 254) / 1 · 6
}

TEST(AgcManagerDirectTest, NothingIsAnalysedWhileMuted) {
  Rig rig;
  rig.manager->set_capture_muted(true);
  rig.agc->clipped_ratio = 0.5f;
  rig.manager->AnalyzeClipping(rig.frame, 1, 160);
  rig.ErrorFrame(20);
  EXPECT_EQ(0, rig.agc->processed);
  EXPECT_EQ(255, rig.manager->max_level());
  EXPECT_TRUE(rig.volume.sets.empty());
  rig.agc->has_error = false;
  // Unmuting re-reads the device level before the next analysis.
  rig.volume.volume = 200;
  rig.manager->set_capture_muted(false);
  rig.Frame();
  EXPECT_EQ(200, rig.manager->level());
  EXPECT_EQ(1, rig.agc->processed);
}

}  // namespace
}  // namespace webrtc

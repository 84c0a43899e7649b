/*
 * Drives SdkScreenCtl against a scripted device manager that the fixture installs as the
 * process-wide instance. Opening, updating and closing the screen end up in a recording capture
 * module, which appends a word per step to a list owned by the fixture, so the tests compare whole
 * step sequences. The source manager counts the screen sources it makes, and the publish stream
 * shows whether the track is attached. The last test runs queries against open and close from two
 * threads.
 */
#include "ua/api/sdk_impl/sdk_screen_ctl.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
#include "ua/device_manager/device_manager.h"

namespace {

using Steps = std::vector<std::string>;

// A screen capture module that records its steps.
class ScriptedScreenModule : public ExternalCaptureModule {
 public:
  ScriptedScreenModule(Steps* steps, bool update_ok) : steps_(steps), update_ok_(update_ok) {}
  bool Init(const ScreenShareSettings&) override {
    // Recorded on every call, so the first open shows "init" twice: once for the entry's settings
    // and once for the share's.
    steps_->push_back("init");
    return true;
  }
  void Close() override { steps_->push_back("close"); }
  bool Start() override {
    steps_->push_back("start");
    running_ = true;
    return true;
  }
  int32_t Stop() override {
    steps_->push_back("stop");
    running_ = false;
    return 0;
  }
  bool IsRunning() override { return running_; }
  int32_t GetFrameRate() override { return 5; }
  // The callback is dropped, so no frame is delivered and the tests see control steps alone.
  void SetFrameCallback(CapturedFrameCallback, void*) override {}
  bool UpdateCaptureConfig(const ScreenShareSettings&) override {
    steps_->push_back("update");
    return update_ok_;
  }
  // Echoes the query: the width is the source id and the height the title's length, so a wrong or
  // swapped argument shows in the result.
  void GetSourceSize(const ScreenSourceInfo& source, int32_t* width, int32_t* height) override {
    *width = static_cast<int32_t>(source.source_id);
    *height = static_cast<int32_t>(source.title.size());
  }
  std::vector<ScreenSourceInfo> GetSourceList(int32_t) override { return {{7, "desktop"}}; }

 private:
  Steps* const steps_;
  const bool update_ok_;
  // Decides the path of the next call: a running module gets a configuration update on open and is
  // removed on close.
  bool running_ = false;
};

// The sources' steps outlive the manager, whose destruction closes them.
class ScriptedSources : public KivSDKVideoSourceManager {
 public:
  explicit ScriptedSources(Steps* steps) : steps_(steps) {}
  // Copied into the module when it is made, so a test must change it before the first open or
  // query.
  bool update_ok = true;
  int screens_made = 0;

 protected:
  SDKVideoSourceDispense* CreateLocalSource(int kind) override {
    // Sources of other kinds are refused with null and do not count in screens_made.
    if (kind != LocalSourceType::kScreen) return nullptr;
    ++screens_made;
    return new ScreenCapturerSourceProxy(std::make_unique<ScriptedScreenModule>(steps_, update_ok));
  }

 private:
  Steps* const steps_;
};

class ScriptedDevices : public DeviceManager {
 public:
  explicit ScriptedDevices(Steps* steps) : sources(steps) {}
  KivSDKVideoSourceManager* GetSourceManager() override { return &sources; }
  ScriptedSources sources;
};

class SdkScreenCtlTest : public ::testing::Test {
 protected:
  // Runs after the members are built, so the registered device manager is complete.
  SdkScreenCtlTest() { DeviceManager::SetInstanceForTesting(&devices_); }
  ~SdkScreenCtlTest() override {
    // The stream was given a pointer to devices_, so it is replaced by null while that manager is
    // still the installed instance.
    streams_.AddPublishStream(nullptr);
    DeviceManager::SetInstanceForTesting(nullptr);
  }

  void Publish() { streams_.AddPublishStream(std::make_shared<SdkPublishStream>(nullptr, &devices_)); }
  // Dereferences the publish stream without a check, so Publish() must have run first; a result of
  // 0 means the track was found.
  bool HasTrack() {
    std::shared_ptr<SDKVideoSourceBase> source;
    return streams_.GetPublishStream()->FindVideSource("screen_share", &source) == 0;
  }

  // The declaration order matters: steps_ comes first because the modules in devices_ write to it
  // until they are destroyed, and screen_ comes last because it borrows streams_ and reads
  // destroyed_.
  Steps steps_;
  ScriptedDevices devices_{&steps_};
  SdkStreamManager streams_;
  bool destroyed_ = false;
  SdkScreenCtl screen_{&streams_, [this] { return destroyed_; }, nullptr};
};

TEST_F(SdkScreenCtlTest, OpenAddsTheTrackOnceAndCloseTakesTheRunningSourceAway) {
  Publish();
  ScreenShareSettings settings;
  settings.source_id = 42;
  EXPECT_EQ(0, screen_.OpenScreen(settings));
  EXPECT_EQ(42u, screen_.last_opened().source_id);
  // Made with its entry's settings, then set up and started for the share.
  EXPECT_EQ((Steps{"init", "init", "start"}), steps_);
  EXPECT_TRUE(HasTrack());

  // Running: only the configuration changes, and its answer is the result.
  steps_.clear();
  // The module reports running after its Start, so this open neither makes nor starts anything.
  EXPECT_EQ(0, screen_.OpenScreen(settings));
  EXPECT_EQ((Steps{"update"}), steps_);
  EXPECT_EQ(1, devices_.sources.screens_made);

  EXPECT_EQ(0, screen_.CloseScreen());
  EXPECT_FALSE(HasTrack());
  EXPECT_EQ(0u, devices_.sources.entry_count());
  // Cutting to three also pads a shorter list with empty strings, so a missing step still fails
  // the comparison.
  steps_.resize(3);  // the source's end closes its module again
  EXPECT_EQ((Steps{"update", "stop", "close"}), steps_);
}

TEST_F(SdkScreenCtlTest, ARefusedConfigurationUpdateAnswersMinusOne) {
  devices_.sources.update_ok = false;
  Publish();
  // Succeeds although update_ok is false, because Init and Start do not look at it; the second
  // open is the first to ask for an update.
  ASSERT_EQ(0, screen_.OpenScreen(ScreenShareSettings()));
  EXPECT_EQ(-1, screen_.OpenScreen(ScreenShareSettings()));
}

TEST_F(SdkScreenCtlTest, WithoutAPublishStreamTheMadeSourceStaysRegistered) {
  kiv_test::CapturingLogSink log;
  // The source is made before the missing stream is noticed, which is why one entry remains after
  // the error.
  EXPECT_EQ(SDK_RESULT_WRONG_STATE_ERROR, screen_.OpenScreen(ScreenShareSettings()));
  EXPECT_TRUE(log.Contains("OpenScreen on screen capture error"));
  EXPECT_EQ(1u, devices_.sources.entry_count());
  // Not running: closing keeps it.
  EXPECT_EQ(0, screen_.CloseScreen());
  EXPECT_EQ(1u, devices_.sources.entry_count());
}

TEST_F(SdkScreenCtlTest, ExternalInputDestroyedStateAndNoEntryChangeNothing) {
  Publish();
  EXPECT_EQ(0, screen_.CloseScreen());  // no entry
  // Registers an external input for the screen first; the open then answers 0 without making a
  // source or adding the track.
  devices_.sources.GetOrCreatDataInputProxy(LocalSourceType::kScreen);
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(0, screen_.OpenScreen(ScreenShareSettings()));
  EXPECT_TRUE(log.Contains("Already has input proxy: "));
  EXPECT_EQ(0, devices_.sources.screens_made);
  EXPECT_FALSE(HasTrack());

  destroyed_ = true;
  EXPECT_EQ(SDK_RESULT_WRONG_STATE_ERROR, screen_.OpenScreen(ScreenShareSettings()));
  EXPECT_EQ(SDK_RESULT_WRONG_STATE_ERROR, screen_.CloseScreen());
}

TEST_F(SdkScreenCtlTest, QueriesMakeOneSourceAndAnswerTheModules) {
  const std::vector<ScreenSourceInfo> list = screen_.GetScreenShareSourceList(0);
  ASSERT_EQ(1u, list.size());
  EXPECT_EQ("desktop", list[0].title);
  // Starting at -1 shows that the call really wrote both outputs.
  int32_t width = -1;
  int32_t height = -1;
  EXPECT_EQ(0, screen_.GetScreenShareSourceSize(640, "four", &width, &height));
  EXPECT_EQ(640, width);
  EXPECT_EQ(4, height);
  EXPECT_EQ(1, devices_.sources.screens_made);
}

TEST_F(SdkScreenCtlTest, TheBuiltInModuleListsNothingAndSizesZero) {
  DeviceManager built_in;
  DeviceManager::SetInstanceForTesting(&built_in);
  EXPECT_TRUE(screen_.GetScreenShareSourceList(0).empty());
  int32_t width = -1;
  int32_t height = -1;
  EXPECT_EQ(0, screen_.GetScreenShareSourceSize(1, "x", &width, &height));
  EXPECT_EQ(0, width);
  EXPECT_EQ(0, height);
  // Restored before built_in goes out of scope, or the instance would point at a dead object. The
  // checks above are EXPECTs so that a failure still reaches this line.
  DeviceManager::SetInstanceForTesting(&devices_);
}

// Queries and open/close from two threads: one source, never used after
// its deletion (TSan and ASan watch).
TEST_F(SdkScreenCtlTest, QueriesRacingOpenAndCloseShareOneSource) {
  Publish();
  std::thread queries([this] {
    // The answers are ignored because they depend on how the threads interleave.
    for (int i = 0; i < 200; ++i) {
      int32_t width, height;
      screen_.GetScreenShareSourceSize(1, "x", &width, &height);
      screen_.GetScreenShareSourceList(0);
    }
  });
  for (int i = 0; i < 200; ++i) {
    screen_.OpenScreen(ScreenShareSettings());
    screen_.CloseScreen();
  }
  queries.join();
  // A query that runs after the last close can make a source that stays registered, so both 0 and
  // 1 are valid.
  EXPECT_LE(devices_.sources.entry_count(), 1u);
}

}  // namespace

#include "ua/api/sdk_impl/modules/sdk_media_device_test_impl.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/sdk_impl/modules/scripted_audio_device_ctl.h"
#include "ua/api/sdk_impl/modules/sdk_audio_device_selection.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/thread.h"

namespace {

// Test streams that answer from their fields and record what they were
// asked; the observer they were handed stays reachable.
class ScriptedStreams : public MediaDeviceTestStreams {
 public:
  int StartRecordTest(int32_t playout, int32_t capture, AudioDeviceTestObserver* observer,
                      int32_t period) override {
    observer_ = observer;
    return Add("record " + std::to_string(playout) + " " + std::to_string(capture) + " " +
               std::to_string(period));
  }
  int StopRecordTest() override { return Add("stop record"); }
  int SetRecordTestLevel(int32_t level) override {
    return Add("record level " + std::to_string(level));
  }
  void SetPlayoutTestRepeats(int32_t replays) override {
    Add("repeats " + std::to_string(replays));
  }
  int StartPlayoutTest(int32_t playout, const std::string& path, AudioDeviceTestObserver* observer,
                       int32_t period) override {
    observer_ = observer;
    return Add("playout " + std::to_string(playout) + " " + path + " " + std::to_string(period));
  }
  int StopPlayoutTest() override { return Add("stop playout"); }
  int SetPlayoutTestLevel(int32_t level) override {
    return Add("playout level " + std::to_string(level));
  }
  int StartPlayingFileAsMicrophone(const std::string& path, bool loop, bool mix,
                                   int format) override {
    return Add("file " + path + " " + std::to_string(loop) + std::to_string(mix) + " " +
               std::to_string(format));
  }
  int StopPlayingFileAsMicrophone() override { return Add("stop file"); }
  int SetFileVolume(int volume) override { return Add("file volume " + std::to_string(volume)); }

  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> hold(mutex_);
    return calls_;
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(mutex_);
    calls_.clear();
  }

  int result = 0;
  std::atomic<AudioDeviceTestObserver*> observer_{nullptr};

 private:
  int Add(const std::string& call) {
    std::lock_guard<std::mutex> hold(mutex_);
    calls_.push_back(call);
    return result;
  }
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

class LevelRecorder : public MediaDeviceTestObserver {
 public:
  void OnAudioDeviceRecordLevel(int level) override { calls.push_back("record " + std::to_string(level)); }
  void OnAudioDevicePlayoutLevel(int level) override {
    calls.push_back("playout " + std::to_string(level));
  }
  void OnAudioDevicePlayoutEnd() override { calls.push_back("end"); }
  std::vector<std::string> calls;
};

class MediaDeviceTestImplTest : public ::testing::Test {
 protected:
  void SetUp() override {
    worker_->Start();
    for (ScriptedAudioDeviceCtl* control : {control_.get(), playout_control_.get()}) {
      control->recording = false;
      control->devices = {{"mic", "mic-id"}, {"usb", "usb-id"}, {"default", "default-id"}};
    }
    capture_.Enumerate();
    playout_.Enumerate();
    // The devices in use before any test.
    ASSERT_EQ(0, capture_.SetByName("usb", false));
    ASSERT_EQ(0, playout_.SetByName("usb", false));
    control_->calls.clear();
    playout_control_->calls.clear();
  }
  void TearDown() override { worker_->Stop(); }

  // The selection calls since the last clear, capture first.
  std::vector<std::string> Selections() {
    std::vector<std::string> selections;
    for (ScriptedAudioDeviceCtl* control : {control_.get(), playout_control_.get()}) {
      for (const std::string& call : control->calls) {
        if (call.rfind("Set", 0) == 0) selections.push_back(call);
      }
      control->calls.clear();
    }
    return selections;
  }

  std::unique_ptr<rtc::Thread> worker_ = rtc::Thread::Create();
  // One control per side: the scripted control records unlocked.
  rtc::scoped_refptr<ScriptedAudioDeviceCtl> control_ =
      new rtc::RefCountedObject<ScriptedAudioDeviceCtl>(worker_.get());
  rtc::scoped_refptr<ScriptedAudioDeviceCtl> playout_control_ =
      new rtc::RefCountedObject<ScriptedAudioDeviceCtl>(worker_.get());
  SdkAudioDeviceSelection capture_{SdkAudioDeviceSelection::kCapture,
                                   [this] { return control_.get(); }, [] { return false; }};
  SdkAudioDeviceSelection playout_{SdkAudioDeviceSelection::kPlayout,
                                   [this] { return playout_control_.get(); },
                                   [] { return false; }};
  ScriptedStreams* streams_ = new ScriptedStreams();
  LevelRecorder observer_;
  int released_ = 0;
  MediaDeviceTestImpl test_{&observer_, std::unique_ptr<MediaDeviceTestStreams>(streams_),
                            &capture_, &playout_, [this] { ++released_; }};
};

TEST_F(MediaDeviceTestImplTest, AnEmptyNameTestsTheDefaultDeviceAndTheStopRestoresByName) {
  EXPECT_EQ(0, test_.StartTestAudioRecord("", 0));
  EXPECT_EQ((std::vector<std::string>{"SetRecordingDeviceByName 65535 "}), Selections());
  EXPECT_EQ("default", capture_.CurrentName());
  // The device current after the default selection, at its cached index.
  EXPECT_EQ((std::vector<std::string>{"record 0 2 0"}), streams_->Calls());
  EXPECT_EQ(0, test_.StopTestAudioRecord());
  EXPECT_EQ((std::vector<std::string>{"SetRecordingDeviceByName 1 usb"}), Selections());
  EXPECT_EQ("usb", capture_.CurrentName());
  // Nothing left to restore: a second stop selects nothing.
  test_.StopTestAudioRecord();
  EXPECT_TRUE(Selections().empty());
}

TEST_F(MediaDeviceTestImplTest, ATestByIdAfterOneByNameRestoresById) {
  EXPECT_EQ(0, test_.StartTestAudioRecord("mic", 100));
  EXPECT_EQ(0, test_.StartTestAudioRecordById("default-id", 100));
  EXPECT_EQ((std::vector<std::string>{"record 0 0 100", "record 0 2 100"}), streams_->Calls());
  Selections();
  test_.StopTestAudioRecord();
  // The id current at the second start; the name remembered first is gone.
  EXPECT_EQ((std::vector<std::string>{"SetRecordingDeviceById 0 mic-id"}), Selections());
}

TEST_F(MediaDeviceTestImplTest, PlayoutRoundsBecomeTheStreamsRepeatCount) {
  struct Case {
    int32_t rounds;
    int32_t repeats;
  };
  for (const Case& c : {Case{3, 2}, Case{1, 0}, Case{0, 0}, Case{-1, -1}}) {
    SCOPED_TRACE(c.rounds);
    streams_->Clear();
    EXPECT_EQ(0, test_.StartTestAudioPlayout("mic", 200, "t.wav", c.rounds));
    EXPECT_EQ((std::vector<std::string>{"repeats " + std::to_string(c.repeats),
                                        "playout 0 t.wav 200"}),
              streams_->Calls());
    EXPECT_EQ(0, test_.StopTestAudioPlayout());
    EXPECT_EQ("usb", playout_.CurrentName());
  }
}

TEST_F(MediaDeviceTestImplTest, AnUnknownCaptureNameTestsIndex65535WithBothLines) {
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(0, test_.StartTestAudioRecord("ghost", 0));
  EXPECT_EQ((std::vector<std::string>{"record 0 65535 0"}), streams_->Calls());
  EXPECT_TRUE(log.Contains("PAAS_KIVSDK_KivSDKInterfaceImpl: "
                           "GetAudioCaptureDeviceIndex--deviceName:ghost, index:65535"));
  EXPECT_TRUE(log.Contains("PAAS_KIVSDK_AlSDKInterfaceImpl: "
                           "GetAudioCaptureDeviceIndex--deviceName:ghost,index:65535"));
  EXPECT_TRUE(log.Contains("PAAS_KIVSDK_MediaDeviceTestImpl: "
                           "StartTestAudioRecord--GetCurrentAudioCaptureName:usb"));
  EXPECT_EQ(0, test_.StartTestAudioPlayoutById("ghost-id", 0, "t.wav", 1));
  EXPECT_TRUE(log.Contains("GetAudioRenderDeviceIndexById FAIL--id:ghost-id, index:65535"));
}

TEST_F(MediaDeviceTestImplTest, TheDeviceSetToRestoreDuringATestIsTheOneRestored) {
  ASSERT_EQ(0, test_.StartTestAudioRecord("mic", 0));
  ASSERT_EQ(0, test_.StartTestAudioPlayout("mic", 0, "t.wav", 1));
  Selections();
  EXPECT_EQ(0, test_.SetCaptureDeviceToRestore("default"));
  EXPECT_EQ(0, test_.SetPlayoutDeviceToRestore("default"));
  test_.StopTestAudioRecord();
  test_.StopTestAudioPlayout();
  EXPECT_EQ((std::vector<std::string>{"SetRecordingDeviceByName 2 default",
                                      "SetPlayoutDeviceByName 2 default"}),
            Selections());
}

TEST_F(MediaDeviceTestImplTest, AFailedSelectionEndsTheStartAndTheStopStillRestores) {
  control_->recording = true;
  control_->failing = "StopRecording";
  EXPECT_EQ(SDK_RESULT_AUDIO_DEVICE_STOP_FAILED, test_.StartTestAudioRecord("mic", 0));
  playout_control_->failing = "SetPlayoutDeviceById";
  EXPECT_EQ(SDK_RESULT_AUDIO_DEVICE_SELECT_FAILED,
            test_.StartTestAudioPlayoutById("mic-id", 0, "t.wav", 1));
  EXPECT_TRUE(streams_->Calls().empty()) << "no stream started";
  control_->failing.clear();
  playout_control_->failing.clear();
  Selections();
  test_.StopTestAudioRecord();
  test_.StopTestAudioPlayout();
  EXPECT_EQ((std::vector<std::string>{"SetRecordingDeviceByName 1 usb",
                                      "SetPlayoutDeviceById 1 usb-id"}),
            Selections());
}

TEST_F(MediaDeviceTestImplTest, BothTestsRunAtOnceTheRecordTestOnTheLastPlayoutDevice) {
  ASSERT_EQ(0, test_.StartTestAudioPlayout("default", 0, "t.wav", 2));
  ASSERT_EQ(0, test_.StartTestAudioRecord("mic", 0));
  EXPECT_EQ("record 2 0 0", streams_->Calls().back());
  AudioDeviceTestObserver* observer = streams_->observer_;
  ASSERT_NE(nullptr, observer);
  observer->OnAudioDeviceRecordLevel(4);
  observer->OnAudioDevicePlayoutLevel(7);
  observer->OnAudioDevicePlayoutEnd();
  EXPECT_EQ((std::vector<std::string>{"record 4", "playout 7", "end"}), observer_.calls);
  Selections();
  test_.StopTestAudioPlayout();
  test_.StopTestAudioRecord();
  EXPECT_EQ((std::vector<std::string>{"SetRecordingDeviceByName 1 usb",
                                      "SetPlayoutDeviceByName 1 usb"}),
            Selections());
}

TEST_F(MediaDeviceTestImplTest, LevelsFilePlayerAndReleaseReachTheirTargets) {
  streams_->result = -7;
  EXPECT_EQ(-7, test_.SetTestRecordLevel(50));
  EXPECT_EQ(-7, test_.SetTestPlayoutLevel(60));
  EXPECT_EQ(-7, test_.StartPlayingFileAsMicrophone("m.wav", true, false, 1));
  EXPECT_EQ(-7, test_.SetAudioVolume(30));
  EXPECT_EQ(-7, test_.StopPlayingFileAsMicrophone());
  EXPECT_EQ((std::vector<std::string>{"record level 50", "playout level 60", "file m.wav 10 1",
                                      "file volume 30", "stop file"}),
            streams_->Calls());
  test_.Release();
  EXPECT_EQ(1, released_);
}

// Starts, stops and redirections of both tests from two threads: the test's
// own lock keeps its remembered devices whole (run under TSan too).
TEST_F(MediaDeviceTestImplTest, TestsDrivenFromTwoThreadsStayConsistent) {
  auto drive = [this](const std::string& name) {
    for (int i = 0; i < 200; ++i) {
      test_.StartTestAudioRecord(name, 0);
      test_.SetCaptureDeviceToRestore(name);
      test_.StartTestAudioPlayoutById(name + "-id", 0, "t.wav", 1);
      test_.SetPlayoutDeviceToRestore(name);
      test_.StopTestAudioRecord();
      test_.StopTestAudioPlayout();
    }
  };
  std::thread other(drive, "mic");
  drive("default");
  other.join();
  test_.StopTestAudioRecord();
  test_.StopTestAudioPlayout();
  const std::string current = capture_.CurrentName();
  EXPECT_TRUE(current == "mic" || current == "default" || current == "usb") << current;
}

}  // namespace

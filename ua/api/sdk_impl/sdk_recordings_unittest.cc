#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/recorded_lines.h"
#include "ua/api/sdk_impl/kiv_sdk_test_fixture.h"
#include "ua/api/sdk_impl/modules/sdk_recorders.h"

namespace {

// What the scripted recorders were made with and asked.
struct RecorderLog {
  kiv_test::RecordedLines calls;
  int32_t start_result = 0;
  int32_t stop_result = 0;
};
RecorderLog* g_recorders = nullptr;

class ScriptedAudioFileRecorder : public SdkAudioFileRecorder {
 public:
  ScriptedAudioFileRecorder(int32_t type, int32_t rate, int32_t quality) {
    g_recorders->calls.Add("audio " + std::to_string(type) + " " + std::to_string(rate) + " " +
                           std::to_string(quality));
  }
  int32_t StartAudioRecording(const char* path) override {
    g_recorders->calls.Add(std::string("start ") + path);
    return g_recorders->start_result;
  }
  int32_t StopAudioRecording() override {
    g_recorders->calls.Add("stop");
    return g_recorders->stop_result;
  }
};

// Reports event 1 from the stop's own thread and event 2 from a thread the
// stop joins, as the recorder's file thread does.
class ScriptedMediaFileRecorder : public SdkMediaFileRecorder {
 public:
  ScriptedMediaFileRecorder() { g_recorders->calls.Add("media"); }
  void SetEventCallback(EventCallback callback) override { callback_ = std::move(callback); }
  int32_t StartRecord(int32_t type, int32_t format, const char* path,
                      const MediaRecordAudioSettings& a, const MediaRecordVideoSettings& v,
                      uint8_t flag) override {
    g_recorders->calls.Add(
        "record " + std::to_string(type) + " " + std::to_string(format) + " " + path + " " +
        std::to_string(a.channels) + "," + std::to_string(a.bits_per_sample) + "," +
        std::to_string(a.sample_rate) + "," + std::to_string(a.audio_value) + "," +
        std::to_string(a.flag_a) + "," + std::to_string(a.flag_b) + " " + std::to_string(v.first) +
        "," + std::to_string(v.second) + " " + std::to_string(flag));
    return g_recorders->start_result;
  }
  int32_t StopRecord() override {
    g_recorders->calls.Add("stop record");
    callback_(1, 41);
    std::thread file_thread([this] { callback_(2, 42); });
    file_thread.join();
    return g_recorders->stop_result;
  }

 private:
  EventCallback callback_;
};

class SdkRecordingsTest : public sdk_test::SdkCoreTest {
 protected:
  void SetUp() override {
    SdkCoreTest::SetUp();
    g_recorders = &recorders_;
    SdkRecorderFactories factories;
    factories.audio_file = [](int32_t type, int32_t rate, int32_t quality) {
      return std::make_unique<ScriptedAudioFileRecorder>(type, rate, quality);
    };
    factories.media_file = [] { return std::make_unique<ScriptedMediaFileRecorder>(); };
    SetSdkRecorderFactories(std::move(factories));
    ASSERT_NE(nullptr, Create());
  }
  void TearDown() override {
    SdkCoreTest::TearDown();
    SetSdkRecorderFactories(SdkRecorderFactories());
    g_recorders = nullptr;
  }
  std::vector<std::string> TakeCalls() {
    std::vector<std::string> calls = recorders_.calls.Lines();
    recorders_.calls.Clear();
    return calls;
  }

  RecorderLog recorders_;
};

TEST_F(SdkRecordingsTest, TheAudioFileFormatComesFromThePathAndOneRecordingRunsAtATime) {
  struct Case {
    const char* path;
    int result;
    const char* line;  // the refusal's, or "" with the recorder's type
    int32_t type;
  };
  const Case cases[] = {
      {"/tmp/x.AAC", -1, "filepath should be aac or wav only!", 0},
      {"/tmp/x.aac.wav", -1, "filepath should not contain both .wav and .aac!", 0},
      {"/tmp/dir.aac/take", 0, "", 4097},
      {"/tmp/take.wav", 0, "", 4100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    kiv_test::CapturingLogSink log;
    EXPECT_EQ(c.result, sdk_->StartAudioRecording(c.path, 48000, 2));
    if (c.result != 0) {
      EXPECT_TRUE(log.Contains(c.line));
      EXPECT_TRUE(TakeCalls().empty()) << "no recorder made";
      continue;
    }
    EXPECT_EQ(-1, sdk_->StartAudioRecording("/tmp/second.wav", 16000, 0));
    EXPECT_TRUE(log.Contains("StartAudioRecording failed because sdk is already recording!"));
    recorders_.stop_result = 5;
    EXPECT_EQ(5, sdk_->StopAudioRecording());
    EXPECT_EQ((std::vector<std::string>{"audio " + std::to_string(c.type) + " 48000 2",
                                        std::string("start ") + c.path, "stop"}),
              TakeCalls());
  }
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, sdk_->StopAudioRecording());
  EXPECT_TRUE(log.Contains("StopAudioRecording failed because sdk is already stopped!"));
  EXPECT_EQ(-1, sdk_->StartAudioRecording(nullptr, 48000, 1));
  EXPECT_TRUE(TakeCalls().empty());
}

// A start whose file cannot be made leaves the operations recording until
// the stop, which answers the recorder's -1 and lets a new recorder start.
TEST_F(SdkRecordingsTest, AFailedAudioStartCountsAsRecordingUntilTheStop) {
  recorders_.start_result = -1;
  recorders_.stop_result = -1;
  EXPECT_EQ(-1, sdk_->StartAudioRecording("/nowhere/a.wav", 16000, 1));
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, sdk_->StartAudioRecording("/tmp/b.wav", 16000, 1));
  EXPECT_TRUE(log.Contains("already recording"));
  EXPECT_EQ(-1, sdk_->StopAudioRecording());
  recorders_.start_result = 0;
  EXPECT_EQ(0, sdk_->StartAudioRecording("/tmp/b.aac", 44100, 0));
  EXPECT_EQ((std::vector<std::string>{"audio 4100 16000 1", "start /nowhere/a.wav", "stop",
                                      "audio 4097 44100 0", "start /tmp/b.aac"}),
            TakeCalls());
}

TEST_F(SdkRecordingsTest, MediaRecordingRunsOnlyWhileJoinedOnceAtATime) {
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, sdk_->StartRecord(1, 1, nullptr, nullptr, nullptr, 0));
  EXPECT_TRUE(log.Contains("StartRecord error filepath is null"));
  EXPECT_EQ(-1, sdk_->StartRecord(1, 1, "/tmp/m.mp4", nullptr, nullptr, 0));
  EXPECT_TRUE(log.Contains("StartRecord error state is not joined"));
  sdk_->StopRecord();
  EXPECT_TRUE(log.Contains("StopRecord error state is not recording"));
  EXPECT_TRUE(TakeCalls().empty());

  JoinToJoined();
  log.Clear();
  // Type and format compare as unsigned: 7, 9 and -1 all become 2. Without
  // the caller's settings the open values are 0.
  EXPECT_EQ(0, sdk_->StartRecord(7, 9, "/tmp/m.mp4", nullptr, nullptr, 1));
  EXPECT_EQ(-1, sdk_->StartRecord(1, 1, "/tmp/n.mp4", nullptr, nullptr, 0));
  EXPECT_TRUE(log.Contains("StartRecord error state is recording"));
  recorders_.stop_result = -1;
  sdk_->StopRecord();
  EXPECT_TRUE(log.Contains("StopRecord ret: -1"));
  const SdkRecordAudioConfig audio{44100, 3, 1, 0};
  const SdkRecordVideoConfig video{640, 360};
  EXPECT_EQ(0, sdk_->StartRecord(-1, 2, "/tmp/o.mp4", &audio, &video, 0));
  EXPECT_EQ((std::vector<std::string>{"media", "record 2 2 /tmp/m.mp4 1,16,16000,0,0,1 0,0 1",
                                      "stop record", "media",
                                      "record 2 2 /tmp/o.mp4 1,16,44100,3,1,0 640,360 0"}),
            TakeCalls());
  // A refused start keeps the state at not recording.
  sdk_->StopRecord();
  recorders_.start_result = -3;
  EXPECT_EQ(-3, sdk_->StartRecord(0, 0, "/tmp/p.mp4", nullptr, nullptr, 0));
  log.Clear();
  sdk_->StopRecord();
  EXPECT_TRUE(log.Contains("StopRecord error state is not recording"));
}

// The stop reports from its own thread and from a thread it joins, while
// the operation holds its lock: the events reach the listener through the
// looper, and nothing waits for that lock.
TEST_F(SdkRecordingsTest, RecorderEventsReachTheListenerAlsoFromTheStop) {
  JoinToJoined();
  ASSERT_EQ(0, sdk_->StartRecord(0, 0, "/tmp/m.mp4", nullptr, nullptr, 0));
  sdk_->StopRecord();
  EXPECT_EQ(0, sdk_->OnMediaRecordEvent(1, 1234567890123));
  ASSERT_TRUE(listener_.WaitFor("OnMediaRecordEvent 1 1234567890123"));
  EXPECT_EQ(1, listener_.Count("OnMediaRecordEvent 1 41"));
  EXPECT_EQ(1, listener_.Count("OnMediaRecordEvent 2 42"));
}

TEST_F(SdkRecordingsTest, LeavingTheChannelStopsTheMediaRecording) {
  JoinToJoined();
  ASSERT_EQ(0, sdk_->StartRecord(0, 0, "/tmp/m.mp4", nullptr, nullptr, 0));
  LeaveToIdle();
  EXPECT_EQ("stop record", recorders_.calls.Lines().back());
  JoinToJoined();
  EXPECT_EQ(0, sdk_->StartRecord(0, 0, "/tmp/m.mp4", nullptr, nullptr, 0)) << "not recording";
}

}  // namespace

#include "webrtc/video/rtp_streams_synchronizer.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/recorded_trace_events.h"
#include "webrtc/api/call_server_switches.h"
#include "webrtc/rtc_base/criticalsection.h"

namespace webrtc {
namespace {

// In place before a round looks its trace category up.
const bool kSynchronizerTraceHooks = kiv_test::InstallTraceRecordingHooks();

class FakeSyncableStream : public SyncableStream {
 public:
  explicit FakeSyncableStream(uint32_t ssrc) : ssrc_(ssrc) {}

  uint32_t SyncId() const override { return ssrc_; }
  std::optional<Info> GetSyncInfo() const override {
    CountCall();
    // Widens the call, so that a caller letting the stream go meanwhile
    // would show at its end.
    for (int i = 0; i < 20; ++i)
      std::this_thread::yield();
    CountCall();
    rtc::CritScope scope(&lock_);
    return info_;
  }
  uint32_t PlayoutTimestamp() const override {
    CountCall();
    return 0;
  }
  void SetMinimumPlayoutDelay(int delay_ms) override {
    CountCall();
    {
      rtc::CritScope scope(&lock_);
      delays_.push_back(delay_ms);
    }
    if (on_delay_)
      on_delay_();
  }
  void SetSyncDesiredDelay(int) override {}

  void SetInfo(std::optional<Info> info) {
    rtc::CritScope scope(&lock_);
    info_ = info;
  }
  std::vector<int> delays() const {
    rtc::CritScope scope(&lock_);
    return delays_;
  }
  // Runs inside SetMinimumPlayoutDelay.
  std::function<void()> on_delay_;
  // Set by a test once the synchroniser has let the stream go.
  std::atomic<bool> detached_{false};
  mutable std::atomic<int> calls_after_detach_{0};

 private:
  void CountCall() const {
    if (detached_.load())
      ++calls_after_detach_;
  }

  const uint32_t ssrc_;
  rtc::CriticalSection lock_;
  std::optional<Info> info_;
  std::vector<int> delays_;
};

// The sender's clock starts at NTP second 100; audio ticks at 48 kHz and
// video at 90 kHz from 0 there. Each round's newest packets were both
// captured one second in; video arrives `relative_delay_ms` after audio.
class RtpStreamsSynchronizerTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kFirstReportSecs = 100;

  RtpStreamsSynchronizerTest() { SetAvsyncOpt(false); }
  ~RtpStreamsSynchronizerTest() override { SetAvsyncOpt(saved_avsync_opt_); }

  static void SetAvsyncOpt(bool on) { GetCallServerSwitches().enable_avsync_opt.store(on); }

  // One round; the first round carries the first sender reports only.
  void Round(int relative_delay_ms, int audio_delay_ms, int video_delay_ms,
             bool with_reports = true) {
    uint32_t report_secs = round_ == 0 ? kFirstReportSecs : kFirstReportSecs + 1;
    int64_t receive_ms = 50000 + round_ * 1000;
    SyncableStream::Info audio_info;
    audio_info.latest_receive_time_ms = receive_ms;
    audio_info.latest_received_capture_timestamp = 48000;
    audio_info.current_delay_ms = audio_delay_ms;
    SyncableStream::Info video_info;
    video_info.latest_receive_time_ms = receive_ms + relative_delay_ms;
    video_info.latest_received_capture_timestamp = 90000;
    video_info.current_delay_ms = video_delay_ms;
    if (with_reports) {
      audio_info.capture_time_ntp_secs = report_secs;
      audio_info.capture_time_source_clock = (report_secs - kFirstReportSecs) * 48000;
      video_info.capture_time_ntp_secs = report_secs;
      video_info.capture_time_source_clock = (report_secs - kFirstReportSecs) * 90000;
    }
    audio_.SetInfo(audio_info);
    video_.SetInfo(video_info);
    sync_.Process();
    ++round_;
  }

  const bool saved_avsync_opt_ = GetCallServerSwitches().enable_avsync_opt.load();
  FakeSyncableStream audio_{111};
  FakeSyncableStream video_{222};
  RtpStreamsSynchronizer sync_{&video_};
  int round_ = 0;
};

TEST_F(RtpStreamsSynchronizerTest, VideoBehindDelaysAudioOnceBothClocksAreKnown) {
  sync_.SetAudioStream(&audio_);
  Round(120, 0, 0);  // One sender report each: no clock yet.
  EXPECT_TRUE(audio_.delays().empty());
  Round(120, 0, 0);
  EXPECT_EQ(audio_.delays(), std::vector<int>({15}));
  EXPECT_EQ(video_.delays(), std::vector<int>({0}));

  RtpStreamsSynchronizer::SyncValues values;
  int64_t offset_ms = 0;
  double frequency_khz = 0;
  EXPECT_TRUE(sync_.GetSyncOffset(90000, 0, &offset_ms, &frequency_khz, &values));
  EXPECT_EQ(values.min_a, 15);
  EXPECT_EQ(values.cur_diff, 120);
  EXPECT_EQ(values.buf_a, 0);
  EXPECT_EQ(values.trans_diff, 120);
  EXPECT_DOUBLE_EQ(frequency_khz, 90.0);
  EXPECT_EQ(offset_ms, -1000);  // Audio playout at 0, the picture one second in.
}

// A round that measured the relative delay traces the two current delays
// and the relative delay as counters; a round that stops before does not.
TEST_F(RtpStreamsSynchronizerTest, MeasuredRoundsTraceTheDelaysAsCounters) {
  ASSERT_TRUE(kSynchronizerTraceHooks);
  kiv_test::RecordedTraceEvents events;
  sync_.SetAudioStream(&audio_);
  Round(120, 40, 60);  // No clock yet: the round stops before measuring.
  EXPECT_TRUE(events.Texts().empty());
  Round(120, 40, 60);
  EXPECT_EQ((std::vector<std::string>{"C webrtc SyncCurrentVideoDelay value:i=60",
                                      "C webrtc SyncCurrentAudioDelay value:i=40",
                                      "C webrtc SyncRelativeDelay value:i=120"}),
            events.Texts());
}

TEST_F(RtpStreamsSynchronizerTest, RoundsNeedNewVideoAndAPlausibleRelativeDelay) {
  sync_.SetAudioStream(&audio_);
  Round(10001, 0, 0);
  Round(10001, 0, 0);
  EXPECT_TRUE(audio_.delays().empty());
  Round(10000, 0, 0);
  EXPECT_EQ(audio_.delays().size(), 1u);
  // The same video packet as the last round: nothing.
  --round_;
  Round(10000, 0, 0);
  EXPECT_EQ(audio_.delays().size(), 1u);
}

TEST_F(RtpStreamsSynchronizerTest, WithoutAudioStreamOrInfoNothingIsAsked) {
  Round(500, 0, 0);
  Round(500, 0, 0);
  EXPECT_TRUE(video_.delays().empty());
  RtpStreamsSynchronizer::SyncValues values;
  values.min_a = 77;
  int64_t offset_ms = 5;
  double frequency_khz = 0;
  EXPECT_FALSE(sync_.GetSyncOffset(90000, 0, &offset_ms, &frequency_khz, &values));
  EXPECT_EQ(values.min_a, 77);
  EXPECT_EQ(offset_ms, 5);

  sync_.SetAudioStream(&audio_);
  audio_.SetInfo(std::nullopt);
  sync_.Process();
  EXPECT_TRUE(video_.delays().empty());
}

TEST_F(RtpStreamsSynchronizerTest, SwitchLetsRoundsRunWithoutReportsAndCapsAudioAt500) {
  SetAvsyncOpt(true);
  sync_.SetAudioStream(&audio_);
  for (int i = 0; i < 20; ++i)
    Round(0, 0, 2000, /*with_reports=*/false);
  std::vector<int> delays = audio_.delays();
  ASSERT_FALSE(delays.empty());
  EXPECT_EQ(delays.front(), 80);
  for (int delay : delays)
    EXPECT_LE(delay, 500);
  EXPECT_EQ(delays.back(), 500);
}

// With the switch on and both clocks known, the relative delay counts as
// it does with the switch off: the sound that spent 120 ms more before its
// packets left than the pictures (its capture queues) delays the video.
TEST_F(RtpStreamsSynchronizerTest, SwitchCountsTheRelativeDelayOnceBothClocksAreKnown) {
  for (bool avsync_opt : {false, true}) {
    SCOPED_TRACE(avsync_opt);
    SetAvsyncOpt(avsync_opt);
    FakeSyncableStream audio{111};
    FakeSyncableStream video{222};
    RtpStreamsSynchronizer sync(&video);
    sync.SetAudioStream(&audio);
    for (int i = 0; i < 3; ++i) {
      const int64_t receive_ms = 50000 + i * 1000;
      const uint32_t report_secs = kFirstReportSecs + (i == 0 ? 0 : 1);
      SyncableStream::Info audio_info;
      audio_info.latest_receive_time_ms = receive_ms;
      audio_info.latest_received_capture_timestamp = 48000;
      audio_info.capture_time_ntp_secs = report_secs;
      audio_info.capture_time_source_clock = (report_secs - kFirstReportSecs) * 48000;
      SyncableStream::Info video_info = audio_info;
      video_info.latest_receive_time_ms = receive_ms - 120;
      video_info.latest_received_capture_timestamp = 90000;
      video_info.capture_time_source_clock = (report_secs - kFirstReportSecs) * 90000;
      audio.SetInfo(audio_info);
      video.SetInfo(video_info);
      sync.Process();
    }
    RtpStreamsSynchronizer::SyncValues values;
    int64_t offset_ms = 0;
    double frequency_khz = 0;
    ASSERT_TRUE(sync.GetSyncOffset(90000, 0, &offset_ms, &frequency_khz, &values));
    EXPECT_EQ(values.trans_diff, -120);
    EXPECT_EQ(values.cur_diff, -120);
    ASSERT_FALSE(video.delays().empty());
    EXPECT_EQ(video.delays().front(), 15);
  }
}

TEST_F(RtpStreamsSynchronizerTest, SameAudioStreamKeepsTheFilterAnotherStartsAfresh) {
  sync_.SetAudioStream(&audio_);
  Round(120, 0, 0);
  Round(120, 0, 0);
  sync_.SetAudioStream(&audio_);
  Round(120, 0, 0);
  EXPECT_EQ(audio_.delays(), std::vector<int>({15, 30}));

  FakeSyncableStream other_audio(333);
  sync_.SetAudioStream(&other_audio);
  sync_.SetAudioStream(&audio_);
  Round(120, 0, 0);
  EXPECT_EQ(audio_.delays(), std::vector<int>({15, 30, 15}));
}

// A stream that, while it is given its delay, waits for another thread's
// sync offset: the synchroniser holds no lock of its own across the call.
TEST_F(RtpStreamsSynchronizerTest, StreamsAreCalledWithoutTheSynchronizersLock) {
  sync_.SetAudioStream(&audio_);
  bool answered = false;
  video_.on_delay_ = [&] {
    auto promise = std::make_shared<std::promise<int>>();
    std::future<int> offset = promise->get_future();
    // Detached, so that a deadlock fails the test instead of hanging it.
    std::thread([this, promise] {
      RtpStreamsSynchronizer::SyncValues values;
      int64_t offset_ms = 0;
      double frequency_khz = 0;
      sync_.GetSyncOffset(90000, 0, &offset_ms, &frequency_khz, &values);
      promise->set_value(values.min_a);
    }).detach();
    ASSERT_EQ(offset.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    answered = offset.get() == 15;
  };
  Round(120, 0, 0);
  Round(120, 0, 0);
  EXPECT_TRUE(answered);
}

// Rounds and sync offsets on their own threads while the audio stream is
// switched: a stream let go is never called again.
TEST_F(RtpStreamsSynchronizerTest, ReplacedAudioStreamIsNotCalledWhileRoundsRun) {
  SetAvsyncOpt(true);
  FakeSyncableStream other_audio(333);
  SyncableStream::Info audio_info;
  audio_info.latest_receive_time_ms = 1;
  audio_.SetInfo(audio_info);
  other_audio.SetInfo(audio_info);
  std::atomic<bool> done{false};
  std::atomic<int> rounds_run{0};
  std::thread rounds([&] {
    SyncableStream::Info video_info;
    video_info.current_delay_ms = 2000;
    for (int64_t i = 1; !done.load(); ++i) {
      video_info.latest_receive_time_ms = i;
      video_.SetInfo(video_info);
      sync_.Process();
      ++rounds_run;
      std::this_thread::yield();
    }
  });
  std::thread renderer([&] {
    while (!done.load()) {
      RtpStreamsSynchronizer::SyncValues values;
      int64_t offset_ms = 0;
      double frequency_khz = 0;
      sync_.GetSyncOffset(90000, 0, &offset_ms, &frequency_khz, &values);
      std::this_thread::yield();
    }
  });
  FakeSyncableStream* streams[] = {&audio_, &other_audio};
  for (int i = 0; i < 300; ++i) {
    FakeSyncableStream* next = streams[i % 2];
    FakeSyncableStream* previous = streams[(i + 1) % 2];
    next->detached_ = false;
    sync_.SetAudioStream(next);
    previous->detached_ = true;
    if (i % 7 == 0) {
      sync_.SetAudioStream(nullptr);
      next->detached_ = true;
    }
    // At least one round with each arrangement.
    for (int seen = rounds_run.load(); rounds_run.load() == seen;)
      std::this_thread::yield();
  }
  done = true;
  rounds.join();
  renderer.join();
  EXPECT_EQ(audio_.calls_after_detach_.load(), 0);
  EXPECT_EQ(other_audio.calls_after_detach_.load(), 0);
}

TEST(StreamSynchronizationTest, FiltersTheDifferenceAndMovesAtMost80PerRound) {
  struct Case {
    int current_diff_ms;
    std::vector<int> audio_targets;  // Per round, or -1: no change.
    std::vector<int> video_targets;
  };
  const Case cases[] = {
      // The average resets after each move: 30 again, so steps of 15.
      {120, {15, 30, 45}, {0, 0, 0}},
      {29, {-1, -1, -1, -1, -1, -1}, {}},
      {1000, {80, 160, 240, 320}, {0, 0, 0, 0}},
      // Audio behind: video is delayed instead.
      {-1000, {0, 0}, {80, 160}},
  };
  for (const Case& c : cases) {
    StreamSynchronization sync(1, 2);
    for (size_t round = 0; round < c.audio_targets.size(); ++round) {
      int audio_target = -1;
      int video_target = 0;
      bool moved = sync.ComputeDelays(c.current_diff_ms, 0, false, &audio_target, &video_target);
      EXPECT_EQ(moved, c.audio_targets[round] >= 0) << c.current_diff_ms << " round " << round;
      EXPECT_EQ(audio_target, c.audio_targets[round]) << c.current_diff_ms << " round " << round;
      if (moved)
        EXPECT_EQ(video_target, c.video_targets[round]) << c.current_diff_ms << " round " << round;
    }
  }
}

}  // namespace
}  // namespace webrtc

#include "ua/provider/modules/audio_output_stream_impl.h"

#include <fcntl.h>
#include <linux/userfaultfd.h>
#include <poll.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/allocation_counter/allocation_counter.h"
#include "test/support/capturing_log_sink.h"
#include "ua/provider/modules/volume_scale_gain.h"
#include "ua/provider/test_support/test_shared_voice_engine.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/event.h"

namespace {

constexpr size_t kFrameBytes = 320;  // 10 ms at 16 kHz mono

std::vector<int16_t> PumpFill(size_t count, int16_t value) { return std::vector<int16_t>(count, value); }

std::vector<int16_t> PumpRead(audioOutputStreamImpl* engine, size_t bytes = kFrameBytes) {
  std::vector<int16_t> frame(bytes / 2, 0x5555);
  EXPECT_EQ(static_cast<int>(bytes), engine->Read(frame.data(), bytes));
  return frame;
}

// The publish FIFO's next frame, read past its start wait.
std::vector<int16_t> PublishedFrame(audioOutputStreamImpl* engine) {
  std::vector<int16_t> frame(kFrameBytes / 2, 0x5555);
  engine->recorder()->fifo()->ReadBufferWithDelay(frame.data(), kFrameBytes, 0);
  return frame;
}

// The layout is fixed by init even when no voice engine answers (-4), so
// the table and the pump can be driven without one.
class AudioOutputStreamTableTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(-4, engine_.init(16000, 1, true)); }
  TestSharedVoiceEngine access_{false};
  audioOutputStreamImpl engine_{&access_};
};

TEST(AudioOutputStreamTest, RefusesStreamsAndLayoutsItCannotServe) {
  TestSharedVoiceEngine access(false);
  audioOutputStreamImpl engine(&access);
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, engine.createStream(16000, 1)) << "no layout before the first init";
  struct Case {
    int32_t rate, channels;
    int result;
  };
  // Mono at a rate of the PCM file formats, in engine modes but 17; else
  // played at the wrong speed.
  const Case layouts[] = {{48000, 2, -1}, {44100, 1, -1}, {96000, 1, -1}, {8000, 1, -4},
                          {16000, 1, -4}, {32000, 1, -4}, {48000, 1, -4}};
  for (const Case& c : layouts) {
    EXPECT_EQ(c.result, engine.init(c.rate, c.channels, false)) << c.rate << "/" << c.channels;
  }
  {
    // Stereo at 48 kHz in the stereo engine mode, which the players read so.
    const int saved_mode = webrtc::KivGlobalConfig::GetEngineMode();
    webrtc::KivGlobalConfig::SetEngineMode(17);
    EXPECT_EQ(-4, engine.init(48000, 2, false));
    EXPECT_EQ(-1, engine.init(16000, 2, false));
    webrtc::KivGlobalConfig::SetEngineMode(saved_mode);
  }
  EXPECT_TRUE(log.Contains(" instream failed to create VoiceEngine!"));
  EXPECT_FALSE(engine.initialised()) << "no engine found: init may be called again";
  const int handle = engine.createStream(44100, 2);
  EXPECT_EQ(1, handle);
  EXPECT_EQ(-1, engine.init(16000, 1, false)) << "a stream holds 48 kHz";
  EXPECT_EQ(-1, engine.createStream(0, 1));
  EXPECT_EQ(-1, engine.createStream(48000, 0));
  EXPECT_EQ(-1, engine.setMixedWithMic(true)) << "recorder not enabled";
}

class CountingRequests : public AudioStreamDataRequestObserver {
 public:
  CountingRequests(audioOutputStreamImpl* engine, int handle) : engine_(engine), handle_(handle) {}
  // Pushes 40 ms from inside the pump (called without the engine's lock).
  void OnAudioStreamDataRequest() override {
    ++requests;
    std::vector<int16_t> block = PumpFill(640, 8000);
    engine_->pushRawStreamData(handle_, block.data(), block.size() * 2, 16000, 1);
  }
  int requests = 0;

 private:
  audioOutputStreamImpl* const engine_;
  const int handle_;
};

TEST_F(AudioOutputStreamTableTest, HandlesVolumesAndFlagsAsATable) {
  std::vector<int> handles;
  for (int i = 0; i < 17; ++i) handles.push_back(engine_.createStream(16000, 1));
  EXPECT_EQ(1, handles.front());
  EXPECT_EQ(17, handles.back());
  EXPECT_EQ(-2, engine_.createStream(16000, 1));
  EXPECT_EQ(0, engine_.freeStream(5));
  EXPECT_EQ(18, engine_.createStream(16000, 1)) << "a handle is never reused";
  EXPECT_EQ(-1, engine_.freeStream(5));

  const int h = handles.front();
  struct Case {
    const char* what;
    std::function<int()> set;
    int overall, publish, playout;
  };
  const Case cases[] = {
      {"overall 150", [&] { return engine_.SetStreamVolScal(h, 150); }, 100, 100, 100},
      {"overall -5", [&] { return engine_.SetStreamVolScal(h, -5); }, 0, 0, 0},
      {"publish 101", [&] { return engine_.SetStreamPublishVolScal(h, 101); }, 0, 100, 0},
      {"playout 30", [&] { return engine_.SetStreamPlayoutVolScal(h, 30); }, 0, 100, 30},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(0, c.set()) << c.what;
    EXPECT_EQ(c.overall, engine_.GetStreamVolScal(h)) << c.what;
    EXPECT_EQ(c.publish, engine_.GetStreamPublishVolScal(h)) << c.what;
    EXPECT_EQ(c.playout, engine_.GetStreamPlayoutVolScal(h)) << c.what;
  }
  const int unknown = 99;
  int16_t sample = 0;
  for (int result :
       {engine_.SetStreamVolScal(unknown, 1), engine_.GetStreamVolScal(unknown),
        engine_.SetStreamPublishVolScal(unknown, 1), engine_.GetStreamPublishVolScal(unknown),
        engine_.SetStreamPlayoutVolScal(unknown, 1), engine_.GetStreamPlayoutVolScal(unknown),
        engine_.SetAudioStreamState(unknown, true), engine_.SetAudioStreamPlayoutState(unknown, true),
        engine_.UpdateAudioStreamConfig(unknown, 1, nullptr), engine_.ClearAudioCache(unknown),
        engine_.PushStreamData(unknown, &sample, 2),
        engine_.pushRawStreamData(unknown, &sample, 2, 16000, 1),
        engine_.pushRawStreamData(h, &sample, 2, 0, 1),
        // Rates the resampler refuses (a fuzzer's find: at 1 Hz the stream
        // kept converting its old rate and the resampler stopped the process).
        engine_.pushRawStreamData(h, &sample, 2, 1, 2),
        engine_.pushRawStreamData(h, &sample, 2, 99, 1)}) {
    EXPECT_EQ(-1, result);
  }
  CountingRequests never(&engine_, h);
  EXPECT_EQ(0, engine_.UpdateAudioStreamConfig(h, 0, &never)) << "kind 0 installs nothing";
  PumpRead(&engine_);
  EXPECT_EQ(0, never.requests);
}

// Zeros until more than an eighth of the capacity (960 of 7680 bytes) is
// held, then it plays; run dry it plays zeros and resumes at once.
TEST_F(AudioOutputStreamTableTest, PrebuffersOnceAndAsksForDataWhenShort) {
  const int h = engine_.createStream(16000, 1);
  ASSERT_EQ(0, engine_.SetStreamVolScal(h, 100));
  std::vector<int16_t> block = PumpFill(480, 10000);
  ASSERT_EQ(0, engine_.pushRawStreamData(h, block.data(), 960, 16000, 1));
  EXPECT_EQ(PumpFill(160, 0), PumpRead(&engine_)) << "960 bytes is not more than 960";
  ASSERT_EQ(0, engine_.pushRawStreamData(h, block.data(), 2, 16000, 1));
  EXPECT_NE(PumpFill(160, 0), PumpRead(&engine_));
  ASSERT_EQ(0, engine_.ClearAudioCache(h));
  EXPECT_EQ(PumpFill(160, 0), PumpRead(&engine_));
  ASSERT_EQ(0, engine_.pushRawStreamData(h, block.data(), 320, 16000, 1));
  EXPECT_NE(PumpFill(160, 0), PumpRead(&engine_)) << "no second wait";

  CountingRequests observer(&engine_, h);
  ASSERT_EQ(0, engine_.UpdateAudioStreamConfig(h, 1, &observer));
  EXPECT_NE(PumpFill(160, 0), PumpRead(&engine_));
  EXPECT_EQ(1, observer.requests);
}

// Takes itself away from inside the pump: its observer slot, or its stream.
class SelfRemovingRequests : public AudioStreamDataRequestObserver {
 public:
  SelfRemovingRequests(audioOutputStreamImpl* engine, int handle, bool free_stream)
      : engine_(engine), handle_(handle), free_stream_(free_stream) {}
  void OnAudioStreamDataRequest() override {
    ++requests;
    answer = free_stream_ ? engine_->freeStream(handle_)
                          : engine_->UpdateAudioStreamConfig(handle_, 1, nullptr);
  }
  int requests = 0;
  int answer = 1;

 private:
  audioOutputStreamImpl* const engine_;
  const int handle_;
  const bool free_stream_;
};

// An observer the pump calls may free its stream or remove itself: the
// call runs under the pump's hold of the observer lock instead of waiting
// for it, and the observer is not asked again.
TEST_F(AudioOutputStreamTableTest, AnObserverTakesItselfAwayFromInsideThePump) {
  for (bool free_stream : {false, true}) {
    SCOPED_TRACE(free_stream ? "frees its stream" : "removes its observer");
    const int h = engine_.createStream(16000, 1);
    SelfRemovingRequests observer(&engine_, h, free_stream);
    ASSERT_EQ(0, engine_.UpdateAudioStreamConfig(h, 1, &observer));
    PumpRead(&engine_);
    PumpRead(&engine_);
    EXPECT_EQ(1, observer.requests);
    EXPECT_EQ(0, observer.answer);
    EXPECT_EQ(free_stream ? 0u : 1u, engine_.stream_count());
    // Outside the pump the same calls take the lock themselves.
    EXPECT_EQ(free_stream ? -1 : 0, engine_.UpdateAudioStreamConfig(h, 1, nullptr));
    EXPECT_EQ(free_stream ? -1 : 0, engine_.freeStream(h));
  }
}

// One stream at 50/50: the playout frame and the publish frame are both
// every sample x 16345 >> 15; each flag off zeroes its own mix only.
TEST_F(AudioOutputStreamTableTest, OneStreamScalesEachMixAndItsFlagsSilenceIt) {
  const int h = engine_.createStream(16000, 1);
  std::vector<int16_t> block = PumpFill(16000 / 8 + 800, 0);
  for (size_t i = 16000 / 8; i < block.size(); ++i)
    block[i] = static_cast<int16_t>(static_cast<int>(i * 37 % 40000) - 20000);
  ASSERT_EQ(0, engine_.pushRawStreamData(h, block.data(), block.size() * 2, 16000, 1));
  for (int i = 0; i < 13; ++i) PumpRead(&engine_);  // past the fade
  engine_.recorder()->fifo()->Clear();
  struct Case {
    bool publish, playout;
  };
  const Case cases[] = {{true, true}, {false, true}, {true, false}};
  size_t at = 13 * 160;
  for (const Case& c : cases) {
    ASSERT_EQ(0, engine_.SetAudioStreamState(h, c.publish));
    ASSERT_EQ(0, engine_.SetAudioStreamPlayoutState(h, c.playout));
    const std::vector<int16_t> played = PumpRead(&engine_);
    const std::vector<int16_t> published = PublishedFrame(&engine_);
    std::vector<int16_t> expected(160);
    for (size_t i = 0; i < 160; ++i) expected[i] = static_cast<int16_t>((block[at + i] * 16345) >> 15);
    EXPECT_EQ(c.playout ? expected : PumpFill(160, 0), played) << c.publish << c.playout;
    EXPECT_EQ(c.publish ? expected : PumpFill(160, 0), published) << c.publish << c.playout;
    at += 160;
  }
}

// Two full-scale streams at playout 100 sum to 65224: the gain drops to 64
// (32612) and climbs by 3 a sample, so sustained it alternates 64 and 67;
// on quieter input it returns to unity.
TEST_F(AudioOutputStreamTableTest, LimiterHoldsTheSumOfStreamsInSixteenBits) {
  EXPECT_EQ(PumpFill(160, 0), PumpRead(&engine_));
  EXPECT_EQ(128, engine_.limiter_gain()) << "no streams: untouched";
  const int a = engine_.createStream(16000, 1);
  const int b = engine_.createStream(16000, 1);
  std::vector<int16_t> loud = PumpFill(16000 / 8 + 1600, 32767);
  for (int h : {a, b}) {
    ASSERT_EQ(0, engine_.pushRawStreamData(h, loud.data(), loud.size() * 2, 16000, 1));
    ASSERT_EQ(0, engine_.SetStreamPlayoutVolScal(h, 100));
    ASSERT_EQ(0, engine_.SetStreamPublishVolScal(h, 0));
  }
  for (int i = 0; i < 13; ++i) PumpRead(&engine_);
  const std::vector<int16_t> frame = PumpRead(&engine_);
  EXPECT_EQ(PumpFill(160, 32612), frame);
  EXPECT_EQ(67, engine_.limiter_gain());
  for (int h : {a, b}) ASSERT_EQ(0, engine_.SetStreamPlayoutVolScal(h, 50));
  const std::vector<int16_t> quiet = PumpRead(&engine_);
  EXPECT_EQ(128, engine_.limiter_gain());
  EXPECT_EQ(2 * ScaleByVolume(32767, 50), quiet.back());
}

TEST_F(AudioOutputStreamTableTest, AReadBeyondTheFrameGetsZerosPastIt) {
  kiv_test::CapturingLogSink log;
  const int h = engine_.createStream(16000, 1);
  std::vector<int16_t> block = PumpFill(4000, 1000);
  ASSERT_EQ(0, engine_.pushRawStreamData(h, block.data(), block.size() * 2, 16000, 1));
  const std::vector<int16_t> frame = PumpRead(&engine_, 2400);
  EXPECT_NE(0, frame[959]);
  EXPECT_EQ(std::vector<int16_t>(frame.begin() + 960, frame.end()), PumpFill(240, 0));
  EXPECT_EQ(1, log.Count("audioOutputStreamImpl::Read of 2400 bytes: zeros past 960 samples"));
  PumpRead(&engine_, 2400);
  EXPECT_EQ(1, log.Count("zeros past 960 samples")) << "one line";
}

// The push road converts and scales; its raw bytes no longer reach the
// publish FIFO as well.
TEST_F(AudioOutputStreamTableTest, PushStreamDataFillsTheStreamOnly) {
  const int h = engine_.createStream(16000, 1);
  std::vector<int16_t> block = PumpFill(160, 1000);
  ASSERT_EQ(0, engine_.PushStreamData(h, block.data(), 320));
  EXPECT_EQ(0, engine_.recorder()->fifo()->Length());
}

// Pushes 10 ms of a block it holds whenever the pump finds its stream short.
class HeldBlockRequests : public AudioStreamDataRequestObserver {
 public:
  HeldBlockRequests(audioOutputStreamImpl* engine, int handle)
      : engine_(engine), handle_(handle), block_(882, 2000) {}
  void OnAudioStreamDataRequest() override {
    ++requests;
    engine_->pushRawStreamData(handle_, block_.data(), block_.size() * 2, 44100, 2);
  }
  int requests = 0;

 private:
  audioOutputStreamImpl* const engine_;
  const int handle_;
  const std::vector<int16_t> block_;
};

// In steady state neither the pump nor a push allocates: one stream, many,
// and a data-request observer that pushes from inside the read.
TEST_F(AudioOutputStreamTableTest, PumpAndPushesAllocateNothingInSteadyState) {
  struct Case {
    int streams;
    bool observer;
  };
  for (const Case& c : {Case{1, false}, Case{17, false}, Case{2, true}}) {
    SCOPED_TRACE(c.streams);
    std::vector<int> handles;
    for (int i = 0; i < c.streams; ++i) handles.push_back(engine_.createStream(44100, 2));
    const std::vector<int16_t> block = PumpFill(882, 3000);
    HeldBlockRequests observer(&engine_, handles.back());
    if (c.observer) ASSERT_EQ(0, engine_.UpdateAudioStreamConfig(handles.back(), 1, &observer));
    std::vector<int16_t> frame(160);
    auto round = [&] {
      for (int h : handles) {
        if (!c.observer || h != handles.back())
          engine_.pushRawStreamData(h, block.data(), block.size() * 2, 44100, 2);
      }
      engine_.Read(frame.data(), kFrameBytes);
      engine_.recorder()->fifo()->Clear();
    };
    for (int i = 0; i < 20; ++i) round();  // past the prebuffering
    long allocations;
    {
      kiv_test::ScopedAllocationCounter counter;
      for (int i = 0; i < 50; ++i) round();
      allocations = counter.count();
    }
    EXPECT_EQ(0, allocations);
    EXPECT_NE(0, frame[100]) << "the streams played";
    if (c.observer) EXPECT_GT(observer.requests, 0);
    if (c.observer) ASSERT_EQ(0, engine_.UpdateAudioStreamConfig(handles.back(), 1, nullptr));
    for (int h : handles) ASSERT_EQ(0, engine_.freeStream(h));
  }
}

// A page whose first read blocks the reading thread until the test fills
// it (userfaultfd): a push of its bytes stops inside its conversion.
class StalledPage {
 public:
  StalledPage() : size_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
    fd_ = static_cast<int>(syscall(SYS_userfaultfd, O_CLOEXEC | O_NONBLOCK));
    if (fd_ < 0) return;
    uffdio_api api = {};
    api.api = UFFD_API;
    page_ = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    uffdio_register range = {};
    range.range.start = reinterpret_cast<uint64_t>(page_);
    range.range.len = size_;
    range.mode = UFFDIO_REGISTER_MODE_MISSING;
    ready_ = ioctl(fd_, UFFDIO_API, &api) == 0 && page_ != MAP_FAILED &&
             ioctl(fd_, UFFDIO_REGISTER, &range) == 0;
  }
  ~StalledPage() {
    Fill(0);
    if (page_ != MAP_FAILED && page_) munmap(page_, size_);
    if (fd_ >= 0) close(fd_);
  }
  bool ready() const { return ready_; }
  const void* data() const { return page_; }
  // Whether a thread is stopped on the page (waits up to 30 s).
  bool WaitForReader() {
    pollfd event = {fd_, POLLIN, 0};
    uffd_msg message;
    return poll(&event, 1, 30000) == 1 && read(fd_, &message, sizeof(message)) == sizeof(message) &&
           message.event == UFFD_EVENT_PAGEFAULT;
  }
  // Gives the page samples of `value` and lets its reader go on (once).
  void Fill(int16_t value) {
    if (!ready_ || filled_) return;
    filled_ = true;
    std::vector<int16_t> samples(size_ / 2, value);
    uffdio_copy copy = {};
    copy.dst = reinterpret_cast<uint64_t>(page_);
    copy.src = reinterpret_cast<uint64_t>(samples.data());
    copy.len = size_;
    ioctl(fd_, UFFDIO_COPY, &copy);
  }

 private:
  const size_t size_;
  int fd_ = -1;
  void* page_ = nullptr;
  bool ready_ = false;
  bool filled_ = false;
};

// A push stopped inside its conversion holds up neither the pump, which
// plays what the stream holds, nor pushes into other streams; its samples
// follow once it goes on.
TEST_F(AudioOutputStreamTableTest, ThePumpPlaysWhileAPushIsStoppedInItsConversion) {
  StalledPage page;
  if (!page.ready()) GTEST_SKIP() << "no userfaultfd here";
  const int stalled = engine_.createStream(16000, 1);
  const int other = engine_.createStream(16000, 1);
  std::vector<int16_t> block = PumpFill(16000 / 8 + 640, 1000);
  for (int h : {stalled, other}) {
    ASSERT_EQ(0, engine_.SetStreamPlayoutVolScal(h, 100));
    ASSERT_EQ(0, engine_.pushRawStreamData(h, block.data(), block.size() * 2, 16000, 1));
  }
  std::thread pusher([&] { EXPECT_EQ(0, engine_.pushRawStreamData(stalled, page.data(), 320, 16000, 1)); });
  ASSERT_TRUE(page.WaitForReader());
  auto pumped = std::async(std::launch::async, [&] {
    std::vector<int16_t> frame;
    for (int i = 0; i < 16; ++i) frame = PumpRead(&engine_);
    return frame.back() != 0 && engine_.pushRawStreamData(other, block.data(), 320, 16000, 1) == 0;
  });
  const bool returned = pumped.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  page.Fill(3000);
  pusher.join();
  EXPECT_TRUE(returned) << "the pump waited for the conversion";
  EXPECT_TRUE(pumped.get()) << "past the prebuffering, the streams play";
  bool heard = false;
  for (int i = 0; i < 8 && !heard; ++i) {
    const std::vector<int16_t> frame = PumpRead(&engine_);
    // 3000 at playout 100 beside the other stream's 1000: 3980.
    heard = std::any_of(frame.begin(), frame.end(), [](int16_t s) { return s > 2500; });
  }
  EXPECT_TRUE(heard) << "the stalled push's samples reach the mix";
}

}  // namespace

#include "webrtc/video/vie_encoder.h"

#include <sched.h>

#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/modules/pacing/paced_sender_impl.h"
#include "webrtc/modules/video_coding/test/fake_video_codecs.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/task_queue.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"
#include "webrtc/video/send_statistics_proxy.h"

namespace webrtc {
namespace {

constexpr int kTimeoutMs = 10000;
using Reason = AdaptationObserverInterface::AdaptReason;

// Keeps the size and first luma sample of every frame it is given.
class RecordingEncoder : public FakeVideoEncoder {
 public:
  struct Seen {
    int width;
    int height;
    uint8_t luma_200;  // row 0, column 200
    int policy;        // the encoding thread's scheduling policy
  };
  RecordingEncoder() : FakeVideoEncoder(&counts_) {}
  int32_t Encode(const VideoFrame& frame, const CodecSpecificFrameInfo* info,
                 const std::vector<VideoFrameType>* types) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint8_t luma = frame.video_frame_buffer() ? frame.video_frame_buffer()->ToI420()->DataY()[200] : 0;
    seen_.push_back({frame.width(), frame.height(), luma, sched_getscheduler(0)});
    changed_.notify_all();
    return FakeVideoEncoder::Encode(frame, info, types);
  }
  int32_t SetChannelParameters(uint32_t packet_loss, int64_t rtt_ms) override {
    std::lock_guard<std::mutex> lock(mutex_);
    last_packet_loss_ = static_cast<int>(packet_loss);
    return FakeVideoEncoder::SetChannelParameters(packet_loss, rtt_ms);
  }
  int last_packet_loss() {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_packet_loss_;
  }
  // The quality scaler may adapt: the initial drops need it.
  ScalingSettings GetScalingSettings() const override {
    ScalingSettings settings;
    settings.enabled = true;
    settings.thresholds = ScalingSettings::Thresholds{24, 37};
    return settings;
  }
  bool WaitForFrames(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(kTimeoutMs), [&] { return seen_.size() >= count; });
  }
  std::vector<Seen> seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  FakeCodecCounts counts_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Seen> seen_;
  int last_packet_loss_ = -1;
};

// One layer, narrower than the frame by `width_cut` pixels.
class OneLayerFactory : public VideoStreamFactoryInterface {
 public:
  OneLayerFactory(int width_cut, int max_framerate) : width_cut_(width_cut), max_framerate_(max_framerate) {}
  std::vector<VideoStreamLayer> CreateEncoderStreams(int width, int height, size_t) override {
    VideoStreamLayer layer;
    layer.width = static_cast<size_t>(width - width_cut_);
    layer.height = static_cast<size_t>(height);
    layer.max_framerate = max_framerate_;
    layer.min_bitrate_bps = 30000;
    layer.target_bitrate_bps = 1000000;
    layer.max_bitrate_bps = 2000000;
    layer.max_qp = 51;
    return {layer};
  }

 private:
  const int width_cut_;
  const int max_framerate_;
};

class RecordingSource : public FrameSourceProxy::Source {
 public:
  void AddOrUpdateSink(FrameSourceProxy::Sink*, const rtc::VideoSinkWants& wants) override {
    std::lock_guard<std::mutex> lock(mutex_);
    last_ = wants;
  }
  void RemoveSink(FrameSourceProxy::Sink*) override {}
  rtc::VideoSinkWants last() {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_;
  }

 private:
  std::mutex mutex_;
  rtc::VideoSinkWants last_;
};

// Counts the frames that reach the encode step (before its drops); while
// held it keeps the queue waiting in there.
class CountingPreEncode : public rtc::VideoSinkInterface<VideoFrame> {
 public:
  void OnFrame(const VideoFrame&) override {
    std::unique_lock<std::mutex> lock(mutex_);
    ++count_;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::milliseconds(kTimeoutMs), [&] { return !held_; });
  }
  void Hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = true;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  bool WaitFor(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(kTimeoutMs), [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
  bool held_ = false;
};

// Tells when the encoder queue has handed on a bitrate allocation: a task
// posted after others has run once it is set.
class AllocationSignal : public AllocationUpdateObserver {
 public:
  void OnAllocationUpdated(const VideoBitrateAllocation&) override { updated.Set(); }
  rtc::Event updated{false, false};
};

class NullPacketSender : public PacedSenderImpl::PacketSender {
 public:
  bool TimeToSendPacket(uint32_t, uint16_t, int64_t, bool, const PacedPacketInfo&) override { return true; }
  size_t TimeToSendPadding(size_t, const PacedPacketInfo&) override { return 0; }
};

class ViEEncoderTest : public ::testing::Test {
 protected:
  void Create(int width_cut = 0, int max_framerate = 30, bool loss_exempt = false) {
    encoder_ = std::make_unique<RecordingEncoder>();
    ViEEncoder::EncoderSettings settings;
    settings.payload_name = "H264";
    settings.payload_type = 125;
    settings.encoder = encoder_.get();
    vie_encoder_ = std::make_unique<ViEEncoder>(&clock_, 1, &stats_, settings, &pre_encode_, nullptr,
                                                EncoderAdaptation::Switches());
    vie_encoder_->SetPacer(&pacer_);
    vie_encoder_->SetSource(&source_, VideoDegradationPreference::kMaintainFramerate);
    VideoEncoderSettings config;
    config.video_stream_factory = new rtc::RefCountedObject<OneLayerFactory>(width_cut, max_framerate);
    config.number_of_streams = 1;
    config.max_bitrate_bps = 2000000;
    config.loss_framerate_cap_exempt = loss_exempt;
    vie_encoder_->ConfigureEncoder(std::move(config), 1200, true);
  }

  void TearDown() override {
    if (vie_encoder_) vie_encoder_->Stop();
  }

  // A frame whose luma rises by one per column.
  VideoFrame MakeFrame(int width, int height, int64_t ntp_ms = 0) {
    rtc::scoped_refptr<I420Buffer> buffer = I420Buffer::Create(width, height);
    I420Buffer::SetBlack(buffer.get());
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) buffer->MutableDataY()[y * buffer->StrideY() + x] = static_cast<uint8_t>(x);
    }
    VideoFrame frame(buffer, kVideoRotation_0, clock_.TimeInMicroseconds());
    frame.set_ntp_time_ms(ntp_ms);
    return frame;
  }

  // Frames at `fps` for `count` frames, each awaited in the encoder unless
  // `expect_encoded` is false.
  void SendFrames(int width, int height, int fps, int count) {
    for (int i = 0; i < count; ++i) {
      const size_t before = encoder_->seen().size();
      vie_encoder_->OnFrame(MakeFrame(width, height));
      ASSERT_TRUE(encoder_->WaitForFrames(before + 1));
      clock_.AdvanceTimeMicroseconds(1000000 / fps);
    }
  }

  SimulatedClock clock_{1000000000};
  SendStatisticsProxy stats_{&clock_, SendStatisticsProxy::Config(), SendStatisticsProxy::ContentType::kRealtimeVideo};
  std::unique_ptr<RecordingEncoder> encoder_;
  RecordingSource source_;
  CountingPreEncode pre_encode_;
  NullPacketSender packet_sender_;
  PacedSenderImpl pacer_{&clock_, &packet_sender_, PacedSenderImpl::Switches()};
  std::unique_ptr<ViEEncoder> vie_encoder_;
};

TEST_F(ViEEncoderTest, FrameWithSameOrOlderNtpTimeIsDroppedAndLoggedOncePerMinute) {
  kiv_test::CapturingLogSink log;
  Create();
  vie_encoder_->OnBitrateUpdated(1000000, 0, 0, false, 50);
  vie_encoder_->OnFrame(MakeFrame(320, 240, 5000));
  ASSERT_TRUE(encoder_->WaitForFrames(1));
  vie_encoder_->OnFrame(MakeFrame(320, 240, 5000));
  vie_encoder_->OnFrame(MakeFrame(320, 240, 4999));
  EXPECT_EQ(0, log.Count("Same/old, "));
  clock_.AdvanceTimeMilliseconds(60001);
  vie_encoder_->OnFrame(MakeFrame(320, 240, 5000));
  vie_encoder_->OnFrame(MakeFrame(320, 240, 5000));
  EXPECT_EQ(1, log.CountExact("Same/old, 320x240, NTP timestamp (5000 <= 5000) for incoming frame. "
                              "Dropping.last_print_framerate_drop_cnt_  3"));
  vie_encoder_->Stop();
  EXPECT_EQ(1u, encoder_->seen().size());
  vie_encoder_.reset();
}

// Where the process may use real-time priority (a normal task queue gets
// it), the encoder still runs at ordinary scheduling, below the network.
TEST_F(ViEEncoderTest, EncodesAtOrdinarySchedulingWhereRealTimeIsAllowed) {
  int queue_policy = -1;
  {
    rtc::TaskQueue probe("Probe");
    rtc::Event ran(false, false);
    probe.PostTask([&] {
      queue_policy = sched_getscheduler(0);
      ran.Set();
    });
    ASSERT_TRUE(ran.Wait(kTimeoutMs));
  }
  if (queue_policy != SCHED_FIFO) GTEST_SKIP() << "this process may not use real-time priority";
  Create();
  vie_encoder_->OnBitrateUpdated(1000000, 0, 0, false, 50);
  vie_encoder_->OnFrame(MakeFrame(320, 240));
  ASSERT_TRUE(encoder_->WaitForFrames(1));
  EXPECT_EQ(SCHED_OTHER, encoder_->seen()[0].policy);
}

TEST_F(ViEEncoderTest, SmallStartBitrateDropsUpToFourLargeFramesEachWithAnAdaptDown) {
  struct Case {
    uint32_t start_bitrate_bps;
    int drops;
  };
  for (const Case& c : {Case{250000, 4}, Case{999, 0}}) {
    kiv_test::CapturingLogSink log;
    Create();
    vie_encoder_->SetStartBitrate(c.start_bitrate_bps);
    vie_encoder_->OnBitrateUpdated(c.start_bitrate_bps, 0, 0, false, 50);
    for (int i = 0; i < c.drops; ++i) {
      vie_encoder_->OnFrame(MakeFrame(640, 480));
      ASSERT_TRUE(log.WaitForCount("Dropping frame. Too large for target bitrate.", i + 1, kTimeoutMs));
      clock_.AdvanceTimeMilliseconds(33);
    }
    SendFrames(640, 480, 30, 2);
    vie_encoder_->Stop();
    EXPECT_EQ(c.drops, log.Count("Dropping frame. Too large for target bitrate.")) << c.start_bitrate_bps;
    EXPECT_EQ(2u, encoder_->seen().size());
    // The first drop asked the source for fewer pixels; later ones at the
    // same size wait for it.
    const int expected_pixels = c.drops > 0 ? 640 * 480 * 3 / 5 : std::numeric_limits<int>::max();
    EXPECT_EQ(expected_pixels, source_.last().max_pixel_count.value_or(std::numeric_limits<int>::max()));
    vie_encoder_.reset();
  }
}

// The quality scaler's H.264 thresholds are those of a stream without
// temporal layers; our rate control codes the upper layers' pictures at
// higher QPs. Pictures of a three-layer stream whose base layer sits at 23
// and whose upper layers at 25 and 27 (as the encoder gave them at 960x544
// and 2.4 Mbit/s: base 24, top 30) averaged 25 over all: the low threshold,
// 24, was never reached, and a stream the start had stepped down never came
// back. The base layer's QP counts for them; the same QPs from a stream
// without layers still average 25 and leave the size where it is.
TEST_F(ViEEncoderTest, QualityScalerReadsAnUpperTemporalLayersPictureAtTheBaseLayersQp) {
  struct Case {
    bool layered;
    bool steps_up;
  };
  for (const Case& c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.layered);
    rtc::ScopedFakeClock fake_clock(1000 * rtc::kNumNanosecsPerSec);
    kiv_test::CapturingLogSink log;
    Create();
    // The start's initial drop steps the size down once.
    vie_encoder_->SetStartBitrate(250000);
    vie_encoder_->OnBitrateUpdated(250000, 0, 0, false, 50);
    vie_encoder_->OnFrame(MakeFrame(640, 480));
    ASSERT_TRUE(log.WaitFor("Dropping frame. Too large for target bitrate.", kTimeoutMs));
    // Two seconds of the encoder's pictures: the layers' pattern 0, 2, 1, 2.
    const uint8_t tids[] = {0, 2, 1, 2};
    const int qps[] = {23, 27, 25, 27};
    for (int i = 0; i < 60; ++i) {
      EncodedVideoImage image;
      image.encoded_width = 384;
      image.encoded_height = 288;
      image.timestamp = static_cast<uint32_t>(3000 * (i + 1));
      image.length = 2000;
      image.qp = qps[i % 4];
      CodecSpecificFrameInfo info;
      info.codec_type = kVideoCodecH264;
      info.h264.tid = c.layered ? tids[i % 4] : 3;
      vie_encoder_->Encoded(image, &info, nullptr);
    }
    // The pictures' QPs reach the scaler on the encoder queue: they are all
    // in before the clock makes its check due.
    AllocationSignal queue_done;
    vie_encoder_->SetBitrateObserver(&queue_done);
    vie_encoder_->OnBitrateUpdated(250000, 0, 0, false, 50);
    ASSERT_TRUE(queue_done.updated.Wait(kTimeoutMs));
    fake_clock.AdvanceTimeMillis(QualityScaler::kSamplingPeriodMs);
    // Any task on the queue lets the due check run first: the allocation
    // handed on next comes after the check and its step. (Stopped as soon
    // as the check had logged, the encoder let its source go while the step
    // was still on its way, and the step was lost.)
    queue_done.updated.Reset();
    vie_encoder_->OnBitrateUpdated(250000, 0, 0, false, 50);
    ASSERT_TRUE(queue_done.updated.Wait(kTimeoutMs));
    ASSERT_TRUE(log.Contains("Checking average QP"));
    vie_encoder_->Stop();
    EXPECT_EQ(1, log.Count("Scaling down resolution"));
    EXPECT_EQ(c.steps_up ? 1 : 0, log.Count("Scaling up resolution"));
    EXPECT_EQ(c.steps_up ? std::numeric_limits<int>::max() : 640 * 480 * 3 / 5,
              source_.last().max_pixel_count.value_or(std::numeric_limits<int>::max()));
    vie_encoder_.reset();
  }
}

TEST_F(ViEEncoderTest, ZeroBitratePausesWithALogEveryFiveSeconds) {
  kiv_test::CapturingLogSink log;
  Create();
  // Thirteen frames a second apart: logs at 6 s and 12 s after the start.
  for (int i = 0; i < 13; ++i) {
    vie_encoder_->OnFrame(MakeFrame(320, 240));
    ASSERT_TRUE(pre_encode_.WaitFor(i + 1));
    clock_.AdvanceTimeMilliseconds(1000);
  }
  EXPECT_TRUE(encoder_->seen().empty());
  vie_encoder_->OnBitrateUpdated(500000, 0, 0, false, 50);
  vie_encoder_->OnFrame(MakeFrame(320, 240));
  ASSERT_TRUE(encoder_->WaitForFrames(1));
  vie_encoder_->Stop();
  EXPECT_EQ(2, log.Count("encoder pause continue 5 seconds handle "));
  EXPECT_EQ(1, log.Count("Video suspend state changed to: not suspended"));
  vie_encoder_.reset();
}

TEST_F(ViEEncoderTest, LossCapsTheSourceFramerate) {
  struct Case {
    uint8_t congestion_loss;
    uint8_t background_loss;
    int max_fps;
    bool exempt;
  };
  // 60 fps configured, 30 fps coming in; a stream exempt from the cap keeps
  // its configured rate under any loss.
  const Case cases[] = {
      {12, 12, 60, false}, {20, 5, 30, false}, {100, 100, 16, false}, {100, 100, 60, true}};
  for (const Case& c : cases) {
    Create(0, 60, c.exempt);
    vie_encoder_->OnBitrateUpdated(1000000, 0, 0, false, 50);
    SendFrames(320, 240, 30, 60);
    vie_encoder_->OnBitrateUpdated(1000000, c.congestion_loss, c.background_loss, false, 50);
    // The queue runs in order: once the next frame is encoded the update has run.
    SendFrames(320, 240, 30, 1);
    EXPECT_EQ(c.max_fps, source_.last().max_framerate_fps) << c.congestion_loss + c.background_loss;
    vie_encoder_->Stop();
    vie_encoder_.reset();
  }
}

TEST_F(ViEEncoderTest, LossSumSaturatesForTheEncoder) {
  struct Case {
    uint8_t congestion_loss;
    uint8_t background_loss;
    int encoder_loss;
  };
  for (const Case& c : {Case{100, 55, 155}, Case{200, 100, 255}}) {
    Create();
    vie_encoder_->OnBitrateUpdated(1000000, c.congestion_loss, c.background_loss, false, 50);
    SendFrames(320, 240, 30, 1);
    EXPECT_EQ(c.encoder_loss, encoder_->last_packet_loss());
    vie_encoder_->Stop();
    vie_encoder_.reset();
  }
}

TEST_F(ViEEncoderTest, KeyFrameRequestsReachTheEncoderWithTheNextFrame) {
  Create();
  vie_encoder_->OnBitrateUpdated(1000000, 0, 0, false, 50);
  SendFrames(320, 240, 30, 1);
  vie_encoder_->OnReceivedIntraFrameRequest(0);
  SendFrames(320, 240, 30, 1);
  vie_encoder_->Stop();
  ASSERT_EQ(1u, encoder_->last_frame_types.size());
  EXPECT_EQ(VideoFrameType::kKey, encoder_->last_frame_types[0]);
  vie_encoder_.reset();
}

TEST_F(ViEEncoderTest, FramesQueuedBehindABusyEncoderGiveOnlyTheNewest) {
  Create();
  vie_encoder_->OnBitrateUpdated(1000000, 0, 0, false, 50);
  pre_encode_.Hold();
  vie_encoder_->OnFrame(MakeFrame(320, 240));
  ASSERT_TRUE(pre_encode_.WaitFor(1));
  for (int i = 0; i < 49; ++i) {
    clock_.AdvanceTimeMilliseconds(33);
    vie_encoder_->OnFrame(MakeFrame(320, 240));
  }
  pre_encode_.Release();
  ASSERT_TRUE(encoder_->WaitForFrames(2));
  vie_encoder_->Stop();
  // Every frame with a newer one behind it was dropped.
  EXPECT_EQ(2u, encoder_->seen().size());
  vie_encoder_.reset();
}

TEST_F(ViEEncoderTest, BlockedPacerDropsFramesOnlyFromThirtyFramesPerSecond) {
  for (int max_fps : {29, 30}) {
    Create(0, max_fps);
    vie_encoder_->OnBitrateUpdated(1000000, 0, 0, false, 50);
    SendFrames(320, 240, 30, 1);
    // A packet waiting more than 250 ms blocks the pacer.
    pacer_.InsertPacket(0, 1234, 1, -1, 1000, false);
    clock_.AdvanceTimeMilliseconds(251);
    ASSERT_TRUE(pacer_.QueueInMs());
    vie_encoder_->OnFrame(MakeFrame(320, 240));
    vie_encoder_->Stop();
    EXPECT_EQ(max_fps < 30 ? 2u : 1u, encoder_->seen().size()) << max_fps;
    vie_encoder_.reset();
  }
}

TEST_F(ViEEncoderTest, FrameWiderThanTheStreamIsCentreCroppedOrScaled) {
  struct Case {
    int width_cut;
    uint8_t luma_200;
  };
  // Column 200 of the cut frame: column 201 after a centred crop by 2,
  // column 200 * 320 / 312 (205) after scaling by 8.
  for (const Case& c : {Case{2, 201}, Case{8, 205}}) {
    Create(c.width_cut);
    vie_encoder_->OnBitrateUpdated(1000000, 0, 0, false, 50);
    SendFrames(320, 240, 30, 1);
    const RecordingEncoder::Seen seen = encoder_->seen().at(0);
    EXPECT_EQ(320 - c.width_cut, seen.width);
    EXPECT_EQ(240, seen.height);
    EXPECT_NEAR(c.luma_200, seen.luma_200, 1) << c.width_cut;
    vie_encoder_->Stop();
    vie_encoder_.reset();
  }
}

}  // namespace
}  // namespace webrtc

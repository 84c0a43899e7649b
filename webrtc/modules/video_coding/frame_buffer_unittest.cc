/*
 * Drives a real FrameBuffer with hand-made frames and checks decode order, return values, log
 * text, trace events and statistics. The fixture doubles as the packet buffer's callback: a helper
 * frame starts as one packet, comes back through OnFrameAssembled, and gets its picture id and
 * references before it is inserted. The tests read InsertFrame's result as the last continuous
 * picture id, with -1 for none. Time comes from a fake clock that stands still unless a test
 * advances it, which is what makes exact timing expectations possible.
 */
#include "webrtc/modules/video_coding/frame_buffer.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/recorded_trace_events.h"
#include "webrtc/modules/video_coding/packet_buffer.h"
#include "webrtc/modules/video_coding/test/packet_sequence_builder.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/system_wrappers/include/option_map.h"

namespace webrtc {
namespace {

// Evaluated during static initialization, so the recording hooks are in place before a test body
// runs.
const bool kFrameBufferTraceHooks = kiv_test::InstallTraceRecordingHooks();

class FrameBufferTest : public ::testing::Test, public FrameAssembledCallback {
 protected:
  // 1e12 ns is 1,000 s. Starting well above zero keeps times in the past positive, such as the
  // render time 20 s before now used below.
  FrameBufferTest() { clock_.SetTimeNanos(int64_t{1000000} * 1000000); }

  void OnFrameAssembled(std::unique_ptr<FrameObject> frame) override { assembled_ = std::move(frame); }

  // A one-packet frame as the reference finder hands it on; render time now.
  std::unique_ptr<FrameObject> Frame(uint16_t picture_id, std::vector<uint16_t> references,
                                     int16_t tid = 0, uint8_t spatial_layer = 0) {
    FrameOptions options;
    // An empty reference list makes a key frame, so Insert(5) and Insert(5, {4}) differ in frame
    // type as well as in dependencies.
    options.key = references.empty();
    // Every call moves on by 3000 ticks, 33 ms at 90 kHz, even when a picture id is reused. The
    // restart test relies on this: its second frame 5 is newer than frame 11.
    options.timestamp = timestamp_ += 3000;
    options.playout_delay_min_ms = 0;
    options.playout_delay_max_ms = 0;
    for (ReceivedVideoPacket& packet : builder_.Frame(1, options))
      packet_buffer_->InsertPacket(std::move(packet));
    // The single packet completes the frame, so OnFrameAssembled has already run inside
    // InsertPacket. Moving the frame out leaves assembled_ empty for the next call.
    std::unique_ptr<FrameObject> frame = std::move(assembled_);
    frame->picture_id = picture_id;
    frame->spatial_layer = spatial_layer;
    frame->tid = tid;
    frame->num_references = references.size();
    // Callers may pass at most kMaxFrameReferences (5) ids, the size of the array written here.
    for (size_t i = 0; i < references.size(); ++i) frame->references[i] = references[i];
    return frame;
  }
  int Insert(uint16_t picture_id, std::vector<uint16_t> references = {}, int16_t tid = 0) {
    return buffer_->InsertFrame(Frame(picture_id, references, tid));
  }
  // The picture ids NextFrame hands out without waiting.
  std::vector<uint16_t> DecodeAll() {
    // Collection ends at the first result other than kFrameFound, so an empty vector means that
    // nothing was decodable at that moment.
    std::vector<uint16_t> decoded;
    std::unique_ptr<FrameObject> frame;
    while (buffer_->NextFrame(0, &frame) == FrameBuffer::kFrameFound) decoded.push_back(frame->picture_id);
    return decoded;
  }
  std::vector<uint16_t> Ids(uint16_t first, uint16_t last) {
    std::vector<uint16_t> ids;
    // The cast lets the range cross the wrap: Ids(65534, 1) gives 65534, 65535, 0, 1. A range
    // covering all 65536 ids would come out empty, because its end equals its start.
    for (uint16_t id = first; id != static_cast<uint16_t>(last + 1); ++id) ids.push_back(id);
    return ids;
  }

  // Declared first, so fake time is in force before the members that take a clock are built and
  // until after they are destroyed.
  rtc::ScopedFakeClock clock_;
  Clock* const clock_view_ = Clock::GetRealTimeClock();
  PacketSequenceBuilder builder_{0};
  uint32_t timestamp_ = 0;
  rtc::scoped_refptr<PacketBuffer> packet_buffer_ = PacketBuffer::Create(clock_view_, 32, 4096, this);
  std::unique_ptr<FrameObject> assembled_;
  VCMFrameJitterEstimator jitter_{clock_view_};
  VCMRenderTiming timing_{clock_view_};
  // Declared last, so the buffer is destroyed before the estimator and the timing it points to.
  std::unique_ptr<FrameBuffer> buffer_{new FrameBuffer(clock_view_, &jitter_, &timing_, nullptr)};
};

TEST_F(FrameBufferTest, HandsOutFramesOnceTheirReferencesAreDecodable) {
  EXPECT_EQ(1, Insert(1));
  EXPECT_EQ(1, Insert(3, {2}));
  // Frame 2 closes the gap, and continuity passes on to the waiting frame 3, so the result is 3
  // and not 2.
  EXPECT_EQ(3, Insert(2, {1}));
  EXPECT_EQ((std::vector<uint16_t>{1, 2, 3}), DecodeAll());
}

TEST_F(FrameBufferTest, EveryOperationSpansItsTraceEvent) {
  kiv_test::RecordedTraceEvents events;
  buffer_->Start();
  buffer_->SetProtectionMode(3);
  Insert(1);
  Insert(2, {1});
  EXPECT_EQ((std::vector<uint16_t>{1, 2}), DecodeAll());
  buffer_->Stop();

  std::vector<std::string> opened;
  int open = 0;
  for (const kiv_test::RecordedTraceEvent& event : events.All()) {
    EXPECT_EQ("webrtc", event.category);
    if (event.phase == 'B') opened.push_back(event.name);
    // Each begin event adds one and each end event takes one away, so a total of 0 means that
    // every span opened was also closed.
    open += event.phase == 'B' ? 1 : event.phase == 'E' ? -1 : 0;
  }
  EXPECT_EQ(0, open);
  for (const char* name :
       {"FrameBuffer::InsertFrame", "FrameBuffer::NextFrame", "FrameBuffer::SetProtectionMode",
        "FrameBuffer::Start", "FrameBuffer::Stop", "FrameBuffer::UpdatePlayoutDelays",
        "FrameBuffer::UpdateJitterDelay", "FrameBuffer::PropagateDecodability",
        "FrameBuffer::PropagateContinuity", "FrameBuffer::AdvanceLastDecodedFrame",
        "FrameBuffer::UpdateFrameInfoWithIncomingFrame"})
    EXPECT_NE(opened.end(), std::find(opened.begin(), opened.end(), name)) << name;
}

// Each refused frame breaks one rule: 5 refers to itself, 6 names the same frame twice, 7 refers
// to a later frame, and 9 claims inter-layer prediction on spatial layer 0, which has no layer
// below it. The result stays 1 because frame 1 remains the last continuous one.
TEST_F(FrameBufferTest, RefusesInvalidReferences) {
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  Insert(1);
  EXPECT_EQ(1, Insert(5, {5}));
  EXPECT_EQ(1, Insert(6, {1, 1}));
  EXPECT_EQ(1, Insert(7, {8}));
  std::unique_ptr<FrameObject> inter_layer = Frame(9, {1});
  inter_layer->inter_layer_predicted = true;
  EXPECT_EQ(1, buffer_->InsertFrame(std::move(inter_layer)));
  EXPECT_EQ(4, log.Count("has invalid frame references, dropping frame."));
  EXPECT_TRUE(log.Contains("Frame with (picture_id:spatial_id) (5:0) has invalid frame references"));
  EXPECT_EQ((std::vector<uint16_t>{1}), DecodeAll());
}

// More frames depend on one frame than a fixed table of dependents holds:
// every one of them still becomes continuous and decodable.
TEST_F(FrameBufferTest, TwentyFramesOnOneKeyFrame) {
  for (uint16_t id = 1; id <= 20; ++id) EXPECT_EQ(-1, Insert(id, {0}));
  // None of the twenty frames could be continuous without frame 0, hence the -1 before. Its
  // arrival releases all of them in one call, and the result jumps to 20.
  EXPECT_EQ(20, Insert(0));
  EXPECT_EQ(Ids(0, 20), DecodeAll());
  for (uint16_t id = 22; id <= 41; ++id) Insert(id, {21});  // And after their key frame too.
  Insert(21);
  EXPECT_EQ(Ids(21, 41), DecodeAll());
}

TEST_F(FrameBufferTest, FullBufferIsClearedAndResetsTheTiming) {
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  Insert(0);
  // Frames 0 to 599 make 600 held frames, none of them decoded, so the next insert meets a full
  // buffer.
  for (uint16_t id = 1; id < 600; ++id) Insert(id, {static_cast<uint16_t>(id - 1)});
  // A non-zero delay is set beforehand so that the 0 read back later proves the clear reset the
  // timing.
  timing_.SetJitterDelayMs(70);
  EXPECT_EQ(-1, Insert(600, {599}));
  EXPECT_EQ(1, log.Count("During past 1 second:1 frames should be inserted. Clear full Frame Buffer"));
  TimingFigures figures;
  timing_.GetTimingFigures(&figures);
  EXPECT_EQ(0, figures.jitter_buffer_ms);
  EXPECT_TRUE(DecodeAll().empty());  // 599 went with the clear: 600 waits for it.
  EXPECT_EQ(601, Insert(601));
  EXPECT_EQ((std::vector<uint16_t>{601}), DecodeAll());
}

TEST_F(FrameBufferTest, StreamSwitchClears) {
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  Insert(1, {}, -1);  // The first frame never switches: index 21845 from now on.
  Insert(2, {1}, -1);
  EXPECT_FALSE(log.Contains("big and small switching was detected"));
  // The tid changes from -1 to 0, which counts as a switch and clears frames 1 and 2. Frame 4
  // itself is kept but waits for 3, so nothing is continuous and the result is -1.
  EXPECT_EQ(-1, Insert(4, {3}, 0));
  EXPECT_TRUE(log.Contains("when simulcast downlink case, big and small switching was detected, "
                           "clearing buffer."));
  EXPECT_TRUE(DecodeAll().empty());
}

TEST_F(FrameBufferTest, OldPictureIdsDropDeltaFramesAndClearForKeyFrames) {
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  Insert(10);
  Insert(11, {10});
  // The second 11 is dropped as a duplicate while the first is still waiting to be decoded, and
  // the last continuous id does not change.
  EXPECT_EQ(11, Insert(11, {10}));
  EXPECT_TRUE(log.Contains("Frame with (picture_id:spatial_id) (11:0) already inserted, dropping frame."));
  EXPECT_EQ((std::vector<uint16_t>{10, 11}), DecodeAll());
  // Frame 5 lies behind the decoded frame 11 and is a delta frame, so it is dropped and the buffer
  // keeps its state.
  Insert(5, {4});
  EXPECT_TRUE(log.Contains("Frame with (picture_id:spatial_id) (5:0) inserted after frame (11:0) "
                           "was handed off for decoding, dropping frame."));
  EXPECT_EQ(5, Insert(5));  // A key frame with a newer timestamp: the sender restarted.
  EXPECT_TRUE(log.Contains("A jump in picture id was detected, clearing buffer."));
  EXPECT_EQ((std::vector<uint16_t>{5}), DecodeAll());
}

TEST_F(FrameBufferTest, HistoryKeepsTheLatestFiftyDecodedFrames) {
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  Insert(0);
  for (uint16_t id = 1; id <= 51; ++id) Insert(id, {static_cast<uint16_t>(id - 1)});
  EXPECT_EQ(52u, DecodeAll().size());
  // 0 and 1 left the history, 2 .. 51 are kept.
  Insert(60, {2, 55});  // Waits for 55 only.
  // Frame 1 is older than the last decoded frame and no longer in the history, so it can't be
  // shown to have been decoded and 61 is refused. The result remains 51.
  EXPECT_EQ(51, Insert(61, {1}));
  EXPECT_TRUE(log.Contains("Frame with (picture_id:spatial_id) (61:0 depends on a non-decoded frame "
                           "more previous than the last decoded frame, dropping frame."));
  for (uint16_t id = 52; id <= 55; ++id) Insert(id, {static_cast<uint16_t>(id - 1)});
  EXPECT_EQ((std::vector<uint16_t>{52, 53, 54, 55, 60}), DecodeAll());
}

// A frame refused for a reference older than the last decoded frame is not
// left among the dependents of its other references: when it comes again,
// it counts once and still waits for every reference it names.
TEST_F(FrameBufferTest, RefusedFrameLeavesNoDependentBehind) {
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  Insert(1);
  Insert(2, {1});
  EXPECT_EQ((std::vector<uint16_t>{1, 2}), DecodeAll());
  // Frame 5 may still arrive, but 0 is older than the decoded frame 2 and was never decoded, so
  // the whole frame is refused.
  Insert(10, {5, 0});
  EXPECT_TRUE(log.Contains("Frame with (picture_id:spatial_id) (10:0 depends on a non-decoded frame"));
  Insert(10, {5, 7});
  // Had the refused 10 stayed among the dependents of 5, this insert would count for 10 twice,
  // cancel both of its missing references and release it without 7.
  EXPECT_EQ(5, Insert(5, {2}));
  EXPECT_EQ((std::vector<uint16_t>{5}), DecodeAll());  // 10 waits for 7.
  EXPECT_EQ(10, Insert(7, {5}));
  EXPECT_EQ((std::vector<uint16_t>{7, 10}), DecodeAll());
}

TEST_F(FrameBufferTest, FrameFarFromItsRenderTimeGetsAFreshOne) {
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  std::unique_ptr<FrameObject> frame = Frame(1, {});
  const int64_t now = clock_view_->TimeInMilliseconds();
  // This puts the render time 20,000 ms from now, twice the 10,000 ms bound that the log message
  // names.
  frame->render_time_ms = now - 20000;
  buffer_->InsertFrame(std::move(frame));
  ASSERT_EQ(FrameBuffer::kFrameFound, buffer_->NextFrame(0, &frame));
  EXPECT_TRUE(log.Contains("A frame about to be decoded is out of the configured delay bounds "
                           "(20000 > 10000). Resetting the video jitter buffer."));
  // Both playout delays are 0 and the clock has not moved, so the fresh render time is exactly
  // now.
  EXPECT_EQ(now, frame->RenderTime());
}

TEST_F(FrameBufferTest, NextFrameTimesOutOnTheClockAndStopWakesIt) {
  Insert(2, {1});  // Not decodable.
  std::unique_ptr<FrameObject> frame;
  const int64_t start = clock_view_->TimeInMilliseconds();
  std::future<FrameBuffer::FrameWaitResult> waiting =
      std::async(std::launch::async, [&] { return buffer_->NextFrame(1000, &frame); });
  // Each round gives the waiting thread 1 ms of real time and then moves the fake clock by 10 ms,
  // so the 1000 ms timeout passes in fake time.
  while (waiting.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
    clock_.AdvanceTimeMillis(10);
  EXPECT_EQ(FrameBuffer::kTimeout, waiting.get());
  EXPECT_GE(clock_view_->TimeInMilliseconds() - start, 1000);

  // The clock is not advanced during this wait, so its end has to come from Stop().
  waiting = std::async(std::launch::async, [&] { return buffer_->NextFrame(1500, &frame); });
  buffer_->Stop();
  EXPECT_EQ(FrameBuffer::kStopped, waiting.get());
  // After Stop() the buffer has to be started again before NextFrame hands out frames.
  buffer_->Start();
  Insert(1);
  EXPECT_EQ(FrameBuffer::kFrameFound, buffer_->NextFrame(0, &frame));
}

TEST_F(FrameBufferTest, NewFrameWakesAWaitingNextFrame) {
  // Declared before the future, whose destructor waits for the async thread, so the thread cannot
  // write to a frame that is already gone.
  std::unique_ptr<FrameObject> frame;
  std::future<FrameBuffer::FrameWaitResult> waiting =
      std::async(std::launch::async, [&] { return buffer_->NextFrame(1500, &frame); });
  // The insert may run before or after the other thread starts to wait; both orders must yield
  // kFrameFound.
  Insert(1);
  EXPECT_EQ(FrameBuffer::kFrameFound, waiting.get());
  EXPECT_EQ(1, frame->picture_id);
}

// Keeps what the buffer reports in order of arrival, so a test can compare whole sequences. The
// third argument of OnFrameCompleted is ignored.
class RecordingStats : public VideoReceiveStatisticsCallback {
 public:
  void OnFrameCompleted(bool is_key_frame, size_t size_bytes, int64_t) override {
    completed.push_back({is_key_frame, size_bytes});
  }
  void OnFrameBufferTimings(const TimingFigures& figures) override { timings.push_back(figures); }
  std::vector<std::pair<bool, size_t>> completed;
  std::vector<TimingFigures> timings;
};

TEST_F(FrameBufferTest, ReportsEveryFrameAndTheTimingsOnceFramesAreDecoded) {
  RecordingStats stats;
  buffer_.reset(new FrameBuffer(clock_view_, &jitter_, &timing_, &stats));
  Insert(1);
  Insert(2, {1});
  Insert(2, {1});  // Dropped, and still reported.
  EXPECT_EQ((std::vector<std::pair<bool, size_t>>{{true, 10}, {false, 10}, {false, 10}}),
            stats.completed);
  std::unique_ptr<FrameObject> frame;
  buffer_->NextFrame(0, &frame);
  EXPECT_TRUE(stats.timings.empty());  // Nothing decoded yet.
  // Supplies the first decode time, 4 ms, after which the next NextFrame call reports timings.
  timing_.RecordDecodeTime(frame->Timestamp(), 4, clock_view_->TimeInMilliseconds(), frame->RenderTime());
  buffer_->NextFrame(0, &frame);
  ASSERT_EQ(1u, stats.timings.size());
  EXPECT_EQ(4, stats.timings[0].decode_ms);
  EXPECT_EQ(10, stats.timings[0].render_delay_ms);
}

TEST_F(FrameBufferTest, PictureGapHistogramOnlyForExactlyTrue) {
  for (const char* value : {"", "True", "1", "true"}) {
    SetOptionMapValue("enable_stream_jitter_opt", value);
    // A new buffer is built after the option is set, so each value starts without frames and
    // picture id 1 can be used again.
    buffer_.reset(new FrameBuffer(clock_view_, &jitter_, &timing_, nullptr));
    Insert(1);
    Insert(2, {1});
    const bool on = std::string(value) == "true";
    // The initial shape reaches its 0.95 quantile in bucket 4.
    EXPECT_EQ(on ? 80 : 0, buffer_->StreamJitterDelayMs()) << value;
    // Regular frames: the histogram forgets the shape and the delay falls.
    for (uint16_t id = 3; id < 500; ++id) Insert(id, {static_cast<uint16_t>(id - 1)});
    EXPECT_LT(buffer_->StreamJitterDelayMs(), 20) << value;
    DecodeAll();
  }
  // The option is not part of the fixture and would otherwise carry over into later tests.
  SetOptionMapValue("enable_stream_jitter_opt", "");
}

}  // namespace
}  // namespace webrtc

/*
 * Drives SDKVideoSourceDispense through its public calls with hand-built frames and checks what
 * reaches the sinks and the log. I420Frame lays out a tightly packed frame in a caller's vector,
 * and RecordingSink keeps the records that arrive. No test sets stream info or a target size, so
 * frames pass without an effect or an aspect change and pointers can be compared directly. A
 * CapturingLogSink is created just before the calls whose log lines a test counts.
 */
#include "ua/device_manager/video_source/sdk_video_source_dispense.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/base/device_monitor.h"
#include "ua/device_manager/video_sink/publish_sink.h"
#include "ua/provider/modules/video_source_factory.h"
#include "ua/provider/test_support/recording_provider_sink.h"

namespace {

// A sink that keeps the frame records it is handed.
class RecordingSink : public SdkVideoSink {
 public:
  void OnFrame(const RawVideoFrame& frame) override {
    // This copies the record, not the pixels: its pointers still lead into the producer's buffer,
    // so the vector behind the frame must outlive any look at them.
    frames.push_back(frame);
    // Runs inside the source's delivery, with the source mutex held, which is what the refusal
    // test needs.
    if (on_frame) on_frame();
  }
  std::shared_ptr<DeviceMonitor> GetDeviceMonitor() override { return nullptr; }

  std::vector<RawVideoFrame> frames;
  std::function<void()> on_frame;
};

ProducedFrame I420Frame(std::vector<uint8_t>* bytes, int width, int height) {
  // For 64x35, chroma is 32 * 18 = 576 bytes per plane and the whole frame 2240 + 2 * 576 = 3392.
  // The width is halved without rounding up, so callers pass even widths.
  const size_t chroma = static_cast<size_t>(width / 2) * ((height + 1) / 2);
  bytes->assign(static_cast<size_t>(width) * height + 2 * chroma, 0x80);
  ProducedFrame frame;
  frame.data = bytes->data();
  frame.length = bytes->size();
  frame.width = width;
  frame.height = height;
  frame.strides[0] = width;
  frame.strides[1] = frame.strides[2] = width / 2;
  frame.type = RawVideoType::kI420;
  frame.timestamp = 1234;
  frame.rotation = 90;
  return frame;
}

TEST(SDKVideoSourceDispenseTest, SinksAttachOnceAndUnknownRemovalsAreHarmless) {
  SDKVideoSourceDispense source(SDKVideoSourceDispense::kCameraKind);
  auto sink = std::make_shared<RecordingSink>();
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(0, source.AddVideoSink(sink));
  // The second attach is refused before an adapter is made, which is why exactly one adapter's end
  // is logged below.
  EXPECT_EQ(-1, source.AddVideoSink(sink));
  EXPECT_TRUE(log.Contains("AddVideoSink failed sink ="));
  EXPECT_EQ(1, source.GetSinkCount());
  // A sink that was never attached is reported in the log but still gives 0, and the attached one
  // stays.
  auto stranger = std::make_shared<RecordingSink>();
  EXPECT_EQ(0, source.RemoveVideoSink(stranger));
  EXPECT_TRUE(log.Contains("it's not found sink"));
  EXPECT_EQ(1, source.GetSinkCount());
  EXPECT_EQ(0, source.RemoveVideoSink(sink));
  EXPECT_EQ(0, source.GetSinkCount());
  // The adapters are gone with the sinks (the adapter logs its end).
  EXPECT_EQ(1, log.Count("VideoSinkAdapter::~dtor"));
}

TEST(SDKVideoSourceDispenseTest, I420FramesReachEverySinkWithTheirPlanes) {
  SDKVideoSourceDispense source;
  source.SetDeviceMonitor(std::make_shared<DeviceMonitor>("DataInput type Camera", nullptr));
  auto first = std::make_shared<RecordingSink>();
  auto second = std::make_shared<RecordingSink>();
  ASSERT_EQ(0, source.AddVideoSink(first));
  ASSERT_EQ(0, source.AddVideoSink(second));
  std::vector<uint8_t> bytes;
  const ProducedFrame produced = I420Frame(&bytes, 64, 35);  // odd height: chroma rounds up
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(0, source.DeliverFrame(produced));
  // The same frame goes in twice, so the monitor's first-frame line must appear once for two
  // deliveries.
  EXPECT_EQ(0, source.DeliverFrame(produced));
  EXPECT_EQ(1, log.Count("First Frame Receive. device_name=DataInput type Camera"));
  for (const auto& sink : {first, second}) {
    ASSERT_EQ(2u, sink->frames.size());
    const RawVideoFrame& frame = sink->frames[0];
    // Equal addresses show that an I420 frame reaches both sinks without being copied. The planes
    // start at 0, 2240 and 2240 + 576 = 2816.
    EXPECT_EQ(bytes.data(), frame.data);
    EXPECT_EQ(bytes.size(), frame.data_length);
    EXPECT_EQ(bytes.data(), frame.planes[0]);
    EXPECT_EQ(bytes.data() + 64 * 35, frame.planes[1]);
    EXPECT_EQ(bytes.data() + 64 * 35 + 32 * 18, frame.planes[2]);
    EXPECT_EQ(32, frame.strides[2]);
    EXPECT_EQ(1234, frame.timestamp_ms);
    EXPECT_EQ(90, frame.rotation);
  }
}

TEST(SDKVideoSourceDispenseTest, FramesWhosePlanesDoNotFitAreDroppedWithALinePerBurst) {
  struct Case {
    const char* what;
    int32_t type, width, height, stride_y, stride_u, stride_v;
    int64_t length_change;
  };
  // The buffer holds 64 * 36 * 3 / 2 = 3456 bytes, exactly one 64x36 I420 or NV12 frame, so a
  // change of -1 is enough to make either too short. A stride of 63 would need fewer bytes but is
  // below the width. BGRA takes 4 bytes a pixel, so its rows need 256 bytes, not 192. The huge
  // strides times 36 rows exceed 32 bits, so the size check must not wrap.
  const Case cases[] = {
      {"I420 a byte short", 1, 64, 36, 64, 32, 32, -1},
      {"I420 stride below width", 1, 64, 36, 63, 32, 32, 0},
      {"I420 chroma stride below half width", 1, 64, 36, 64, 31, 32, 0},
      {"I420 huge strides", 1, 64, 36, 0x7fffffff, 0x7fffffff, 0x7fffffff, 0},
      {"NV12 a byte short", 14, 64, 36, 64, 64, 0, -1},
      {"BGRA rows of 3 bytes", 15, 64, 36, 192, 0, 0, 0},
      {"zero width", 1, 0, 36, 64, 32, 32, 0},
      {"negative height", 1, 64, -36, 64, 32, 32, 0},
      {"too large", 1, 20000, 2, 20000, 10000, 10000, 0},
  };
  SDKVideoSourceDispense source;
  auto sink = std::make_shared<RecordingSink>();
  ASSERT_EQ(0, source.AddVideoSink(sink));
  kiv_test::CapturingLogSink log;
  std::vector<uint8_t> bytes(64 * 36 * 3 / 2);
  for (const Case& c : cases) {
    ProducedFrame frame;
    frame.data = bytes.data();
    // The sum is made in signed 64 bits so that -1 shortens the length by one byte.
    frame.length = static_cast<uint64_t>(static_cast<int64_t>(bytes.size()) + c.length_change);
    frame.type = c.type;
    frame.width = c.width;
    frame.height = c.height;
    frame.strides[0] = c.stride_y;
    frame.strides[1] = c.stride_u;
    frame.strides[2] = c.stride_v;
    // A dropped frame still returns 0; only the empty sink and the log tell it from a delivered
    // one.
    EXPECT_EQ(0, source.DeliverFrame(frame)) << c.what;
    EXPECT_TRUE(sink->frames.empty()) << c.what;
  }
  // All nine cases run with no good frame between them, so they form one burst with one error
  // line. The good frame below ends it and reports the count of 9.
  EXPECT_EQ(1, log.Count("DeliverFrame dropped a frame: "));
  std::vector<uint8_t> good;
  EXPECT_EQ(0, source.DeliverFrame(I420Frame(&good, 64, 36)));
  EXPECT_EQ(1u, sink->frames.size());
  EXPECT_TRUE(log.Contains("DeliverFrame dropped 9 frames before this one"));
  // A frame that fits exactly passes, NV12 with its chroma stride included.
  ProducedFrame nv12;
  nv12.data = bytes.data();
  // 2304 bytes of luma and 1152 of interleaved chroma make 3456, the whole buffer with nothing to
  // spare.
  nv12.length = 64 * 36 + 64 * 18;
  nv12.type = RawVideoType::kNV12;
  nv12.width = 64;
  nv12.height = 36;
  nv12.strides[0] = nv12.strides[1] = 64;
  sink->SetWants(SinkWants{0, 0, 0, RawVideoType::kNV12});
  EXPECT_EQ(0, source.DeliverFrame(nv12));
  EXPECT_EQ(2u, sink->frames.size());
}

TEST(SDKVideoSourceDispenseTest, PublishSinkHandsI420AndConvertedNv12ToItsTracks) {
  SDKVideoSourceDispense source;
  std::shared_ptr<SdkVideoSink> sink = PublishSink::Create(VideoSourceFactory::GetInstance(), false);
  ASSERT_EQ(0, source.AddVideoSink(sink));
  // A raw pointer taken from the sink, so sink has to stay alive while local is used.
  LocalVideoSource* local = static_cast<PublishSink*>(sink.get())->local_source();
  RecordingProviderSink track;  // where a published track's capturer sits
  ASSERT_EQ(0, local->AddOrUpdateSink(&track, ProviderSinkWants()));
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 3; ++i) source.DeliverFrame(I420Frame(&bytes, 640, 360));
  EXPECT_EQ(3u, track.count());

  kiv_test::CapturingLogSink log;
  ProducedFrame nv12 = I420Frame(&bytes, 640, 360);
  // The I420 buffer is simply reread as NV12. Both layouts take 230400 + 115200 = 345600 bytes at
  // 640x360, so only the type and the chroma stride change.
  nv12.type = RawVideoType::kNV12;
  nv12.strides[1] = 640;
  for (int i = 0; i < 4; ++i) source.DeliverFrame(nv12);
  // The 3 I420 frames and the 4 NV12 frames add up to 7, so none was lost in conversion.
  EXPECT_EQ(7u, track.count());
  EXPECT_EQ(0, log.Count("Failed to convert capture frame from type 14"));
  // The frames' rotation of 90 is applied on the way: they arrive upright.
  EXPECT_EQ(640, track.frames().back().record.height);
  EXPECT_EQ(0, track.frames().back().record.rotation);
  // track is declared last among the long-lived objects and so is destroyed before them; it must
  // be detached first, or local would keep a pointer to it.
  local->RemoveSink(&track);
}

TEST(SDKVideoSourceDispenseTest, ASinkThatChangesItsSourceFromItsFrameIsRefused) {
  SDKVideoSourceDispense source;
  auto sink = std::make_shared<RecordingSink>();
  auto other = std::make_shared<RecordingSink>();
  ASSERT_EQ(0, source.AddVideoSink(sink));
  std::vector<uint8_t> bytes;
  const ProducedFrame frame = I420Frame(&bytes, 16, 16);
#if RTC_DCHECK_IS_ON
  // With debug checks on, the refusal aborts the process, so the call is expected to die and its
  // -1 cannot be observed.
  sink->on_frame = [&] { source.AddVideoSink(other); };
  EXPECT_DEATH(source.DeliverFrame(frame), "called from the source's own frame delivery");
#else
  std::vector<int> results;
  // Tries the four guarded calls from within one frame; each must come back with -1 instead of
  // waiting for the mutex this thread already holds.
  sink->on_frame = [&] {
    results.push_back(source.AddVideoSink(other));
    results.push_back(source.RemoveVideoSink(sink));
    results.push_back(source.RemoveAllVideoSink());
    results.push_back(source.GetSinkCount());
  };
  kiv_test::CapturingLogSink log;
  source.DeliverFrame(frame);
  EXPECT_EQ(std::vector<int>({-1, -1, -1, -1}), results);
  EXPECT_TRUE(log.Contains("AddVideoSink refused: called from the source's own frame delivery"));
  sink->on_frame = nullptr;
  // Asked from outside a delivery, the count works again and shows that sink is still attached and
  // other never was.
  EXPECT_EQ(1, source.GetSinkCount());  // nothing changed, nothing deadlocked
#endif
}

}  // namespace

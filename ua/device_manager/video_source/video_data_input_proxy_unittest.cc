#include "ua/device_manager/video_source/video_data_input_proxy.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/recorded_lines.h"
#include "ua/device_manager/recording_video_sink.h"
#include "ua/base/device_monitor.h"
#include "ua/device_manager/video_sink/publish_sink.h"
#include "ua/provider/modules/video_source_factory.h"
#include "ua/provider/test_support/recording_provider_sink.h"
#include "webrtc/rtc_base/event.h"

namespace {

// Records each frame's first byte; can hold the delivering thread.
class GateSink : public SdkVideoSink {
 public:
  void OnFrame(const RawVideoFrame& frame) override {
    if (!first_data) first_data = frame.data;
    entered.Set();
    gate.Wait(rtc::Event::kForever);
    frames.Add(std::to_string(frame.data[0]) + " " + std::to_string(frame.width));
  }
  std::shared_ptr<DeviceMonitor> GetDeviceMonitor() override { return nullptr; }

  const uint8_t* first_data = nullptr;  // the first frame's bytes
  rtc::Event entered{false, false};
  rtc::Event gate{true, true};  // open unless a test closes it
  kiv_test::RecordedLines frames;
};

ExternalVideoFrame PushedI420(std::vector<uint8_t>* bytes, uint8_t first, int width = 32,
                              int height = 16) {
  return kiv_test::PushedI420(bytes, width, height, first);
}

TEST(VideoDataInputProxyTest, ThreeFramesWaitWhileOneIsDeliveredAndEachIsDeliveredOnce) {
  auto input = std::make_shared<VideoDataInputProxy>();
  auto sink = std::make_shared<GateSink>();
  ASSERT_EQ(0, input->AddVideoSink(sink));
  sink->gate.Reset();
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(0, input->GetWidth());
  EXPECT_EQ(0, input->GetHeight());
  std::vector<uint8_t> bytes;
  ASSERT_EQ(0, input->DeliverFrame(PushedI420(&bytes, 1), 0));
  // "InputVideoFrame" has taken the first frame and waits in the sink.
  ASSERT_TRUE(sink->entered.Wait(10000));
  EXPECT_EQ(0u, input->queued());
  EXPECT_EQ(0, input->DeliverFrame(PushedI420(&bytes, 2), 0));
  EXPECT_EQ(0, input->DeliverFrame(PushedI420(&bytes, 3), 0));
  EXPECT_EQ(0, input->DeliverFrame(PushedI420(&bytes, 4, 64, 8), 0));
  EXPECT_EQ(-2, input->DeliverFrame(PushedI420(&bytes, 5, 128, 8), 0));
  EXPECT_EQ(1, log.Count("VideoDataInputProxy::DeliverFrame() Current frame size 3 , skip incoming frame"));
  EXPECT_EQ(3u, input->queued());
  // A handed-over buffer refused stays the caller's.
  uint8_t* owned = new uint8_t[32 * 16 * 3 / 2]();
  ExternalVideoFrame handed = PushedI420(&bytes, 6);
  handed.data = owned;
  handed.hand_over = true;
  EXPECT_EQ(-2, input->DeliverFrame(handed, 0));
  delete[] owned;
  // The size of the last frame accepted; refusals change nothing.
  EXPECT_EQ(64, input->GetWidth());
  EXPECT_EQ(8, input->GetHeight());
  ExternalVideoFrame empty;
  EXPECT_EQ(-1, input->DeliverFrame(empty, 0));
  ExternalVideoFrame no_length = PushedI420(&bytes, 7);
  no_length.length = 0;
  EXPECT_EQ(-1, input->DeliverFrame(no_length, 0));
  EXPECT_EQ(2, log.Count("VideoDataInputProxy::DeliverFrame() input invalid frame"));
  EXPECT_EQ(64, input->GetWidth());
  sink->gate.Set();
  ASSERT_TRUE(sink->frames.WaitForSize(4));
  EXPECT_EQ(std::vector<std::string>({"1 32", "2 32", "3 32", "4 64"}), sink->frames.All());
  EXPECT_EQ(0u, input->queued());
  // Once one has gone, the next is taken again.
  EXPECT_EQ(0, input->DeliverFrame(PushedI420(&bytes, 8), 0));
  ASSERT_TRUE(sink->frames.WaitForSize(5));
  EXPECT_EQ(1, log.Count("VideoDataInputProxy::DeliverFrame() input first frame width: 32 , height: 16 , "
                         "length: 768 , rotation: 0 , format: 1 , lineSize[0]: 32 , lineSize[1]: 16 , "
                         "lineSize[2]: 16"));
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)  // their allocators abort on such a size
// A length no copy can be made for is refused; the input stays as it was.
TEST(VideoDataInputProxyTest, AFrameThatCannotBeCopiedIsRefused) {
  kiv_test::CapturingLogSink log;
  auto input = std::make_unique<VideoDataInputProxy>();
  std::vector<uint8_t> bytes;
  ExternalVideoFrame huge = PushedI420(&bytes, 1, 64, 8);
  huge.length = int64_t{1} << 60;  // never read: the allocation fails first
  EXPECT_EQ(-1, input->DeliverFrame(huge, 0));
  EXPECT_EQ(1, log.Count("VideoDataInputProxy::DeliverFrame() malloc fail"));
  EXPECT_EQ(0, input->GetWidth());
  EXPECT_EQ(0u, input->queued());
  EXPECT_EQ(0, input->DeliverFrame(PushedI420(&bytes, 2), 0));
}
#endif

TEST(VideoDataInputProxyTest, AHandedOverBufferIsDeliveredUncopiedAndFreedByTheInput) {
  auto input = std::make_shared<VideoDataInputProxy>();
  auto sink = std::make_shared<GateSink>();
  ASSERT_EQ(0, input->AddVideoSink(sink));
  std::vector<uint8_t> bytes;
  ExternalVideoFrame frame = PushedI420(&bytes, 9);
  uint8_t* owned = new uint8_t[bytes.size()];
  std::copy(bytes.begin(), bytes.end(), owned);
  frame.data = owned;
  frame.hand_over = true;
  ASSERT_EQ(0, input->DeliverFrame(frame, 0));
  ASSERT_TRUE(sink->frames.WaitForSize(1));
  EXPECT_EQ(owned, sink->first_data);  // the very buffer, not a copy
  // ASan's leak check sees whether the input freed it.
}

TEST(VideoDataInputProxyTest, PushedFramesReachThePublishSinksTracks) {
  auto input = std::make_shared<VideoDataInputProxy>();
  input->SetDeviceMonitor(std::make_shared<DeviceMonitor>("DataInput type Camera", nullptr));
  std::shared_ptr<SdkVideoSink> publish = PublishSink::Create(VideoSourceFactory::GetInstance(), false);
  LocalVideoSource* local = static_cast<PublishSink*>(publish.get())->local_source();
  RecordingProviderSink track;
  ASSERT_EQ(0, local->AddOrUpdateSink(&track, ProviderSinkWants()));
  auto witness = std::make_shared<GateSink>();  // sees the same frames, in order
  ASSERT_EQ(0, input->AddVideoSink(publish));
  ASSERT_EQ(0, input->AddVideoSink(witness));
  kiv_test::CapturingLogSink log;
  constexpr int kFrames = 30;
  std::vector<uint8_t> bytes;
  int taken = 0;
  for (int i = 0; i < kFrames; ++i) {
    // The queue keeps three: a refused push waits for the looper to catch up.
    while (input->DeliverFrame(PushedI420(&bytes, static_cast<uint8_t>(i), 640, 360), 0) == -2) {
      ASSERT_TRUE(witness->frames.WaitForSize(static_cast<size_t>(taken) + 1));
      ++taken;
    }
  }
  ASSERT_TRUE(witness->frames.WaitForSize(kFrames));
  // The sinks are handed each frame in no set order: the input's end waits
  // for the delivery still running.
  input.reset();
  EXPECT_EQ(static_cast<size_t>(kFrames), track.count());
  local->RemoveSink(&track);
  EXPECT_EQ(1, log.Count("First Frame Receive. device_name=DataInput type Camera"));
}

}  // namespace

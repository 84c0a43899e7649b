#include "ua/device_manager/video_source/video_data_input_proxy.h"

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
    entered.Set();
    gate.Wait(rtc::Event::kForever);
    frames.Add(std::to_string(frame.data[0]) + " " + std::to_string(frame.width));
  }
  std::shared_ptr<DeviceMonitor> GetDeviceMonitor() override { return nullptr; }

  rtc::Event entered{false, false};
  rtc::Event gate{true, true};  // open unless a test closes it
  kiv_test::RecordedLines frames;
};

ExternalVideoFrame PushedI420(std::vector<uint8_t>* bytes, uint8_t first, int width = 32,
                              int height = 16) {
  return kiv_test::PushedI420(bytes, width, height, first);
}

TEST(VideoDataInputProxyTest, TwoFramesWaitWhileOneIsDeliveredAndEachIsFreedAfterIt) {
  auto input = std::make_shared<VideoDataInputProxy>();
  auto sink = std::make_shared<GateSink>();
  ASSERT_EQ(0, input->AddVideoSink(sink));
  sink->gate.Reset();
  std::vector<uint8_t> bytes;
  ASSERT_EQ(0, input->DeliverFrame(PushedI420(&bytes, 1), 0));
  // "InputVideoFrame" has taken the first frame and waits in the sink.
  ASSERT_TRUE(sink->entered.Wait(10000));
  EXPECT_EQ(0u, input->queued());
  EXPECT_EQ(0, input->DeliverFrame(PushedI420(&bytes, 2), 0));
  EXPECT_EQ(0, input->DeliverFrame(PushedI420(&bytes, 3, 64, 8), 0));
  EXPECT_EQ(-2, input->DeliverFrame(PushedI420(&bytes, 4), 0));
  EXPECT_EQ(2u, input->queued());
  // The size of the last frame pushed, refused or not.
  EXPECT_EQ(32, input->GetWidth());
  ExternalVideoFrame empty;
  EXPECT_EQ(-1, input->DeliverFrame(empty, 0));
  sink->gate.Set();
  ASSERT_TRUE(sink->frames.WaitForSize(3));
  EXPECT_EQ(std::vector<std::string>({"1 32", "2 32", "3 64"}), sink->frames.All());
  EXPECT_EQ(0u, input->queued());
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
    // The queue keeps two: a refused push waits for the looper to catch up.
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

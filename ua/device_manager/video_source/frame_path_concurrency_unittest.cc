// Sinks come and go, entries are removed and the last references dropped,
// watermarks, the preview's flip and raw-frame observers change while
// "InputVideoFrame" delivers: nothing is used after it ends or raced on
// (ASan, TSan) and nothing deadlocks.
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "ua/device_manager/recording_video_sink.h"
#include "ua/device_manager/video_sink/publish_sink.h"
#include "ua/device_manager/video_source/video_source_manager.h"
#include "ua/provider/modules/video_source_factory.h"
#include "ua/video_process/video_process_container.h"
#include "test/support/scripted_video_watermark.h"

namespace {

TEST(FramePathConcurrencyTest, SinksEntriesAndReferencesGoWhileFramesFlow) {
  constexpr int kRounds = 40;
  for (int round = 0; round < kRounds; ++round) {
    KivSDKVideoSourceManager manager;
    std::shared_ptr<VideoDataInputProxy> input = manager.GetOrCreatDataInputProxy(0);
    ASSERT_TRUE(input);
    auto recorder = kiv_test::RecordingVideoSink::On(input.get());
    std::atomic<bool> pushing{true};
    // The producer holds only a weak reference, as the engine's slot does
    // not keep an input alive.
    std::weak_ptr<VideoDataInputProxy> weak = input;
    std::thread producer([&] {
      std::vector<uint8_t> bytes;
      const ExternalVideoFrame frame = kiv_test::PushedI420(&bytes, 64, 36);
      while (pushing.load()) {
        if (std::shared_ptr<VideoDataInputProxy> held = weak.lock())
          held->DeliverFrame(frame, 0);
        else
          std::this_thread::yield();
      }
    });
    ASSERT_FALSE(recorder->Take(1).empty());
    std::thread sinks([&] {
      for (int i = 0; i < 20; ++i) {
        std::shared_ptr<SdkVideoSink> sink =
            PublishSink::Create(VideoSourceFactory::GetInstance(), i % 2 == 1);
        input->AddVideoSink(sink);
        input->GetSinkCount();
        if (i % 3 == 0)
          input->RemoveVideoSink(sink);
        // Otherwise the sink's last reference is the source's.
      }
      input->SetTargetResolution(1280, 720);
      input->SetExternalInputSource(true, 2);
    });
    sinks.join();
    if (round % 2 == 0) input->RemoveAllVideoSink();
    manager.RemoveAndDeleteSource(0);
    input.reset();  // the last reference: the looper stops with the input
    pushing.store(false);
    producer.join();
    EXPECT_EQ(nullptr, manager.GetDataInputProxy(0));
  }
}

class RendererSink : public kiv_test::RecordingVideoSink {
 public:
  int GetSinkKind() override { return kRendererKind; }
};

class CountingObserver : public VideoDataObserver {
 public:
  void OnVideoData(const std::string&, int, const VideoFrameSample&) override { ++calls; }
  std::atomic<int> calls{0};
};

TEST(FramePathConcurrencyTest, EffectsAndObserversChangeWhileFramesFlow) {
  kiv_test::ScopedScriptedWatermarks watermarks;
  VideoProcessContainer* container = VideoProcessContainer::Instance();
  container->Create();
  {
    KivSDKVideoSourceManager manager;
    std::shared_ptr<VideoDataInputProxy> input = manager.GetOrCreatDataInputProxy(0);
    ASSERT_TRUE(input);
    input->SetStreamInfo(VideoStreamKey());
    auto publish = kiv_test::RecordingVideoSink::On(input.get());
    input->AddVideoSink(std::make_shared<RendererSink>());
    std::atomic<bool> pushing{true};
    std::thread producer([&] {
      std::vector<uint8_t> bytes;
      const ExternalVideoFrame i420 = kiv_test::PushedI420(&bytes, 64, 36);
      uint64_t handle = 42;
      ExternalVideoFrame handle_frame = i420;
      handle_frame.video_type = RawVideoType::kHandle;
      handle_frame.data = reinterpret_cast<uint8_t*>(&handle);
      handle_frame.length = sizeof(handle);
      for (int i = 0; pushing.load(); ++i) {
        if (input->DeliverFrame(i % 4 == 3 ? handle_frame : i420, 0) != 0) std::this_thread::yield();
      }
    });
    ASSERT_FALSE(publish->Take(1).empty());
    CountingObserver observer;
    EffectConfig watermark;
    watermark.url = "w.png";
    watermark.l_w = 8;
    watermark.l_h = 4;
    for (int i = 0; i < 200; ++i) {
      watermark.visible_in_preview = i % 3 == 0;
      watermark.l_x = static_cast<float>(i % 50);
      container->watermark_control()->AddWaterMark(VideoStreamKey(), watermark);
      container->watermark_control()->SetLocalFlip(i % 2 == 0);
      if (i % 2 == 0)
        container->observer_list()->Add(&observer);
      else
        container->observer_list()->Remove(&observer);
      if (i % 5 == 0) container->watermark_control()->ClearVideoWatermark(VideoStreamKey());
      if (i % 4 == 1) publish->Take(1);  // frames keep flowing, watermarked
    }
    container->observer_list()->Remove(&observer);
    pushing.store(false);
    producer.join();
    manager.RemoveAndDeleteSource(0);
    rtc::MutexLock lock(&watermarks.script->mutex);
    EXPECT_GT(watermarks.script->drawn, 0);
  }
  container->Destroy();
}

}  // namespace

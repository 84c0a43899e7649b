// Sinks come and go, entries are removed and the last references dropped
// while "InputVideoFrame" delivers: nothing is used after it ends (ASan,
// TSan) and nothing deadlocks.
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "ua/device_manager/recording_video_sink.h"
#include "ua/device_manager/video_sink/publish_sink.h"
#include "ua/device_manager/video_source/video_source_manager.h"
#include "ua/provider/modules/video_source_factory.h"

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

}  // namespace

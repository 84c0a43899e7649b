#include "ua/device_manager/video_process_controls.h"

#include <vector>

#include "gtest/gtest.h"
#include "ua/video_process/video_effect.h"
#include "ua/video_process/video_effect_manager.h"
#include "ua/video_process/video_process_container.h"

namespace {

class CountingDetector : public VideoDetectObserver {
 public:
  void OnFilterFrame(VideoFrameSample* sample) override { widths.push_back(sample->width); }
  std::vector<int32_t> widths;
};

ExternalFilterUpdate Attach(VideoDetectObserver* observer) {
  ExternalFilterUpdate update;
  update.detect_on = observer != nullptr;
  update.detect_observer = observer;
  return update;
}

TEST(ExternalFilterControlTest, TheDetectObserverBecomesTheCamerasOneFilter) {
  VideoProcessContainer* container = VideoProcessContainer::Instance();
  container->Create();
  ExternalFilterControl control;
  CountingDetector detector;
  // No camera effect yet: refused, the update still kept.
  EXPECT_EQ(-1, control.UpdateFilter(Attach(&detector)));
  EXPECT_EQ(&detector, control.current().detect_observer);
  EXPECT_EQ(0, control.UpdateFilter(Attach(nullptr)));  // nothing to detach

  std::shared_ptr<VideoEffect> camera = container->effect_manager()->GetOrCreatEffect(VideoStreamKey());
  EXPECT_EQ(0, control.UpdateFilter(Attach(&detector)));
  EXPECT_EQ(0, control.UpdateFilter(Attach(&detector)));
  EXPECT_EQ(std::vector<int32_t>{EffectConfig::kExternalFilter}, camera->ConfigKinds());

  std::vector<uint8_t> bytes(64 * 32 * 3 / 2, 0x80);
  RawVideoFrame frame;
  frame.type = RawVideoType::kI420;
  frame.width = 64;
  frame.height = 32;
  frame.planes[0] = bytes.data();
  frame.planes[1] = bytes.data() + 64 * 32;
  frame.planes[2] = frame.planes[1] + 32 * 16;
  frame.strides[0] = 64;
  frame.strides[1] = frame.strides[2] = 32;
  camera->ProcessFrame(frame, false, false);
  EXPECT_EQ(std::vector<int32_t>{64}, detector.widths);

  EXPECT_EQ(0, control.UpdateFilter(Attach(nullptr)));
  EXPECT_TRUE(camera->ConfigKinds().empty());
  camera->ProcessFrame(frame, false, false);
  EXPECT_EQ(1u, detector.widths.size());
  container->Destroy();
}

}  // namespace

#include "ua/video_process/video_process_container.h"

#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/api/video/encoded_data_holder.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scripted_video_watermark.h"

namespace {

TEST(VideoProcessContainerTest, CreateAndDestroyOnlyTouchAbsentOrPresentMembers) {
  VideoProcessContainer container;
  EXPECT_EQ(nullptr, container.GetEffectForStream(VideoStreamKey()));
  container.Create();
  const std::shared_ptr<VideoEffectManager> effects = container.effect_manager();
  const std::shared_ptr<WaterMarkControl> watermark = container.watermark_control();
  container.Create();
  EXPECT_EQ(effects, container.effect_manager());
  EXPECT_EQ(watermark, container.watermark_control());
  EXPECT_NE(nullptr, container.beauty_control());
  EXPECT_NE(nullptr, container.observer_list());
  container.Destroy();
  container.Destroy();
  EXPECT_EQ(nullptr, container.effect_manager());
  EXPECT_EQ(nullptr, container.beauty_control());
  EXPECT_EQ(nullptr, container.watermark_control());
  EXPECT_EQ(nullptr, container.observer_list());
  container.Create();
  EXPECT_NE(nullptr, container.GetEffectForStream(VideoStreamKey()));
}

TEST(VideoProcessContainerTest, AClearedWatermarkIsNotAppliedToANewEffect) {
  kiv_test::ScopedScriptedWatermarks watermarks;
  VideoProcessContainer container;
  container.Create();
  VideoStreamKey camera;
  EffectConfig config;
  config.url = "w.png";
  ASSERT_EQ(0, container.watermark_control()->AddWaterMark(camera, config));
  ASSERT_EQ(0, container.watermark_control()->ClearVideoWatermark(camera));
  EffectConfig applied;
  EXPECT_FALSE(container.GetEffectForStream(camera)->FindConfig(EffectConfig::kWatermark, &applied));
}

class RecordingObserver : public VideoDataObserver {
 public:
  struct Call {
    std::string call_id;
    int track;
    VideoFrameSample sample;
  };
  void OnVideoData(const std::string& call_id, int track, const VideoFrameSample& sample) override {
    calls.push_back(Call{call_id, track, sample});
    if (on_data) on_data();
  }
  std::vector<Call> calls;
  std::function<void()> on_data;
};

RawVideoFrame HandleFrame(const uint8_t* bytes, uint64_t length, int32_t type) {
  RawVideoFrame frame;
  frame.data = bytes;
  frame.data_length = length;
  frame.type = type;
  frame.width = 320;
  frame.height = 240;
  frame.rotation = 90;
  frame.timestamp_ms = 77;
  return frame;
}

TEST(VideoFrameObserverListTest, ObserversAreListedOnce) {
  VideoFrameObserverList list;
  RecordingObserver a;
  RecordingObserver stranger;
  EXPECT_FALSE(list.IsEnabled());
  EXPECT_EQ(-1, list.Add(nullptr));
  EXPECT_EQ(0, list.Remove(&stranger));
  EXPECT_FALSE(list.IsEnabled());
  EXPECT_EQ(0, list.Add(&a));
  EXPECT_EQ(0, list.Add(&a));
  EXPECT_TRUE(list.IsEnabled());
  EXPECT_EQ(0, list.Remove(&a));
  EXPECT_FALSE(list.IsEnabled());
  EXPECT_EQ(-1, list.Remove(nullptr));
}

TEST(VideoFrameObserverListTest, OnlyHandleFramesReachTheObservers) {
  VideoFrameObserverList list;
  RecordingObserver a;
  list.Add(&a);
  list.Add(&a);
  const uint64_t handle = 0x1122334455667788ull;
  uint8_t bytes[24] = {};
  memcpy(bytes, &handle, sizeof(handle));
  VideoStreamKey key;
  key.call_id = "call-1";
  key.track_label = "quorix_video_screen_share";
  list.Deliver(key, HandleFrame(bytes, sizeof(bytes), RawVideoType::kI420));
  EXPECT_TRUE(a.calls.empty());
  list.Deliver(key, HandleFrame(bytes, sizeof(bytes), RawVideoType::kHandle));
  ASSERT_EQ(1u, a.calls.size());
  const RecordingObserver::Call& call = a.calls[0];
  EXPECT_EQ("call-1", call.call_id);
  EXPECT_EQ(3, call.track);
  EXPECT_EQ(-1, call.sample.format);
  EXPECT_EQ(3, call.sample.buffer_kind);
  EXPECT_EQ(handle, call.sample.handle);
  EXPECT_EQ(sizeof(bytes), call.sample.handle_length);
  EXPECT_EQ(320, call.sample.width);
  EXPECT_EQ(90, call.sample.rotation);
  EXPECT_EQ(77, call.sample.timestamp);
  EXPECT_EQ(nullptr, call.sample.data);
  struct Label {
    const char* label;
    int track;
  } labels[] = {{"quorix_video_camera_large", 0}, {"quorix_video_camera_small", 1},
                {"quorix_video_camera_super", 2}, {"other", 0}};
  for (const Label& l : labels) EXPECT_EQ(l.track, VideoFrameObserverList::TrackIndex(l.label));
}

// A subscription's decoded frame reaches the observers as its packed planes
// (its strides dropped), and a pass-through frame as the bytes of the access
// unit its holder keeps; a frame with neither reaches none.
TEST(VideoFrameObserverListTest, ReceivedFramesReachTheObserversAsTheirBytes) {
  VideoFrameObserverList list;
  RecordingObserver a;
  list.Add(&a);
  std::vector<std::string> seen;
  a.on_data = [&] {
    const VideoFrameSample& sample = a.calls.back().sample;
    seen.emplace_back(reinterpret_cast<const char*>(sample.data), sample.data_length);
  };
  VideoStreamKey key;
  key.call_id = "call-2";
  key.track_label = "quorix_video_camera_large";
  // 3x2 luma with rows 4 apart, 2x1 chroma with rows 3 apart.
  const uint8_t y[8] = {1, 2, 3, 0, 4, 5, 6, 0};
  const uint8_t u[3] = {7, 8, 0}, v[3] = {9, 10, 0};
  RawVideoFrame decoded;
  decoded.type = RawVideoType::kI420;
  decoded.width = 3;
  decoded.height = 2;
  decoded.planes[0] = y;
  decoded.planes[1] = u;
  decoded.planes[2] = v;
  decoded.strides[0] = 4;
  decoded.strides[1] = decoded.strides[2] = 3;
  list.DeliverReceived(key, decoded);
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a", 10), seen[0]);
  EXPECT_EQ(VideoFrameSample::kFormatI420, a.calls[0].sample.format);
  EXPECT_EQ(0, a.calls[0].track);
  EXPECT_EQ(3, a.calls[0].sample.strides[0]);
  const uint8_t unit[5] = {0, 0, 0, 1, 0x65};
  webrtc::EncodedDataHolder* holder = webrtc::CopyIntoEncodedDataHolder(unit, sizeof(unit));
  list.DeliverReceived(key, HandleFrame(reinterpret_cast<const uint8_t*>(holder), sizeof(unit),
                                        RawVideoType::kHandleWithTuple));
  holder->Release();
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(unit), sizeof(unit)), seen[1]);
  RawVideoFrame empty;
  list.DeliverReceived(key, empty);
  EXPECT_EQ(2u, seen.size());
}

TEST(VideoFrameObserverListTest, AnObserverChangingTheListFromItsCallbackIsRefused) {
  VideoFrameObserverList list;
  RecordingObserver a;
  list.Add(&a);
  uint8_t bytes[8] = {};
  int result = 0;
  a.on_data = [&] { result = list.Remove(&a); };
#if RTC_DCHECK_IS_ON
  EXPECT_DEATH(list.Deliver(VideoStreamKey(), HandleFrame(bytes, 8, RawVideoType::kHandle)),
               "called from a raw video data observer");
#else
  kiv_test::CapturingLogSink log;
  list.Deliver(VideoStreamKey(), HandleFrame(bytes, 8, RawVideoType::kHandle));
  EXPECT_EQ(-1, result);
  EXPECT_TRUE(log.Contains("Remove refused: called from a raw video data observer"));
  EXPECT_TRUE(list.IsEnabled());
#endif
}

}  // namespace

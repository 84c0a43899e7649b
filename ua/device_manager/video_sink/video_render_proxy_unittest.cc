#include "ua/device_manager/video_sink/video_render_proxy.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/base/device_monitor.h"

namespace {

class RecordingEvents : public VideoDeviceEventSink {
 public:
  void OnCollectVideoDeviceEvent(const VideoDeviceEvent& event) override { events.push_back(event); }
  // {type, result, error, value} of each event, cleared.
  std::vector<std::vector<int32_t>> Take() {
    std::vector<std::vector<int32_t>> taken;
    for (const VideoDeviceEvent& e : events) taken.push_back({e.type, e.result, e.error, e.reserved1});
    events.clear();
    return taken;
  }
  std::vector<VideoDeviceEvent> events;
};

// A renderer answering as scripted and counting what it is asked.
class ScriptedRenderer : public VideoRenderInterface {
 public:
  explicit ScriptedRenderer(int32_t init_result) : init_result_(init_result) {}
  int32_t Init(const std::string&, const ViewSettings&) override { return init_result_; }
  int32_t Uninit() override { return 0; }
  int32_t Pause() override { return 0; }
  int32_t Resume() override { return 0; }
  int32_t OnChange(int32_t width, int32_t height) override {
    changes.push_back(std::to_string(width) + "x" + std::to_string(height));
    return 0;
  }
  int32_t SetRotation(int32_t degrees) override { return degrees == 45 ? -1 : 0; }
  void Flip(bool) override {}
  int32_t RenderFrame(const RawVideoFrame&) override {
    ++frames;
    return 0;
  }
  std::vector<std::string> changes;
  int frames = 0;

 private:
  const int32_t init_result_;
};

RawVideoFrame Frame() {
  RawVideoFrame frame;
  frame.width = 64;
  frame.height = 32;
  return frame;
}

using Events = std::vector<std::vector<int32_t>>;

TEST(VideoRenderProxyTest, StepsAndTheFirstFrameBecomeDeviceEvents) {
  RecordingEvents events;  // outlives the proxy, whose end reports too
  auto* renderer = new ScriptedRenderer(3);
  VideoRenderProxy proxy{std::unique_ptr<VideoRenderInterface>(renderer)};
  proxy.SetDeviceMonitor(std::make_shared<DeviceMonitor>("view", &events));
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(0, proxy.Init("remote-view", 77, ViewSettings()));
  EXPECT_EQ((Events{{4, 3, 0, 77}, {6, 0, 6, 0}}), events.Take());
  EXPECT_TRUE(log.Contains("VideoRenderProxy::Init,  video device event type = 4, result = 3, interval = "));
  proxy.OnFrame(Frame());
  proxy.OnFrame(Frame());
  EXPECT_EQ((Events{{5, 0, 0, 0}}), events.Take());  // once, for the first frame
  EXPECT_EQ(2, renderer->frames);

  proxy.Resume();  // no view size yet
  EXPECT_TRUE(renderer->changes.empty());
  EXPECT_EQ(0, proxy.OnChange(1280, 720));
  proxy.Resume();
  EXPECT_EQ((std::vector<std::string>{"1280x720", "1280x720"}), renderer->changes);
  proxy.Pause();
  proxy.Flip(true);
  proxy.Uninit();
  EXPECT_EQ((Events{{13, 0, 0, 0}, {13, 0, 0, 0}, {12, 0, 0, 0}, {14, 0, 0, 1}, {11, 0, 0, 0}}),
            events.Take());
  EXPECT_EQ(-1, proxy.SetRotation(45));
  EXPECT_TRUE(log.Contains("SetRotation error =45"));
}

TEST(VideoRenderProxyTest, WithoutAMonitorOrARendererOnlyTheBookkeepingRuns) {
  {
    RecordingEvents events;
    auto* renderer = new ScriptedRenderer(0);
    VideoRenderProxy proxy{std::unique_ptr<VideoRenderInterface>(renderer)};
    proxy.Init("v", 0, ViewSettings());
    proxy.SetDeviceMonitor(std::make_shared<DeviceMonitor>("late", &events));
    proxy.OnFrame(Frame());
    EXPECT_TRUE(events.Take().empty());  // Init armed no first-frame event
  }
  kiv_test::CapturingLogSink log;
  RecordingEvents events;
  VideoRenderProxy proxy;  // the service's: no renderer
  EXPECT_TRUE(log.Contains("creatRender=0"));
  auto monitor = std::make_shared<DeviceMonitor>("local", &events);
  proxy.SetDeviceMonitor(monitor);
  EXPECT_EQ(monitor, proxy.GetDeviceMonitor());
  proxy.Init("local", 0, ViewSettings());
  proxy.OnFrame(Frame());
  proxy.Pause();
  EXPECT_EQ((Events{{4, 0, 0, 0}, {5, 0, 0, 0}, {12, 0, 0, 0}}), events.Take());
  EXPECT_TRUE(log.Contains("OnFrame: first frame notify"));
}

TEST(VideoRenderProxyTest, AnActiveTrackReplacesTheOtherOnceItsFirstFrameCame) {
  auto* renderer = new ScriptedRenderer(0);
  VideoRenderProxy proxy{std::unique_ptr<VideoRenderInterface>(renderer)};
  kiv_test::CapturingLogSink log;
  StreamTrackTuple a{"c", "s", "a"};
  StreamTrackTuple b{"c", "s", "b"};
  proxy.OnFrameWithTuple(Frame(), &a, false);  // no label: every frame
  EXPECT_EQ(1, renderer->frames);
  proxy.SetActiveTrackLabel("b");
  EXPECT_EQ("b", proxy.GetActiveTrackLabel());
  proxy.OnFrameWithTuple(Frame(), &a, false);  // shown while "b" is awaited
  EXPECT_EQ(2, renderer->frames);
  proxy.OnFrameWithTuple(Frame(), &b, false);
  proxy.OnFrameWithTuple(Frame(), &b, false);
  EXPECT_EQ(4, renderer->frames);
  EXPECT_EQ(1, log.Count("first frame received, cur_track_label:b"));
  proxy.OnFrameWithTuple(Frame(), &a, false);
  EXPECT_EQ(4, renderer->frames);
  EXPECT_EQ(1, log.Count("drop frame, cur_track_label:b"));
  proxy.OnFrameWithTuple(Frame(), &a, true);  // past the filter
  proxy.OnFrameWithTuple(Frame(), nullptr, false);
  EXPECT_EQ(6, renderer->frames);
}

}  // namespace

#include "ua/device_manager/video_sink/video_render_proxy.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/base/device_monitor.h"
#include "ua/device_manager/rgba_frames_test_support.h"
#include "ua/provider/modules/provider_impl.h"
#include "ua/provider/modules/shared_data.h"
#include "ua/test/avsync_verifier/avsync_verifier.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/fake_clock.h"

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
  void SwitchBufferCallback(bool enable) override {
    calls.push_back(std::string("SwitchBufferCallback ") + (enable ? "1" : "0"));
  }
  int32_t AddTextureObserver(const std::string& call_id, int32_t type,
                             VideoTextureObserver* observer) override {
    calls.push_back("AddTextureObserver " + call_id + " " + std::to_string(type) +
                    (observer ? " observer" : " none"));
    return -1;
  }
  int32_t RemoveTextureObserver(int32_t type, const std::string& call_id) override {
    calls.push_back("RemoveTextureObserver " + std::to_string(type) + " " + call_id);
    return -1;
  }
  std::vector<std::string> changes;
  std::vector<std::string> calls;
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

// The buffer-callback and texture-observer slots and RenderFrame go to the
// renderer with their values and answer 0 whatever it answers (and without
// one), each with its line; RenderFrame draws without the view's
// bookkeeping (no device event).
TEST(VideoRenderProxyTest, TextureSlotsAndRenderFramePassToTheRenderer) {
  int observed = 0;
  auto* observer = reinterpret_cast<VideoTextureObserver*>(&observed);
  std::ostringstream address;
  address << static_cast<const void*>(observer);
  struct Case {
    const char* name;
    std::function<int32_t(VideoRenderProxy*)> call;
    const char* renderer_call;  // null: none recorded
    std::string line;           // empty: none
  } const kCases[] = {
      {"switch on", [](VideoRenderProxy* p) { p->SwitchBufferCallback(true); return 0; },
       "SwitchBufferCallback 1", "SwitchBufferCallback:1"},
      {"add", [&](VideoRenderProxy* p) { return p->AddTextureObserver("call-7", 2, observer); },
       "AddTextureObserver call-7 2 observer",
       "AddTextureObserver type:2,call_id:call-7,observer:" + address.str()},
      {"remove", [](VideoRenderProxy* p) { return p->RemoveTextureObserver(2, "call-7"); },
       "RemoveTextureObserver 2 call-7", "RemoveTextureObserver type:2,call_id:call-7"},
      {"render", [](VideoRenderProxy* p) { return p->RenderFrame(Frame()); }, nullptr, ""},
  };
  for (bool with_renderer : {true, false}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (with_renderer ? " with a renderer" : " without"));
      RecordingEvents events;
      auto* renderer = with_renderer ? new ScriptedRenderer(0) : nullptr;
      VideoRenderProxy proxy{std::unique_ptr<VideoRenderInterface>(renderer)};
      proxy.SetDeviceMonitor(std::make_shared<DeviceMonitor>("view", &events));
      kiv_test::CapturingLogSink log;
      EXPECT_EQ(0, c.call(&proxy));
      if (!c.line.empty()) {
        EXPECT_EQ(1, log.CountExact("PAAS_DM_SinkProxy: " + c.line));
      }
      EXPECT_TRUE(events.Take().empty());
      if (!renderer) continue;
      EXPECT_EQ(c.renderer_call ? std::vector<std::string>{c.renderer_call} : std::vector<std::string>(),
                renderer->calls);
      EXPECT_EQ(c.renderer_call ? 0 : 1, renderer->frames);
    }
  }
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

// Keeps the verifier's pairing lines of colour marks, and whether each came
// on the signalling thread.
class PairingLog : public kiv_test::CapturingLogSink {
 public:
  void OnLogMessage(const std::string& message) override {
    if (message.find("OnYuvColorPicked offset") == std::string::npos) return;
    pairs.push_back(TextOf(message));
    on_signaling.push_back(SharedData::Instance()->GetSignalingThread()->IsCurrent());
  }
  std::vector<std::string> pairs;
  std::vector<bool> on_signaling;
};

// A frame whose first rows carry the colour mark (y, u, v).
struct MarkFrame {
  MarkFrame(uint8_t y, uint8_t u, uint8_t v) : bytes(64 * 32 * 3 / 2) {
    std::fill(bytes.begin(), bytes.begin() + 64 * 32, y);
    std::fill(bytes.begin() + 64 * 32, bytes.begin() + 64 * 32 * 5 / 4, u);
    std::fill(bytes.begin() + 64 * 32 * 5 / 4, bytes.end(), v);
    frame.width = 64;
    frame.height = 32;
    frame.planes[0] = bytes.data();
    frame.planes[1] = bytes.data() + 64 * 32;
    frame.planes[2] = bytes.data() + 64 * 32 * 5 / 4;
    frame.strides[0] = 64;
    frame.strides[1] = frame.strides[2] = 32;
  }
  std::vector<uint8_t> bytes;
  RawVideoFrame frame;
};

// The lines of the view's getters and of the scroll slot, with their values,
// and the verifier's verbose line with each plane's sampled and quantised
// byte beside the code.
TEST(VideoRenderProxyTest, GettersAndTheScrollSlotLogTheirValues) {
  RecordingEvents events;
  VideoRenderProxy proxy;
  auto monitor = std::make_shared<DeviceMonitor>("remote", &events);
  monitor->SetRemoteCallID("peer");
  proxy.SetDeviceMonitor(monitor);
  proxy.SetActiveTrackLabel("cam");
  std::ostringstream address;
  address << monitor.get();
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(monitor, proxy.GetDeviceMonitor());
  EXPECT_EQ("cam", proxy.GetActiveTrackLabel());
  EXPECT_EQ(0, proxy.UpdateScrollView(1, 2, 3, 4));
  webrtc::KivGlobalConfig::enable_avsync_verifier_ = true;
  proxy.OnFrame(MarkFrame(190, 140, 20).frame);
  webrtc::KivGlobalConfig::enable_avsync_verifier_ = false;
  const std::string code = std::to_string((200 << 16) | (128 << 8));
  const std::string lines[] = {
      "GetDeviceMonitor:" + address.str(),
      "GetActiveTrackLabel:cam",
      "UpdateScrollViewx:1y:2w:3h:4",
      " yuv " + code + " y0 190 y 200 u0 140 u 128 v0 20 v 0",
  };
  for (const std::string& line : lines) EXPECT_EQ(1, log.Count(line)) << line;
  // The proxy's own reads of its monitor, once a frame, log nothing.
  EXPECT_EQ(1, log.Count("GetDeviceMonitor:"));
}

TEST(VideoRenderProxyTest, AnEndedMarkIsReportedOnTheSignalingThread) {
  // The mark (200, 128, 0) pairs with the 350 Hz tone; the verifier logs the
  // pair when the mark's report meets the tone's, which waits for it.
  AvsyncVerifier& verifier = AvsyncVerifier::Instance();
  const size_t pending_video = verifier.pending_video();
  PairingLog log;
  webrtc::KivGlobalConfig::enable_avsync_verifier_ = true;
  rtc::ScopedFakeClock clock;
  clock.SetTimeNanos(1000000000LL);
  {
    // No provider yet: no signalling thread, and nothing is posted.
    VideoRenderProxy proxy;
    auto monitor = std::make_shared<DeviceMonitor>("remote", nullptr);
    monitor->SetRemoteCallID("peer");
    proxy.SetDeviceMonitor(monitor);
    proxy.OnFrame(MarkFrame(50, 0, 0).frame);
    proxy.OnFrame(MarkFrame(100, 0, 0).frame);
  }
  ASSERT_EQ(0, InitMediaProvider(nullptr, nullptr, nullptr));
  SharedData::Instance()->GetSignalingThread()->Invoke<void>(
      RTC_FROM_HERE, [&verifier] { verifier.OnBaseFrequencyTracked(350, 1100); });
  {
    VideoRenderProxy proxy;
    auto monitor = std::make_shared<DeviceMonitor>("remote", nullptr);
    monitor->SetRemoteCallID("peer");
    proxy.SetDeviceMonitor(monitor);
    proxy.OnFrame(MarkFrame(200, 128, 0).frame);  // the first: nothing
    clock.AdvanceTimeMillis(40);
    proxy.OnFrame(MarkFrame(200, 128, 0).frame);  // the same mark: nothing
    proxy.OnFrame(RawVideoFrame());                // no planes: no mark
    clock.AdvanceTimeMillis(40);
    proxy.OnFrame(MarkFrame(50, 0, 128).frame);  // a new one: the last ends
    clock.AdvanceTimeMillis(40);
    proxy.OnFrame(MarkFrame(50, 0, 128).frame);
    // A local view (no remote call id) reports nothing.
    VideoRenderProxy local;
    local.SetDeviceMonitor(std::make_shared<DeviceMonitor>("local", nullptr));
    local.OnFrame(MarkFrame(50, 0, 0).frame);
    local.OnFrame(MarkFrame(100, 0, 0).frame);
  }
  SharedData::Instance()->GetSignalingThread()->Invoke<void>(RTC_FROM_HERE, [] {});
  EXPECT_EQ(0, UninitMediaProvider());
  webrtc::KivGlobalConfig::enable_avsync_verifier_ = false;
  // One report, the first mark's at its last frame (1040 ms); the marks of
  // the view without a provider, the local view and the unended one are all
  // in the verifier's table, so a report of any would wait unpaired.
  ASSERT_EQ(1u, log.pairs.size());
  EXPECT_EQ("OnYuvColorPicked offset 60 c " + std::to_string((200 << 16) | (128 << 8)) + " bf 350",
            log.pairs[0]);
  EXPECT_TRUE(log.on_signaling[0]);
  EXPECT_EQ(pending_video, verifier.pending_video());
  EXPECT_EQ(0u, verifier.pending_audio());
}

// The service's views draw nothing, yet an RGB observer gets every frame of
// its view turned upright and converted as ffmpeg converts it, until it is
// removed with its own call id.
TEST(VideoRenderProxyTest, AnRgbObserverSeesTheViewsFramesAsFfmpegConvertsThem) {
  constexpr int kWidth = 640;
  constexpr int kHeight = 360;
  const kiv_test::TestsrcFrame picture(kWidth, kHeight, 90);
  ASSERT_FALSE(picture.bytes.empty());
  VideoRenderProxy proxy{nullptr};
  EXPECT_EQ(0, proxy.Init("Render( CameraLargre )", 0, ViewSettings()));
  kiv_test::RecordingRgbaObserver first, second;
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, proxy.AddRGBObserver("bob", nullptr));
  EXPECT_EQ(VideoRenderDataObserverProxy::kInvalidCallId, proxy.RemoveRGBObserver("bob"))
      << "none attached";
  proxy.OnFrame(picture.frame);  // before any observer: nobody converts it

  ASSERT_EQ(0, proxy.AddRGBObserver("bob", &first));
  EXPECT_TRUE(log.Contains("AddRGBObserver call_id:bob,observer:"));
  proxy.OnFrame(picture.frame);
  ASSERT_TRUE(first.frames.WaitForSize(1));
  const kiv_test::DeliveredRgba got = first.frames.All()[0];
  EXPECT_EQ("bob", got.call_id);
  EXPECT_EQ((std::vector<int32_t>{5, kHeight, kWidth, kHeight, 0, 0}), got.args);
  const std::string theirs = picture.FfmpegRgba("transpose=clock");
  ASSERT_EQ(theirs.size(), got.pixels.size());
  const int difference = kiv_test::LargestChannelDifference(theirs, got.pixels);
  EXPECT_LE(difference, kiv_test::kLargestRgbaRoundingDifference);
  RecordProperty("largest_rgba_channel_difference", difference);

  // A second observer replaces the first; a removal under another call id
  // leaves it attached.
  ASSERT_EQ(0, proxy.AddRGBObserver("carol", &second));
  EXPECT_EQ(VideoRenderDataObserverProxy::kInvalidCallId, proxy.RemoveRGBObserver("bob"));
  proxy.OnFrame(picture.frame);
  ASSERT_TRUE(second.frames.WaitForSize(1));
  EXPECT_EQ("carol", second.frames.All()[0].call_id);
  EXPECT_EQ(0, proxy.RemoveRGBObserver("carol"));
  EXPECT_TRUE(log.Contains("RemoveRGBObserver call_id:carol"));
  // The converter is gone with the observer: nothing can reach it later.
  proxy.OnFrame(picture.frame);
  EXPECT_EQ(1u, first.frames.Size());
  EXPECT_EQ(1u, second.frames.Size());
}

}  // namespace

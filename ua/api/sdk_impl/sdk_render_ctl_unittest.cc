/*
 * Runs SdkRenderCtl against real stream and sink manager objects whose device manager and
 * renderers are test doubles. Renderers write down the calls they receive, so a test adds a
 * window, pushes frames or updates, and then compares the recorded lines, the sinks on the stream
 * and the notices at the listener. The fixture holds one publish stream and adds subscriptions on
 * request. The last tests add camera frames, several threads, and the end of the ctl while frames
 * still arrive.
 */
#include "ua/api/sdk_impl/sdk_render_ctl.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/sdk_camera_ctl.h"
#include "ua/api/sdk_impl/sdk_test_peers.h"
#include "ua/api/sdk_impl/sdk_window_test_support.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
#include "ua/api/sdk_impl/recording_video_render.h"
#include "webrtc/api/kiv_global_config.h"

namespace {

using sdk_test::View;
using sdk_test::WindowFrame;
using kiv_test::RecordedLines;
using kiv_test::RecordingRenderFactory;
using kiv_test::RecordingSinks;
using kiv_test::WindowDevices;

// The types of the device events, in order.
class RecordingEvents : public VideoDeviceEventSink {
 public:
  void OnCollectVideoDeviceEvent(const VideoDeviceEvent& event) override { types.Add(event.type); }
  kiv_test::Recorded<int32_t> types;
};

// Owns everything the ctl borrows. Tests change its state through streams_ and destroyed_, and
// read the results from devices_, events_ and listener_.
class SdkRenderCtlTest : public ::testing::Test {
 protected:
  SdkRenderCtlTest() {
    // The ctl member exists already when this body runs. That is early enough, because its
    // operations look up the device manager each time they need it.
    DeviceManager::SetInstanceForTesting(&devices_);
    streams_.AddPublishStream(std::make_shared<SdkPublishStream>(nullptr, &devices_));
  }
  ~SdkRenderCtlTest() override {
    // The camera and the ctl borrow streams_, so they end first. The streams are then emptied
    // while devices_ is still the current device manager, and only after that is it withdrawn.
    camera_.reset();
    ctl_.reset();
    streams_.AddPublishStream(nullptr);
    streams_.RemoveSubscribeStream();
    DeviceManager::SetInstanceForTesting(nullptr);
    // The mute setting belongs to the process and would otherwise carry over into the next test.
    webrtc::KivGlobalConfig::MuteAllRemoteVideo(false);
  }

  // A subscription of `call_id` to the large camera and the screen, with
  // `local_call_id` once the subscribe result came.
  std::shared_ptr<SdkSubscribeStream> Subscribe(const std::string& call_id,
                                                const std::string& local_call_id) {
    auto stream = std::make_shared<SdkSubscribeStream>(nullptr, call_id, &devices_);
    SdkSubscribeConfig request;
    // Only the large camera and the screen get labels, so the small and the super camera have an
    // empty track label throughout these tests.
    request.stream_label = call_id + "-stream";
    request.camera_large_label = "large";
    request.screen_share_label = "screen";
    SubscribeConfig record;
    EXPECT_EQ(0, stream->ConvertSubscribeConfig(request, &record));
    // An empty id stands for a subscription whose result has not come yet.
    stream->SetLocalCallID(local_call_id);
    streams_.AddOrUpdateSubscribeStream(call_id, stream);
    return stream;
  }
  static bool HasSink(SdkMediaStream* stream, uint32_t type, const char* name) {
    std::shared_ptr<SdkVideoSink> sink;
    // A result of 0 means the sink was found under exactly this type and name.
    return stream->FindVideoSink(type, name, &sink) == 0;
  }
  std::shared_ptr<VideoRenderProxy> Render(int64_t render_id) {
    return devices_.sinks.FindRenderProxyByRenderId(render_id);
  }
  SdkPublishStream* publish() { return streams_.GetPublishStream().get(); }

  WindowDevices devices_;
  SdkStreamManager streams_;
  sdk_test::RecordingListener listener_;
  RecordingEvents events_;
  // Atomic, as the predicate handed to the ctl may be read on another thread than the one setting
  // it.
  std::atomic<bool> destroyed_{false};
  // Declared after the streams, the listener and the recorded events, whose addresses it takes, so
  // it is also destroyed before them.
  std::unique_ptr<SdkRenderCtl> ctl_ = std::make_unique<SdkRenderCtl>(
      &streams_, nullptr, [this] { return destroyed_.load(); }, &events_, &listener_);
  std::unique_ptr<SdkCameraCtl> camera_;
};

TEST_F(SdkRenderCtlTest, LocalWindowsShowTheirStreamAndTellTheCallersTypeOnTheFirstFrame) {
  struct Case {
    uint32_t type;
    const char* render_name;
    uint32_t sink_type;
    const char* suffix;
  };
  // Types 0 and 1 both attach as the preview, sink type 4, yet their suffix and notice keep the
  // caller's type. Types 2 and 3 attach as themselves.
  const Case cases[] = {{0, "Render( LocalPreview )", 4, "L"},
                        {1, "Render( LocalPreview )", 4, "M"},
                        {2, "Render( ScreenShare )", 2, "S"},
                        {3, "Render( CameraSuper )", 3, "Super"}};
  int64_t render_id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    kiv_test::CapturingLogSink log;
    ASSERT_EQ(0, ctl_->AddLocalDisplayWindow(c.type, View(render_id)));
    EXPECT_TRUE(log.Contains("ALDW type:" + std::to_string(c.type)));
    EXPECT_TRUE(HasSink(publish(), c.sink_type, c.render_name));
    std::shared_ptr<VideoRenderProxy> render = Render(render_id);
    ASSERT_TRUE(render);
    EXPECT_TRUE(render->IsLocalView());
    EXPECT_TRUE(devices_.factory.made().back()->Has("Init " + std::string(c.render_name) + " " +
                                                    std::to_string(render_id)));
    render->OnFrame(WindowFrame());
    // A second frame shows that the notice is given once per window and not per frame.
    render->OnFrame(WindowFrame());
    EXPECT_EQ(1, log.Count(std::string("onFirstFrame::Notify render ready /") + c.suffix));
    // Two spaces, because the call id between them is empty for a local window.
    EXPECT_EQ(1, listener_.Count("OnStreamReady  " + std::to_string(c.type)));
    const std::vector<int32_t> kInitFlipFirstFrame = {VideoRenderProxy::kInitEvent,
                                                      VideoRenderProxy::kFlipEvent,
                                                      VideoRenderProxy::kFirstFrameEvent};
    // The whole sequence is compared, so an extra or reordered device event fails as well.
    EXPECT_EQ(kInitFlipFirstFrame, events_.types.All());

    EXPECT_EQ(0, ctl_->RemoveLocalDisplayWindow(c.type));
    EXPECT_TRUE(log.Contains("RLDW End type:" + std::to_string(c.type) + ",ret:0"));
    EXPECT_FALSE(HasSink(publish(), c.sink_type, c.render_name));
    EXPECT_FALSE(Render(render_id));
    // The test's own reference is the last one. Only when it goes can the renderer end and record
    // "Uninit".
    render.reset();
    EXPECT_TRUE(devices_.factory.made().back()->Has("Uninit")) << "the renderer ended";
    EXPECT_EQ(VideoRenderProxy::kUninitEvent, events_.types.All().back());
    // Each round expects exactly its own three events at the start.
    events_.types.Clear();
    ++render_id;
  }
}

TEST_F(SdkRenderCtlTest, ASecondLocalCameraWindowKeepsTheFirstRendererAndView) {
  ASSERT_EQ(0, ctl_->AddLocalDisplayWindow(0, View(1)));
  ASSERT_EQ(0, ctl_->AddLocalDisplayWindow(0, View(2)));
  ASSERT_EQ(1u, devices_.factory.made().size());
  const std::vector<std::string> lines = devices_.factory.made()[0]->Lines();
  // One "Init" but two "Flip" lines: the second add reuses the renderer and still applies its
  // flip.
  EXPECT_EQ((std::vector<std::string>{"Init Render( LocalPreview ) 1", "Flip 0", "Flip 0"}), lines);
  EXPECT_TRUE(Render(1));
  EXPECT_FALSE(Render(2)) << "the entry keeps the first window's id";
}

TEST_F(SdkRenderCtlTest, ARenderIdInUseIsRefusedAndChangesNothing) {
  Subscribe("bob", "sub-1");
  ASSERT_EQ(0, ctl_->AddLocalDisplayWindow(2, View(7)));
  ASSERT_EQ(0, ctl_->AddRemoteDisplayWindow("bob", 0, View(8)));
  // Taken after the two good adds, so that the refused ones can be shown to leave no entry.
  const size_t entries = devices_.sinks.entry_count();
  kiv_test::CapturingLogSink log;
  // Checked in both directions: a local window asks for the remote window's id 8, then a remote
  // one for the local window's id 7.
  EXPECT_EQ(SDK_RESULT_DUPLICATE_RENDER_ID, ctl_->AddLocalDisplayWindow(0, View(8)));
  EXPECT_TRUE(log.Contains("ALDW ViewDuplicate:"));
  EXPECT_EQ(SDK_RESULT_DUPLICATE_RENDER_ID, ctl_->AddRemoteDisplayWindow("bob", 2, View(7)));
  EXPECT_TRUE(log.Contains("ARDW ViewDuplicat type:2,call_id:bob"));
  EXPECT_EQ(entries, devices_.sinks.entry_count());
  // The refusal came before the attach, so the publish stream has no preview sink.
  EXPECT_FALSE(HasSink(publish(), 4, "Render( LocalPreview )"));
  EXPECT_EQ(2u, devices_.factory.made().size());

  // A render-data observer's entry carries render id 0.
  EXPECT_EQ(0, ctl_->AddLocalDisplayWindow(0, View(0)));
  std::shared_ptr<VideoRenderDataObserverProxy> observer =
      devices_.sinks.CreateRenderDataObserverEntry();
  ASSERT_TRUE(observer);
  // Id 0 is treated like any other id: once an entry holds it, a remote window asking for it is
  // refused.
  EXPECT_EQ(SDK_RESULT_DUPLICATE_RENDER_ID, ctl_->AddRemoteDisplayWindow("bob", 2, View(0)));
}

TEST_F(SdkRenderCtlTest, RemoteWindowsAttachToTheirTracksAndLeaveAllOfThem) {
  std::shared_ptr<SdkSubscribeStream> bob = Subscribe("bob", "sub-1");
  // Indexed by type; the gap at 2 is the screen, which is not among the camera keys.
  const char* const kCameraNames[] = {"Render( CameraLargre )", "Render( CameraSmall )", "",
                                      "Render( CameraSuper )"};
  for (uint32_t type : {0u, 1u, 3u}) {
    SCOPED_TRACE(type);
    kiv_test::CapturingLogSink log;
    ASSERT_EQ(0, ctl_->AddRemoteDisplayWindow("bob", type, View(20 + type)));
    EXPECT_TRUE(log.Contains("ARDW End type:" + std::to_string(type) + ",call_id:bob"));
    // Whatever camera type was asked for, the sink has to appear under all three camera keys.
    for (uint32_t camera : {0u, 1u, 3u}) EXPECT_TRUE(HasSink(bob.get(), camera, kCameraNames[camera]));
    // The config the sink manager was last asked with, which shows what the ctl filled in from the
    // subscription.
    const DisplayWindowConfig made = devices_.sinks.last_asked();
    EXPECT_EQ("sub-1", made.local_call_id);
    EXPECT_EQ("bob-stream", made.stream_label);
    // Only the large camera was subscribed. Types 1 and 3 get an empty label, and the add still
    // succeeds.
    EXPECT_EQ(type == 0 ? "large" : "", made.track_label);
    EXPECT_EQ(0, made.is_screen);
    ASSERT_EQ(0, ctl_->RemoveRemoteDisplayWindow("bob", type));
    for (uint32_t camera : {0u, 1u, 3u}) EXPECT_FALSE(HasSink(bob.get(), camera, kCameraNames[camera]));
    EXPECT_FALSE(Render(20 + type));
  }
  // The screen, and a type without track of its own, under the screen's name.
  for (uint32_t type : {2u, 4u}) {
    SCOPED_TRACE(type);
    ASSERT_EQ(0, ctl_->AddRemoteDisplayWindow("bob", type, View(30 + type)));
    EXPECT_TRUE(HasSink(bob.get(), type, "Render( ScreenShare )"));
    // Type 4 shares the screen's sink name but is not marked as a screen window.
    EXPECT_EQ(type == 2 ? 1 : 0, devices_.sinks.last_asked().is_screen);
    ASSERT_EQ(0, ctl_->RemoveRemoteDisplayWindow("bob", type));
    EXPECT_FALSE(HasSink(bob.get(), type, "Render( ScreenShare )")) << "removed as attached";
    EXPECT_FALSE(Render(30 + type));
  }
}

TEST_F(SdkRenderCtlTest, ARemoteWindowOfTheSameTypeReplacesTheOld) {
  std::shared_ptr<SdkSubscribeStream> bob = Subscribe("bob", "sub-1");
  ASSERT_EQ(0, ctl_->AddRemoteDisplayWindow("bob", 0, View(10)));
  // Keeps the first renderer's record, so that its end can be seen after the replacement.
  std::shared_ptr<RecordedLines> first = devices_.factory.made().back();
  kiv_test::CapturingLogSink log;
  ASSERT_EQ(0, ctl_->AddRemoteDisplayWindow("bob", 0, View(11)));
  EXPECT_TRUE(log.Contains("ARDW SinkDuplicate type:0,call_id:bob"));
  EXPECT_FALSE(Render(10));
  EXPECT_TRUE(first->Has("Uninit"));
  std::shared_ptr<SdkVideoSink> sink;
  ASSERT_EQ(0, bob->FindVideoSink(0, "Render( CameraLargre )", &sink));
  // The camera key now leads to the new renderer, so the old one receives no more frames from this
  // stream.
  EXPECT_EQ(Render(11), sink);

  // A refusal for want of the local call id leaves the window in place.
  bob->SetLocalCallID("");
  EXPECT_EQ(SDK_RESULT_NO_SUBSCRIBE_CALL_ID, ctl_->AddRemoteDisplayWindow("bob", 0, View(12)));
  EXPECT_TRUE(log.Contains("ARDW GetLocalCallID Fail"));
  // Window 11 would already be gone if the ctl removed the old window before checking the call id.
  EXPECT_TRUE(Render(11));
  EXPECT_TRUE(HasSink(bob.get(), 0, "Render( CameraLargre )"));
}

TEST_F(SdkRenderCtlTest, RefusalsAndRemovalsWithoutStreams) {
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(SDK_RESULT_NO_SUBSCRIBE_STREAM, ctl_->AddRemoteDisplayWindow("carol", 0, View(1)));
  EXPECT_TRUE(log.Contains("ARDW FindMediaStream fails, call_id:carol"));
  EXPECT_EQ(SDK_RESULT_INVALID_PARAMETER, ctl_->RemoveRemoteDisplayWindow(nullptr, 0));
  // A window whose subscription is gone still goes.
  Subscribe("carol", "sub-2");
  ASSERT_EQ(0, ctl_->AddRemoteDisplayWindow("carol", 2, View(2)));
  // Ends the subscription but not the window, whose entry is still in the sink manager.
  streams_.RemoveSubscribeStream();
  EXPECT_EQ(0, ctl_->RemoveRemoteDisplayWindow("carol", 2));
  EXPECT_FALSE(Render(2));

  streams_.AddPublishStream(nullptr);
  EXPECT_EQ(SDK_RESULT_NO_PUBLISH_STREAM, ctl_->AddLocalDisplayWindow(0, View(3)));
  EXPECT_TRUE(log.Contains("ALDW Find PubStream fail."));
  EXPECT_EQ(SDK_RESULT_NO_PUBLISH_STREAM, ctl_->RemoveLocalDisplayWindow(0));
  EXPECT_TRUE(log.Contains("RLDW FindMediaStream fails"));

  // The predicate is asked on each operation, so setting the flag affects the existing ctl at
  // once.
  destroyed_ = true;
  const int kWrongState = SDK_RESULT_WRONG_STATE_ERROR;
  EXPECT_EQ(kWrongState, ctl_->AddLocalDisplayWindow(0, View(4)));
  EXPECT_EQ(kWrongState, ctl_->RemoveLocalDisplayWindow(0));
  // "carol" has no subscription any more, yet the state error is the answer: the destroyed check
  // comes before the stream lookup.
  EXPECT_EQ(kWrongState, ctl_->AddRemoteDisplayWindow("carol", 0, View(4)));
  EXPECT_EQ(kWrongState, ctl_->RemoveRemoteDisplayWindow("carol", 0));
  EXPECT_EQ(kWrongState, ctl_->UpdateDisplayWindow(View(4)));
  EXPECT_EQ(kWrongState, ctl_->PauseRender());
  EXPECT_EQ(kWrongState, ctl_->ResumeRender());
}

TEST_F(SdkRenderCtlTest, ALocalWindowWantsA4To3PictureOnlyWhenAsked) {
  struct Case {
    int32_t video_scale;
    SinkWants wants;
  };
  // The values are width, height, mode and frame type. A scale of 2 gives the same result as 0, so
  // only 1 asks for the 4:3 picture; the frame type is 1 in every row because the add does not set
  // it.
  const Case cases[] = {{1, {720, 960, 4, 1}}, {0, {0, 0, 0, 1}}, {2, {0, 0, 0, 1}}};
  int64_t render_id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.video_scale);
    kiv_test::CapturingLogSink log;
    VideoViewConfig view = View(render_id);
    view.video_scale = c.video_scale;
    ASSERT_EQ(0, ctl_->AddLocalDisplayWindow(2, view));
    const SinkWants wants = Render(render_id)->GetWants();
    EXPECT_EQ(c.wants.width, wants.width);
    EXPECT_EQ(c.wants.height, wants.height);
    EXPECT_EQ(c.wants.mode, wants.mode);
    EXPECT_EQ(c.wants.frame_type, wants.frame_type);
    EXPECT_EQ(c.video_scale == 1, log.Contains("ALDW Set video_scale 4:3"));
    // Removing the window makes the next round start with a new renderer.
    ASSERT_EQ(0, ctl_->RemoveLocalDisplayWindow(2));
    ++render_id;
  }
}

TEST_F(SdkRenderCtlTest, UpdatesApplyWhatTheRequestAndTheViewKindAllow) {
  struct Case {
    const char* name;
    int32_t view_kind, width, height, rotation, mode;
    // What the recording renderer returns from SetRotation; -7 plays the failure.
    int32_t rotation_answer;
    int result;
    std::vector<std::string> lines;
  };
  // The first row has width 0 and height 240, which shows that a single zero is enough to skip the
  // size. The last row stops after the rotation, with neither mode nor flip recorded.
  const Case cases[] = {
      {"flip only", 0, 0, 240, -1, 99, 0, 0, {"Flip 1"}},
      {"view kind 1 skips size and rotation", 1, 320, 240, 90, 99, 0, 0, {"Flip 1"}},
      {"everything", 0, 320, 240, 90, 3, 0, 0,
       {"OnChange 320x240", "SetRotation 90", "SetResolutionMode 3", "Flip 1"}},
      {"a failed rotation ends it", 0, 320, 240, 90, 3, -7, -7,
       {"OnChange 320x240", "SetRotation 90"}},
  };
  std::shared_ptr<SdkSubscribeStream> bob = Subscribe("bob", "sub-1");
  int64_t render_id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The answers are fixed when the factory is made, so every row builds its own factory and sink
    // manager.
    RecordingRenderFactory factory({0, c.rotation_answer, 0});
    RecordingSinks sinks(&factory);
    // A device manager that does nothing but hand out this row's sink manager.
    struct Devices : DeviceManager {
      KivSDKVideoSinkManager* sinks;
      KivSDKVideoSinkManager* GetSinkManager() override { return sinks; }
    } devices;
    devices.sinks = &sinks;
    // The ctl stays the same; its next operation finds the row's sink manager through the new
    // instance.
    DeviceManager::SetInstanceForTesting(&devices);
    ASSERT_EQ(0, ctl_->AddRemoteDisplayWindow("bob", 2, View(render_id)));
    std::shared_ptr<RecordedLines> lines = factory.made().back();
    // Drops the lines from adding the window, so that only those of the update are compared.
    lines->Clear();
    VideoViewConfig update = View(render_id);
    update.view_kind = c.view_kind;
    update.width = c.width;
    update.height = c.height;
    update.rotation = c.rotation;
    update.mode = c.mode;
    update.flip = 1;
    EXPECT_EQ(c.result, ctl_->UpdateDisplayWindow(update));
    EXPECT_EQ(c.lines, lines->Lines());
    // Done while the row's device manager is still current. Afterwards its sink manager could no
    // longer be reached through the ctl, and it ends with this round.
    ASSERT_EQ(0, ctl_->RemoveRemoteDisplayWindow("bob", 2));
    DeviceManager::SetInstanceForTesting(&devices_);
    ++render_id;
  }
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(SDK_RESULT_NO_RENDERER, ctl_->UpdateDisplayWindow(View(99)));
  EXPECT_TRUE(log.Contains("UDW NO View:"));
}

TEST_F(SdkRenderCtlTest, ScrollViewsReachTheirRenderer) {
  Subscribe("bob", "sub-1");
  ScrollViewRequest scroll;
  scroll.render_id = 5;
  scroll.values[0] = 1;
  scroll.values[1] = 2;
  scroll.values[2] = 3;
  scroll.values[3] = 4;
  // The answer is 0 with and without a window, so the recorded line below is what proves that the
  // request arrived.
  EXPECT_EQ(0, ctl_->UpdateDisplayScrollView(scroll)) << "no such window";
  ASSERT_EQ(0, ctl_->AddRemoteDisplayWindow("bob", 2, View(5)));
  EXPECT_EQ(0, ctl_->UpdateDisplayScrollView(scroll));
  EXPECT_TRUE(devices_.factory.made().back()->Has("UpdateScrollView 1,2,3,4"));
}

TEST_F(SdkRenderCtlTest, OneLiveWindowAtATime) {
  kiv_test::CapturingLogSink log;
  // Nothing was added yet, so the removal is refused and changes nothing.
  EXPECT_EQ(-1, ctl_->RemoveLiveDisplayWindow());
  EXPECT_TRUE(log.Contains("live display windows has been removed"));
  EXPECT_EQ(SDK_RESULT_NO_RENDERER, ctl_->UpdateDisplayWindow("live-1", View(1)));
  ASSERT_EQ(0, ctl_->AddLiveDisplayWindow("live-1", "stream", "track", View(1)));
  // Refused although the render id differs: one live window is the limit, whatever its ids.
  EXPECT_EQ(-1, ctl_->AddLiveDisplayWindow("live-1", "stream", "track", View(2)));
  EXPECT_TRUE(log.Contains("live display windows has been added"));
  VideoViewConfig update = View(1);
  update.flip = 1;
  // Found by call id here, where the other form of the update searches by render id.
  EXPECT_EQ(0, ctl_->UpdateDisplayWindow("live-1", update));
  EXPECT_TRUE(devices_.factory.made().back()->Has("Flip 1"));
  EXPECT_EQ(0, ctl_->RemoveLiveDisplayWindow());
  EXPECT_FALSE(Render(1));
  EXPECT_EQ(SDK_RESULT_NO_RENDERER, ctl_->UpdateDisplayWindow("live-1", update));
  // The removal reset the flag, so the same call id can be added again.
  EXPECT_EQ(0, ctl_->AddLiveDisplayWindow("live-1", "stream", "track", View(2)));
}

TEST_F(SdkRenderCtlTest, WindowsAddedWhilePausedCarryTheFlagAndResumeWithTheOthers) {
  Subscribe("bob", "sub-1");
  ASSERT_EQ(0, ctl_->AddRemoteDisplayWindow("bob", 0, View(1)));
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(0, ctl_->PauseRender());
  EXPECT_TRUE(log.Contains("PauseRender"));
  VideoViewConfig view = View(2);
  // Says "not paused" on purpose; the ctl must replace it with its own flag.
  view.paused = 0;
  ASSERT_EQ(0, ctl_->AddRemoteDisplayWindow("bob", 2, view));
  EXPECT_EQ(1, devices_.sinks.last_asked().paused);
  EXPECT_EQ(0, ctl_->ResumeRender());
  // Includes the window made during the pause, which must resume although it was not there when
  // PauseRender was called.
  for (const std::shared_ptr<RecordedLines>& lines : devices_.factory.made()) {
    EXPECT_TRUE(lines->Has("Resume"));
  }
  EXPECT_TRUE(devices_.factory.made()[0]->Has("Pause"));
  ASSERT_EQ(0, ctl_->AddRemoteDisplayWindow("bob", 3, View(3)));
  // After the resume, new windows are no longer marked as paused.
  EXPECT_EQ(0, devices_.sinks.last_asked().paused);
}

TEST_F(SdkRenderCtlTest, UnderPreProcessALocalWindowStaysWithoutItsView) {
  // Has to be set before the add, which hands the view to the renderer in this mode, as well as
  // before the removal.
  ctl_->SetPreProcess(true);
  ASSERT_EQ(0, ctl_->AddLocalDisplayWindow(0, View(1)));
  std::shared_ptr<VideoRenderProxy> render = Render(1);
  ASSERT_TRUE(render);
  std::shared_ptr<RecordedLines> lines = devices_.factory.made().back();
  EXPECT_TRUE(lines->Has("SetDisplay view"));
  EXPECT_EQ(0, ctl_->RemoveLocalDisplayWindow(0));
  EXPECT_TRUE(lines->Has("SetDisplay null"));
  // The renderer was not ended, only its display was set to null.
  EXPECT_FALSE(lines->Has("Uninit"));
  EXPECT_TRUE(HasSink(publish(), 4, "Render( LocalPreview )")) << "still on the preview";

  // The kept window still counts id 1 as in use, so the application has to come back with another
  // id.
  EXPECT_EQ(SDK_RESULT_DUPLICATE_RENDER_ID, ctl_->AddLocalDisplayWindow(0, View(1)));
  lines->Clear();
  VideoViewConfig view = View(2);
  view.width = 640;
  view.height = 360;
  // The new view goes to the renderer that was kept: still one made in total, now with size
  // 640x360 and id 2.
  ASSERT_EQ(0, ctl_->AddLocalDisplayWindow(0, view));
  EXPECT_EQ(1u, devices_.factory.made().size());
  EXPECT_TRUE(lines->Has("OnChange 640x360"));
  EXPECT_TRUE(lines->Has("SetDisplay view"));
  EXPECT_EQ(2, render->render_id());

  // Takes the kept window away by hand, first from the stream and then from the manager, so that
  // the next removal finds no renderer.
  streams_.GetPublishStream()->RemoveVideoSink(4, "Render( LocalPreview )");
  // The local flag and the render name are all that the key needs.
  devices_.sinks.RemoveRenderProxy([] {
    RenderEntry key;
    key.config.is_local_view = 1;
    key.config.render_name = "Render( LocalPreview )";
    return key;
  }());
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(SDK_RESULT_NO_RENDERER, ctl_->RemoveLocalDisplayWindow(0));
  EXPECT_TRUE(log.Contains("RLDW GetVideoRender fail."));
}

TEST_F(SdkRenderCtlTest, MutingAllRemoteVideoIsStored) {
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(0, ctl_->MuteAllRemoteVideo(true));
  EXPECT_TRUE(log.Contains("MuteAllRemoteVideo---flag=true"));
  // Read back from the process-wide setting, the place where the ctl stores it.
  EXPECT_TRUE(webrtc::KivGlobalConfig::IsAllRemoteVideoMuted());
}

// The virtual camera opened by the camera operations shows in a local
// window, whose first frame reaches the listener.
TEST_F(SdkRenderCtlTest, TheVirtualCamerasFramesReachTheLocalWindow) {
  camera_ = std::make_unique<SdkCameraCtl>(&streams_, [] { return false; }, nullptr);
  DeviceManager::SetCameraEnumeratorForTesting(kiv_test::VirtualCameraDevices);
  camera_->EnumerateCaptureDevices();
  ASSERT_EQ(0, camera_->OpenCamera(CameraCaptureSettings()));
  kiv_test::CapturingLogSink log;
  ASSERT_EQ(0, ctl_->AddLocalDisplayWindow(0, View(1)));
  std::shared_ptr<RecordedLines> lines = devices_.factory.made().back();
  // Frames come from the camera on its own schedule, so the test waits for three of them instead
  // of looking once.
  EXPECT_TRUE(lines->WaitForPrefix("frame ", 3));
  EXPECT_TRUE(listener_.WaitFor("OnStreamReady  0"));
  EXPECT_TRUE(log.Contains("onFirstFrame::Notify render ready /L"));
  // Closing succeeds, but the camera stays open as long as a window is attached to the preview. It
  // takes the removal of the window and a second close to shut it.
  EXPECT_EQ(0, camera_->CloseCamera());
  EXPECT_TRUE(camera_->IsCameraOpen()) << "the window still uses it";
  ASSERT_EQ(0, ctl_->RemoveLocalDisplayWindow(0));
  EXPECT_EQ(0, camera_->CloseCamera());
  EXPECT_FALSE(camera_->IsCameraOpen());
  DeviceManager::SetCameraEnumeratorForTesting(nullptr);
}

// bob's window shows the frames of his subscribed camera track, whichever
// of the camera tracks carries them, and tells his first frame.
TEST_F(SdkRenderCtlTest, ASubscribedTracksFramesReachTheRemoteWindow) {
  std::shared_ptr<SdkSubscribeStream> bob = Subscribe("bob", "sub-1");
  auto remote = std::make_shared<SDKVideoSourceDispense>(SDKVideoSourceDispense::kSubscriptionKind);
  // The frames enter as type 1, the small camera, while the window below is added as type 0. They
  // arrive because a camera window is attached to all the camera tracks.
  ASSERT_EQ(0, bob->AddVideoSource(1, "remote camera small", remote));
  kiv_test::CapturingLogSink log;
  ASSERT_EQ(0, ctl_->AddRemoteDisplayWindow("bob", 0, View(5)));
  // An I420 picture of 64x32 takes 3072 bytes: 2048 for luma and 512 for each of the two chroma
  // planes.
  std::vector<uint8_t> picture(64 * 32 * 3 / 2, 0x80);
  ProducedFrame frame;
  frame.data = picture.data();
  frame.length = picture.size();
  frame.width = 64;
  frame.height = 32;
  // The chroma planes are half as wide as the picture, hence 64 for luma and 32 for the other two.
  frame.strides[0] = 64;
  frame.strides[1] = frame.strides[2] = 32;
  frame.type = SdkVideoFrame::kI420;
  for (int i = 0; i < 3; ++i) remote->DeliverFrame(frame);
  // All three frames are rendered, but only the first is told to the listener.
  EXPECT_EQ(3u, devices_.factory.made().back()->Count("frame 64x32"));
  EXPECT_EQ(1, listener_.Count("OnStreamReady bob 0"));
  EXPECT_TRUE(log.Contains("onFirstFrame::Notify render ready bob/L"));
  ASSERT_EQ(0, ctl_->RemoveRemoteDisplayWindow("bob", 0));
  // The source goes on delivering after the removal. The count stays at 3, so no camera key still
  // leads to the renderer.
  remote->DeliverFrame(frame);
  EXPECT_EQ(3u, devices_.factory.made().back()->Count("frame 64x32"));
}

// Windows change on two threads while the virtual camera's frames arrive at
// the local preview and a third thread renders into the remote windows.
TEST_F(SdkRenderCtlTest, WindowsChangeOnTwoThreadsDuringFrames) {
  camera_ = std::make_unique<SdkCameraCtl>(&streams_, [] { return false; }, nullptr);
  // A short period makes many frames fall into the window changes.
  devices_.sources.script.period = std::chrono::milliseconds(2);
  ASSERT_EQ(0, camera_->OpenCamera(CameraCaptureSettings()));
  Subscribe("bob", "sub-1");
  std::atomic<bool> done{false};
  std::thread frames([&] {
    while (!done) {
      // The remote windows' ids: a renderer's frames come on one thread, and
      // the local preview's are the camera's.
      for (int64_t id = 102; id < 104; ++id) {
        // The lookup may find nothing, as the other threads keep removing these windows. When it
        // does find one, the shared pointer keeps the renderer alive until OnFrame returns.
        if (std::shared_ptr<VideoRenderProxy> render = Render(id)) render->OnFrame(WindowFrame());
      }
      std::this_thread::yield();
    }
  });
  // Each thread uses `base` for its local window and `base + 2` for its remote one: 100 and 102,
  // 101 and 103. Types 0 and 2 give the threads different render names too, so neither meets the
  // other's windows and every call must succeed.
  auto churn = [&](int64_t base, uint32_t local_type) {
    for (int i = 0; i < 50; ++i) {
      EXPECT_EQ(0, ctl_->AddLocalDisplayWindow(local_type, View(base)));
      EXPECT_EQ(0, ctl_->AddRemoteDisplayWindow("bob", local_type, View(base + 2)));
      VideoViewConfig update = View(base + 2);
      update.flip = i & 1;
      EXPECT_EQ(0, ctl_->UpdateDisplayWindow(update));
      EXPECT_EQ(0, ctl_->RemoveRemoteDisplayWindow("bob", local_type));
      EXPECT_EQ(0, ctl_->RemoveLocalDisplayWindow(local_type));
    }
  };
  std::thread one(churn, 100, 0u);
  std::thread two(churn, 101, 2u);
  one.join();
  two.join();
  // Set only after both threads have finished, so frames are pushed during all of their rounds.
  done = true;
  frames.join();
  // Every add was paired with a removal, so an entry left over would mean that one was lost
  // between the threads.
  EXPECT_EQ(0u, devices_.sinks.entry_count());
}

// The SDK core's part ends while windows render: a first frame after it
// tells nobody, and one racing the end finds the listener or nothing.
TEST_F(SdkRenderCtlTest, AFirstFrameAfterTheEndTellsNobody) {
  Subscribe("bob", "sub-1");
  ASSERT_EQ(0, ctl_->AddRemoteDisplayWindow("bob", 2, View(1)));
  // This reference keeps the renderer usable after the ctl is gone.
  std::shared_ptr<VideoRenderProxy> render = Render(1);
  // Adding the window has already produced device events, so only growth beyond this number
  // counts.
  const size_t events = events_.types.Size();
  ctl_.reset();
  render->OnFrame(WindowFrame());
  EXPECT_EQ(0, listener_.Count("OnStreamReady bob 2"));
  EXPECT_EQ(events, events_.types.Size()) << "no device event either";

  for (int64_t id = 2; id <= 20; ++id) {
    // No device event receiver this time: the race is between the first-frame notice and the end
    // of the ctl.
    ctl_ = std::make_unique<SdkRenderCtl>(&streams_, nullptr, [] { return false; }, nullptr,
                                          &listener_);
    // The previous round's window is still in the sink manager, with its notices cut off. It is
    // removed before a window of the new ctl takes its name.
    ASSERT_EQ(0, ctl_->RemoveRemoteDisplayWindow("bob", 2));
    ASSERT_EQ(0, ctl_->AddRemoteDisplayWindow("bob", 2, View(id)));
    render = Render(id);
    // The renderer is captured by value, so the thread has its own reference.
    std::thread frames([render] {
      for (int i = 0; i < 50; ++i) render->OnFrame(WindowFrame());
    });
    // Ends the ctl while up to 50 frames are being rendered. Whether the notice got through is not
    // checked, since both outcomes are allowed; the round has only to finish without touching a
    // receiver that is gone.
    ctl_.reset();
    frames.join();
  }
}

}  // namespace

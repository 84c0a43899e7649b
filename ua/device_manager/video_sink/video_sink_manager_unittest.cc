/*
 * Drives the sink manager through its public calls and checks three things: which sink comes back,
 * how many entries remain, and how many sinks have been destroyed according to the captured log.
 * Publish-sink tests use the real sink factory, while the lookup and removal tests swap in one
 * that makes fake renderers whose state can be read. Small helpers build the request entries, so
 * that each test states only the fields that matter to it.
 */
#include "ua/device_manager/video_sink/video_sink_manager.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/provider/modules/video_source_factory.h"

namespace {

// A renderer that records its pauses and resumes.
class FakeRender : public VideoRenderProxy {
 public:
  void OnFrame(const RawVideoFrame&) override {}
  std::shared_ptr<DeviceMonitor> GetDeviceMonitor() override { return monitor; }
  int32_t Init(const std::string&, uint32_t, const ViewSettings& settings) override {
    // Counts initialisations, so a test can show that asking again for a known window does not set
    // its renderer up twice.
    ++inits;
    render_id = settings.render_id;
    return 0;
  }
  void Pause() override { paused = true; }
  void Resume() override { paused = false; }
  void SetDeviceMonitor(std::shared_ptr<DeviceMonitor> m) override { monitor = std::move(m); }

  int inits = 0;
  int64_t render_id = 0;
  bool paused = false;
  std::shared_ptr<DeviceMonitor> monitor;
};

// The production factory, but making renderers.
class RenderingSinkFactory : public SinkFactory {
 public:
  // Only CreatSink is replaced. Publish sinks still come from the base class with the shared
  // source factory, which lets a test mix fake renderers with real publish sinks.
  RenderingSinkFactory() : SinkFactory(VideoSourceFactory::GetInstance()) {}
  std::unique_ptr<VideoRenderProxy> CreatSink(int kind) override {
    // Requests built by Window() carry kRender and pass this check; other kinds give no renderer.
    if (kind != SdkVideoSink::kRendererKind) return nullptr;
    return std::unique_ptr<VideoRenderProxy>(new FakeRender());
  }
};

// The three ways a publish sink is asked for differ only in kind and flag: kind 0 for a camera,
// kind 1 for the screen without the flag, and kind 2 with the flag set for the screen alone.
RenderEntry PublishRequest(const std::string& name, int32_t kind, bool screen_flag = false) {
  RenderEntry entry;
  entry.kind = kind;
  entry.sink_name = name;
  entry.config.is_screen = screen_flag ? 1 : 0;
  return entry;
}

// Both casts are unchecked, so this may be used only on publish sinks whose source is a local one,
// as those made by GetOrCreatePublishProxy in these tests are.
LocalVideoSource* SourceOf(const std::shared_ptr<SdkVideoSink>& sink) {
  return static_cast<LocalVideoSource*>(
      static_cast<ProviderVideoSource*>(sink->GetPublishVideoSource()));
}

TEST(VideoSinkManagerTest, PublishSinksAreMadeOncePerNameAndDieWithTheirLastReference) {
  struct Case {
    const char* name;
    int32_t first_kind;
    bool screencast;
  };
  // The screen row is asked for with kind 1 and no screen flag, so the kind alone has to make it a
  // screencast.
  const Case cases[] = {{"CAMERA_LARGE_SINK", 0, false},
                        {"CAMERA_SMALL_SINK", 0, false},
                        {"CAMERA_SUPER_SINK", 0, false},
                        {"SCREEN_SINK", 1, true}};
  kiv_test::CapturingLogSink log;
  // Declared outside the inner block, so these references outlast the manager and the factory.
  std::vector<std::shared_ptr<SdkVideoSink>> kept;
  {
    SinkFactory factory(VideoSourceFactory::GetInstance());
    KivSDKVideoSinkManager manager(&factory);
    for (const Case& c : cases) {
      RenderEntry first = PublishRequest(c.name, c.first_kind);
      std::shared_ptr<SdkVideoSink> sink = manager.GetOrCreatePublishProxy(&first);
      ASSERT_TRUE(sink) << c.name;
      // The sink is also written into the request, not just returned.
      EXPECT_EQ(sink, first.publish_sink) << c.name;
      // Again with the conversion's kind, then with the device preparation's.
      RenderEntry again = PublishRequest(c.name, c.first_kind);
      // Kind 2 differs from the kind that made the sink, yet the same sink must come back, because
      // the name is the only key.
      RenderEntry prepared = PublishRequest(c.name, RenderEntryKind::kPublishSink, c.screencast);
      EXPECT_EQ(sink, manager.GetOrCreatePublishProxy(&again)) << c.name;
      EXPECT_EQ(sink, manager.GetOrCreatePublishProxy(&prepared)) << c.name;
      EXPECT_EQ(SdkVideoSink::kPublishSinkKind, sink->GetSinkKind());
      const SinkWants wants = sink->GetWants();
      EXPECT_EQ(0, wants.width);
      EXPECT_EQ(0, wants.height);
      EXPECT_EQ(0, wants.mode);
      EXPECT_EQ(1, wants.frame_type);
      ASSERT_NE(nullptr, SourceOf(sink));
      EXPECT_EQ(c.screencast, SourceOf(sink)->IsScreencast()) << c.name;
      kept.push_back(sink);
    }
    // Twelve requests, three for each of four names, leave four entries and four creation lines in
    // the log.
    EXPECT_EQ(4u, manager.entry_count());
    EXPECT_EQ(4, log.Count("GetOrCreatePublishProxy type:"));
    EXPECT_TRUE(log.Contains("GetOrCreatePublishProxy type:1,name:SCREEN_SINK,sink:"));
    EXPECT_EQ(4, log.Count("CreatPublishSink---sink="));
  }
  // The manager is gone; the sinks live while referenced.
  EXPECT_EQ(0, log.Count("Destroy PubSinkDestroy:"));
  // The last element is the only reference left to the screen sink, so removing it ends that sink
  // and its source at once; the three camera sinks follow with clear(), which brings the count to
  // four.
  kept.pop_back();
  EXPECT_EQ(1, log.Count("Destroy PubSinkDestroy:"));
  EXPECT_EQ(1, log.Count("DestroyVideoSource, video source id:"));
  kept.clear();
  EXPECT_EQ(4, log.Count("Destroy PubSinkDestroy:"));
}

// A provider that gives no local source.
class NoSourceFactory : public VideoSourceFactory {
 public:
  // With no source to wrap, the factory gives no publish sink, which leads GetOrCreatePublishProxy
  // to its early return.
  LocalVideoSource* CreateLocalVideoSource(bool) override { return nullptr; }
};

TEST(VideoSinkManagerTest, PublishSinkWithoutSourceIsNoneAndLogsNothing) {
  kiv_test::CapturingLogSink log;
  NoSourceFactory sources;
  SinkFactory factory(&sources);
  KivSDKVideoSinkManager manager(&factory);
  for (bool screen : {false, true}) {
    RenderEntry entry = PublishRequest(screen ? "SCREEN_SINK" : "CAMERA_LARGE_SINK",
                                       RenderEntryKind::kPublishSink, screen);
    // The argument is the stream type, 1 for screen and 0 for camera, as in RenderEntry.
    EXPECT_EQ(nullptr, factory.CreatPublishSink(screen ? 1 : 0)) << screen;
    EXPECT_EQ(nullptr, manager.GetOrCreatePublishProxy(&entry)) << screen;
    EXPECT_EQ(nullptr, entry.publish_sink) << screen;
  }
  // Nothing may be registered for a failed creation; an entry left behind would add to the count
  // although it has no sink.
  EXPECT_EQ(0u, manager.entry_count());
  EXPECT_EQ(0, log.Count("CreatPublishSink---sink="));
}

TEST(VideoSinkManagerTest, ScreenSinkIsScreencastWhicheverCallerMakesItFirst) {
  SinkFactory factory(VideoSourceFactory::GetInstance());
  KivSDKVideoSinkManager manager(&factory);
  // The reverse order of the first test: the device preparation comes first, so the screen flag
  // has to mark the stream while the kind is 2.
  RenderEntry prepared = PublishRequest("SCREEN_SINK", RenderEntryKind::kPublishSink, true);
  std::shared_ptr<SdkVideoSink> sink = manager.GetOrCreatePublishProxy(&prepared);
  ASSERT_TRUE(sink);
  EXPECT_TRUE(SourceOf(sink)->IsScreencast());
  // This request has no screen flag and a different kind, and still gets the sink made above.
  RenderEntry converted = PublishRequest("SCREEN_SINK", RenderEntryKind::kScreenPublishRequest);
  EXPECT_EQ(sink, manager.GetOrCreatePublishProxy(&converted));
  EXPECT_EQ(1u, manager.entry_count());
}

TEST(VideoSinkManagerTest, ConcurrentCreationsOfOneNameYieldOneSink) {
  SinkFactory factory(VideoSourceFactory::GetInstance());
  KivSDKVideoSinkManager manager(&factory);
  constexpr int kThreads = 8;
  // Sized before the threads start, so each one writes its own element and the vector never
  // reallocates under them.
  std::vector<std::shared_ptr<SdkVideoSink>> got(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      RenderEntry request = PublishRequest("CAMERA_LARGE_SINK", 0);
      // Several threads may get past the first search and build a sink; the second search, made
      // under the mutex, lets one entry in and gives the others that entry's sink.
      got[i] = manager.GetOrCreatePublishProxy(&request);
    });
  }
  // Joined before the results are read, since the threads write into got and use the manager.
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(got[0], got[i]) << i;
  EXPECT_EQ(1u, manager.entry_count());
}

// second_flag stays 0 even when local is true, so such an entry matches as a local window but is
// not taken for the local view.
RenderEntry Window(const std::string& name, const std::string& call_id, int64_t render_id,
                   bool local = false) {
  RenderEntry entry;
  entry.kind = RenderEntryKind::kRender;
  entry.config.render_name = name;
  entry.config.call_id = call_id;
  entry.config.view_settings.render_id = render_id;
  entry.config.is_local_view = local ? 1 : 0;
  return entry;
}

TEST(VideoSinkManagerTest, RenderLookupsByNameCallIdAndRenderId) {
  RenderingSinkFactory factory;
  KivSDKVideoSinkManager manager(&factory);
  std::shared_ptr<VideoRenderProxy> local = manager.GetOrCreateVideoRender(Window("local", "", 7, true));
  std::shared_ptr<VideoRenderProxy> a1 = manager.GetOrCreateVideoRender(Window("r1", "a", 11));
  std::shared_ptr<VideoRenderProxy> a2 = manager.GetOrCreateVideoRender(Window("r2", "a", 12));
  // Same name as a1 in another call and with render id 0, so only call id and name together can
  // find it.
  std::shared_ptr<VideoRenderProxy> b1 = manager.GetOrCreateVideoRender(Window("r1", "b", 0));
  ASSERT_TRUE(local && a1 && a2 && b1);
  EXPECT_EQ(1, static_cast<FakeRender*>(local.get())->inits);
  EXPECT_TRUE(static_cast<FakeRender*>(a1.get())->monitor);
  // The same local window again: the first renderer, one entry.
  EXPECT_EQ(local, manager.GetOrCreateVideoRender(Window("local", "x", 99, true)));
  EXPECT_EQ(4u, manager.entry_count());

  struct Case {
    RenderEntry key;
    std::shared_ptr<VideoRenderProxy> expected;
  };
  const Case cases[] = {
      {Window("local", "", 0, true), local},
      {Window("r1", "a", 0), a1},      // by call id and name
      {Window("r1", "b", 0), b1},
      {Window("other", "z", 12), a2},  // a render id alone decides
      {Window("r1", "c", 0), nullptr},
      {Window("r1", "a", 0, true), nullptr},  // not a local window
  };
  for (const Case& c : cases) {
    // Row by row this follows the matching rules: "r1" in call "a" with id 0 finds a1 although its
    // entry has id 11, while id 12 finds a2 despite a foreign name and call.
    EXPECT_EQ(c.expected, manager.FindRenderProxy(c.key))
        << c.key.config.render_name << "/" << c.key.config.call_id;
  }
  EXPECT_EQ(a2, manager.FindRenderProxyByRenderId(12));
  // b1 is stored with render id 0, yet asking for 0 gives nothing, because 0 is turned away before
  // the search.
  EXPECT_EQ(nullptr, manager.FindRenderProxyByRenderId(0));
  EXPECT_TRUE(manager.HasRenderId(Window("", "", 11).config));
  EXPECT_FALSE(manager.HasRenderId(Window("", "", 13).config));
  EXPECT_TRUE(manager.HasRenderName(Window("r2", "a", 0).config));
  EXPECT_FALSE(manager.HasRenderName(Window("r2", "b", 0).config));
  // This system makes no local-view entry (the second flag is never set).
  EXPECT_EQ(-1, manager.UpdateLocalViewConfig(Window("local", "", 0, true)));
  RenderEntry local_view = manager.GetLocalViewRender();
  EXPECT_EQ(RenderEntryKind::kNone, local_view.kind);
  EXPECT_EQ(nullptr, local_view.config.render_proxy);
}

TEST(VideoSinkManagerTest, RemovalPausingAndWhatTheyLeave) {
  RenderingSinkFactory factory;
  KivSDKVideoSinkManager manager(&factory);
  std::shared_ptr<VideoRenderProxy> a1 = manager.GetOrCreateVideoRender(Window("r1", "a", 0));
  std::shared_ptr<VideoRenderProxy> a2 = manager.GetOrCreateVideoRender(Window("r2", "a", 0));
  std::shared_ptr<VideoRenderProxy> b1 = manager.GetOrCreateVideoRender(Window("r1", "b", 0));
  RenderEntry publish = PublishRequest("CAMERA_LARGE_SINK", RenderEntryKind::kPublishSink);
  ASSERT_TRUE(manager.GetOrCreatePublishProxy(&publish));
  // Three windows and one publish entry.
  ASSERT_EQ(4u, manager.entry_count());

  EXPECT_EQ(0, manager.SetRendersPaused(true));
  EXPECT_TRUE(static_cast<FakeRender*>(a1.get())->paused);
  EXPECT_TRUE(static_cast<FakeRender*>(b1.get())->paused);
  // Pausing reaches the renderers of both calls, and the publish entry, which has no renderer, is
  // skipped.
  EXPECT_EQ(0, manager.SetRendersPaused(false));
  EXPECT_FALSE(static_cast<FakeRender*>(a2.get())->paused);

  kiv_test::CapturingLogSink log;
  // The name is not empty, so it must match along with the call id; call "a" on its own is not
  // enough.
  EXPECT_EQ(0, manager.RemoveRenderProxy(Window("r9", "a", 0)));  // no match
  EXPECT_EQ(4u, manager.entry_count());
  EXPECT_EQ(0, manager.RemoveRenderProxy(Window("", "a", 0)));  // every window of call a
  // What remains is b1's window and the publish entry.
  EXPECT_EQ(2u, manager.entry_count());
  EXPECT_EQ(nullptr, manager.FindRenderProxy(Window("r2", "a", 0)));
  EXPECT_EQ(b1, manager.FindRenderProxy(Window("r1", "b", 0)));
  // The removed renderers live on while the test holds them.
  EXPECT_EQ(0, log.Count("Destroy RenderDestroy: "));
  // With the entries gone, a1 and a2 hold the last references, and each reset runs the deleter
  // once.
  a1.reset();
  a2.reset();
  EXPECT_EQ(2, log.Count("Destroy RenderDestroy: "));
  EXPECT_EQ(0, manager.RemoveRenderProxyByPointer(b1.get()));
  EXPECT_EQ(1u, manager.entry_count());  // the publish entry stays
}

TEST(VideoSinkManagerTest, ProductionMakesRenderProxiesWithoutRenderersAndRenderDataObservers) {
  SinkFactory factory(VideoSourceFactory::GetInstance());
  KivSDKVideoSinkManager manager(&factory);
  kiv_test::CapturingLogSink log;
  std::shared_ptr<VideoRenderProxy> render = manager.GetOrCreateVideoRender(Window("r1", "a", 0));
  ASSERT_TRUE(render);
  EXPECT_EQ(SdkVideoSink::kRendererKind, render->GetSinkKind());
  EXPECT_TRUE(log.Contains("creatRender=0"));
  EXPECT_EQ(1u, manager.entry_count());
  render.reset();
  // The entry now holds the only lasting reference. The temporary returned by FindRenderProxy
  // lives until the end of the full expression, so the raw pointer stays valid throughout the
  // removal.
  EXPECT_EQ(0, manager.RemoveRenderProxyByPointer(manager.FindRenderProxy(Window("r1", "a", 0)).get()));
  std::shared_ptr<VideoRenderDataObserverProxy> observer = manager.CreateRenderDataObserverEntry();
  ASSERT_TRUE(observer);
  EXPECT_EQ(SdkVideoSink::kUnsetKind, observer->GetSinkKind());
  // Its entry carries render id 0, which a window's duplicate test sees,
  // and goes once the proxy is gone.
  EXPECT_EQ(1u, manager.entry_count());
  EXPECT_TRUE(manager.HasRenderId(DisplayWindowConfig()));
  for (int i = 0; i < 3; ++i) {
    // Reset first, so that the old proxy has expired when the next call clears the array.
    // Assigning directly would keep it alive during that call and leave two entries.
    observer.reset();
    observer = manager.CreateRenderDataObserverEntry();
    EXPECT_EQ(1u, manager.entry_count());
  }
  // The first observer is still held, so its entry survives the clearing and the count rises to 2.
  std::shared_ptr<VideoRenderDataObserverProxy> second = manager.CreateRenderDataObserverEntry();
  EXPECT_EQ(2u, manager.entry_count()) << "a live proxy keeps its entry";
  // Other kinds make no sink.
  for (int kind : {1, 5}) {
    EXPECT_EQ(nullptr, factory.CreatSink(kind));
    EXPECT_TRUE(log.Contains("CreatSink---type=" + std::to_string(kind) + ",sink=0"));
  }
}

}  // namespace

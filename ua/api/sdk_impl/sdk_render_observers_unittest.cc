#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/sdk_impl/kiv_sdk_test_fixture.h"
#include "ua/api/sdk_impl/sdkmediastream/fake_local_media.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_media_stream.h"

namespace {

// A proxy that keeps what it was told, refusing rotations as the real one does.
class RecordingRenderProxy : public VideoRenderDataObserverProxy {
 public:
  std::shared_ptr<DeviceMonitor> GetDeviceMonitor() override { return nullptr; }
  int SetObserver(const char* id, VideoRenderDataObserver* o) override {
    if (!id) return kInvalidCallId;
    call_id = id;
    observer = o;
    return 0;
  }
  int ClearObserver(const char* id) override {
    if (!id || call_id != id) return kInvalidCallId;
    observer = nullptr;
    return 0;
  }
  int SetRotation(int r) override {
    if (r != 0 && r != 90 && r != 180 && r != 270) return -1;
    rotation = r;
    return 0;
  }
  void Flip(bool m) override { mirror = m; }
  int Init(const VideoRenderConfig& config) override {
    init_names.push_back(config.name);
    return 0;
  }
  void SetSinkParameters(int32_t a, int32_t b, int32_t c, int32_t d) override {
    sink_parameters = {a, b, c, d};
  }

  std::string call_id;
  VideoRenderDataObserver* observer = nullptr;
  int rotation = 0;
  bool mirror = false;
  std::vector<std::string> init_names;
  std::vector<int32_t> sink_parameters;
};

VideoRenderDataObserver* Observer(int n) {
  static int cells[4];
  return reinterpret_cast<VideoRenderDataObserver*>(&cells[n]);
}

RenderWindowConfig Window(bool mirror, int rotation) {
  RenderWindowConfig window;
  window.mirror = mirror;
  window.rotation = rotation;
  return window;
}

class RenderObserversTest : public sdk_test::SdkCoreTest {
 protected:
  void SetUp() override {
    SdkCoreTest::SetUp();
    devices_.make_render_proxy = [this] {
      proxies_.push_back(std::make_shared<RecordingRenderProxy>());
      return proxies_.back();
    };
    DeviceManager::SetInstanceForTesting(&devices_);
    ASSERT_NE(nullptr, Create());
  }
  void TearDown() override {
    SdkCoreTest::TearDown();
    DeviceManager::SetInstanceForTesting(nullptr);
  }

  // The publish stream's render data observer sink of `type`, or null.
  std::shared_ptr<SDKVideoSinkBase> PublishSink(int type) {
    std::shared_ptr<SDKVideoSinkBase> sink;
    sdk_->FindMediaStream("")->FindVideoSink(type, "video_render_data_observer", &sink);
    return sink;
  }

  fake_local_media::Manager devices_;
  std::vector<std::shared_ptr<RecordingRenderProxy>> proxies_;
};

TEST_F(RenderObserversTest, RegisteringAgainRetargetsTheOneProxyAndKeepsItsRotation) {
  ASSERT_EQ(0, sdk_->RegistVideoRenderDataObserver("", 2, Observer(0), Window(true, 90)));
  ASSERT_EQ(1u, proxies_.size());
  RecordingRenderProxy& proxy = *proxies_[0];
  EXPECT_EQ(PublishSink(2), proxies_[0]);
  EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 1}), proxy.sink_parameters);
  EXPECT_EQ(std::vector<std::string>{"Render( ScreenShare )"}, proxy.init_names);
  EXPECT_EQ(Observer(0), proxy.observer);
  EXPECT_TRUE(proxy.mirror);
  EXPECT_EQ(0, proxy.rotation);  // a new proxy takes its rotation only from an update

  ASSERT_EQ(0, sdk_->UpdateVideoRenderDataObserver("", 2, Window(true, 180)));
  ASSERT_EQ(0, sdk_->RegistVideoRenderDataObserver("", 2, Observer(1), Window(false, 270)));
  EXPECT_EQ(1u, proxies_.size());
  EXPECT_EQ(Observer(1), proxy.observer);
  EXPECT_FALSE(proxy.mirror);
  EXPECT_EQ(180, proxy.rotation);
  EXPECT_EQ(1u, proxy.init_names.size());

  // Another source type of the stream gets a proxy of its own.
  ASSERT_EQ(0, sdk_->RegistVideoRenderDataObserver("", 4, Observer(2), Window(false, 0)));
  ASSERT_EQ(2u, proxies_.size());
  EXPECT_EQ(std::vector<std::string>{"Render( LocalPreview )"}, proxies_[1]->init_names);
  EXPECT_EQ(Observer(1), proxy.observer);
}

TEST_F(RenderObserversTest, CallIdWithoutStreamCreatesNothing) {
  EXPECT_EQ(0, sdk_->RegistVideoRenderDataObserver("no-such-call", 0, Observer(0),
                                                   Window(false, 0)));
  EXPECT_TRUE(proxies_.empty());
  EXPECT_EQ(0, sdk_->UpdateVideoRenderDataObserver("no-such-call", 0, Window(true, 90)));
  EXPECT_EQ(0, sdk_->UnRegistVideoRenderDataObserver("no-such-call", 0));
}

TEST_F(RenderObserversTest, UnregisterRemovesTheProxyAndClearsOnlyTheRegisteredObserver) {
  // The local call id and "" both name the publish stream.
  sdk_->FindMediaStream("")->SetLocalCallID("local-pub");
  ASSERT_EQ(0, sdk_->RegistVideoRenderDataObserver("local-pub", 0, Observer(0),
                                                   Window(false, 0)));
  ASSERT_EQ(PublishSink(0), proxies_[0]);
  ASSERT_EQ(0, sdk_->UnRegistVideoRenderDataObserver("", 0));
  EXPECT_EQ(nullptr, PublishSink(0));
  EXPECT_EQ(Observer(0), proxies_[0]->observer);  // not the registered call id

  ASSERT_EQ(0, sdk_->RegistVideoRenderDataObserver("", 1, Observer(1), Window(false, 0)));
  ASSERT_EQ(0, sdk_->UnRegistVideoRenderDataObserver("", 1));
  EXPECT_EQ(nullptr, PublishSink(1));
  EXPECT_EQ(nullptr, proxies_[1]->observer);
  // Registering after the removal makes a new proxy.
  ASSERT_EQ(0, sdk_->RegistVideoRenderDataObserver("", 1, Observer(2), Window(false, 0)));
  EXPECT_EQ(3u, proxies_.size());
}

TEST_F(RenderObserversTest, UpdateAppliesTheMirrorFlagWhateverTheRotationDoes) {
  ASSERT_EQ(0, sdk_->RegistVideoRenderDataObserver("", 3, Observer(0), Window(false, 0)));
  RecordingRenderProxy& proxy = *proxies_[0];
  ASSERT_EQ(0, sdk_->UpdateVideoRenderDataObserver("", 3, Window(false, 90)));
  struct Case {
    int rotation;
    bool mirror;
    int expected_rotation;
    const char* result_log;
  };
  const Case cases[] = {
      {-1, true, 90, "UpdateVideoRenderDataObserver---ret=-1, type=3"},   // not touched
      {45, false, 90, "UpdateVideoRenderDataObserver---ret=-1, type=3"},  // refused by the proxy
      {270, true, 270, "UpdateVideoRenderDataObserver---ret=0, type=3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    kiv_test::CapturingLogSink log;
    EXPECT_EQ(0, sdk_->UpdateVideoRenderDataObserver("", 3, Window(c.mirror, c.rotation)));
    EXPECT_EQ(c.expected_rotation, proxy.rotation);
    EXPECT_EQ(c.mirror, proxy.mirror);
    EXPECT_TRUE(log.Contains(c.result_log));
  }
}

TEST_F(RenderObserversTest, WithoutLocalVideoTheRegistrationFails) {
  DeviceManager::SetInstanceForTesting(nullptr);
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, sdk_->RegistVideoRenderDataObserver("", 0, Observer(0), Window(false, 0)));
  EXPECT_TRUE(log.Contains("CreateRenderDataObserverProxy not available yet"));
  EXPECT_EQ(nullptr, PublishSink(0));
}

}  // namespace

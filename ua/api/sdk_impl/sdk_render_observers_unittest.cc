#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/sdk_impl/kiv_sdk_test_fixture.h"
#include "ua/api/sdk_impl/sdkmediastream/fake_local_media.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_media_stream.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/mutex.h"

namespace {

// A proxy that keeps what it was told, refusing rotations as the real one
// does. Calls may come from several threads; the test reads the fields once
// they are over.
class RecordingRenderProxy : public VideoRenderDataObserverProxy {
 public:
  std::shared_ptr<DeviceMonitor> GetDeviceMonitor() override { return nullptr; }
  void OnFrame(const RawVideoFrame&) override {}
  int SetObserver(const char* id, VideoRenderDataObserver* o) override {
    rtc::MutexLock hold(&mutex_);
    if (!id) return kInvalidCallId;
    call_id = id;
    observer = o;
    return 0;
  }
  int ClearObserver(const char* id) override {
    rtc::MutexLock hold(&mutex_);
    if (!id || call_id != id) return kInvalidCallId;
    observer = nullptr;
    return 0;
  }
  int SetRotation(int r) override {
    rtc::MutexLock hold(&mutex_);
    if (r != 0 && r != 90 && r != 180 && r != 270) return -1;
    rotation = r;
    return 0;
  }
  void Flip(bool m) override {
    rtc::MutexLock hold(&mutex_);
    mirror = m;
  }
  int Init(const VideoRenderConfig& config) override {
    {
      rtc::MutexLock hold(&mutex_);
      init_names.push_back(config.name);
    }
    // Where the real proxy starts its looper.
    if (on_init) on_init();
    return 0;
  }
  void SetSinkParameters(int32_t a, int32_t b, int32_t c, int32_t d) override {
    rtc::MutexLock hold(&mutex_);
    sink_parameters = {a, b, c, d};
  }

  std::function<void()> on_init;  // set before the proxy is handed out
  std::string call_id;
  VideoRenderDataObserver* observer = nullptr;
  int rotation = 0;
  bool mirror = false;
  std::vector<std::string> init_names;
  std::vector<int32_t> sink_parameters;

 private:
  rtc::Mutex mutex_;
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
      auto proxy = std::make_shared<RecordingRenderProxy>();
      rtc::MutexLock hold(&proxies_mutex_);
      if (proxies_.empty()) proxy->on_init = std::move(first_proxy_on_init_);
      proxies_.push_back(proxy);
      return proxy;
    };
    DeviceManager::SetInstanceForTesting(&devices_);
    ASSERT_NE(nullptr, Create());
  }
  void TearDown() override {
    SdkCoreTest::TearDown();
    DeviceManager::SetInstanceForTesting(nullptr);
  }

  // The publish stream's render data observer sink of `type`, or null.
  std::shared_ptr<SdkVideoSink> PublishSink(int type) {
    std::shared_ptr<SdkVideoSink> sink;
    sdk_->FindMediaStream("")->FindVideoSink(type, "video_render_data_observer", &sink);
    return sink;
  }

  // Proxies attached to `source`.
  int AttachedTo(fake_local_media::LockingSource* source) {
    int attached = 0;
    for (const auto& proxy : proxies_) attached += source->HasSink(proxy) ? 1 : 0;
    return attached;
  }

  fake_local_media::Manager devices_;
  // What the first proxy made runs in its Init.
  std::function<void()> first_proxy_on_init_;
  rtc::Mutex proxies_mutex_;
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

TEST_F(RenderObserversTest, TheRealDeviceManagerMakesTheRegistrationsProxy) {
  DeviceManager::SetInstanceForTesting(nullptr);
  EXPECT_EQ(0, sdk_->RegistVideoRenderDataObserver("", 0, Observer(0), Window(false, 0)));
  std::shared_ptr<SdkVideoSink> sink = PublishSink(0);
  ASSERT_NE(nullptr, sink);
  EXPECT_NE(nullptr, dynamic_cast<VideoRenderDataObserverProxy*>(sink.get()));
  EXPECT_EQ(0, sdk_->UnRegistVideoRenderDataObserver("", 0));
}

// A frame in delivery holds its source's lock and may reach an application
// observer that calls in here; attaching or detaching a proxy waits for that
// frame, so no SDK lock may be held across it.
TEST_F(RenderObserversTest, ObserverCallsFromAFrameInDeliveryDoNotWaitForASinkChange) {
  struct Case {
    const char* change;
    std::function<int(KivSDKInterfaceImpl*)> call;
    int attached_after;
  };
  const Case cases[] = {
      {"register",
       [](KivSDKInterfaceImpl* sdk) {
         return sdk->RegistVideoRenderDataObserver("", 2, Observer(0), Window(false, 0));
       },
       1},
      {"unregister",
       [](KivSDKInterfaceImpl* sdk) { return sdk->UnRegistVideoRenderDataObserver("", 2); }, 0},
  };
  // Runs once, at the next sink change.
  std::function<void()> on_change;
  auto source = std::make_shared<fake_local_media::LockingSource>("camera", [&] {
    if (std::function<void()> once = std::exchange(on_change, nullptr)) once();
  });
  ASSERT_EQ(0, sdk_->FindMediaStream("")->AddVideoSource(2, "camera", source));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // As the change reaches the source, a frame is in delivery and its
    // observer updates another render observer.
    std::thread delivery;
    rtc::Event in_delivery(false, false);
    rtc::Event answered(false, false);
    on_change = [&] {
      delivery = std::thread([&] {
        source->Deliver([&] {
          in_delivery.Set();
          sdk_->UpdateVideoRenderDataObserver("", 4, Window(true, 90));
          answered.Set();
        });
      });
      ASSERT_TRUE(in_delivery.Wait(fake_local_media::LockingSource::kLockWaitMs));
    };
    EXPECT_EQ(0, c.call(sdk_));
    EXPECT_TRUE(answered.Wait(fake_local_media::LockingSource::kLockWaitMs));
    ASSERT_TRUE(delivery.joinable());
    delivery.join();
    EXPECT_EQ(0, *source->lock_timeouts);
    EXPECT_EQ(c.attached_after, AttachedTo(source.get()));
  }
}

// A registration that loses the race for its key drops its own proxy and
// retargets the one that was attached first: never two proxies for a key.
TEST_F(RenderObserversTest, RegistrationThatLosesTheRaceRetargetsTheKeptProxy) {
  auto source = std::make_shared<fake_local_media::LockingSource>("camera");
  ASSERT_EQ(0, sdk_->FindMediaStream("")->AddVideoSource(2, "camera", source));
  // While the first proxy starts, another thread registers for the same key.
  fake_local_media::ReleaseWatch other;
  other.callback = [this] {
    sdk_->RegistVideoRenderDataObserver("", 2, Observer(1), Window(true, 0));
  };
  first_proxy_on_init_ = [&] { other.Run(); };
  EXPECT_EQ(0, sdk_->RegistVideoRenderDataObserver("", 2, Observer(0), Window(false, 0)));
  ASSERT_TRUE(other.thread.joinable());
  other.thread.join();
  EXPECT_TRUE(other.answered);
  ASSERT_EQ(2u, proxies_.size());
  EXPECT_EQ(PublishSink(2), proxies_[1]);
  EXPECT_EQ(1, AttachedTo(source.get()));
  EXPECT_TRUE(source->HasSink(proxies_[1]));
  // The later call's observer and mirror flag are the ones in place.
  EXPECT_EQ(Observer(0), proxies_[1]->observer);
  EXPECT_FALSE(proxies_[1]->mirror);

  ASSERT_EQ(0, sdk_->UnRegistVideoRenderDataObserver("", 2));
  EXPECT_EQ(0, AttachedTo(source.get()));
}

// Registrations and unregistrations racing for one key leave at most the one
// kept proxy attached, and the last call decides.
TEST_F(RenderObserversTest, RacingRegistrationsForOneKeyLeaveNoStrayProxy) {
  auto source = std::make_shared<fake_local_media::LockingSource>("camera");
  ASSERT_EQ(0, sdk_->FindMediaStream("")->AddVideoSource(2, "camera", source));
  constexpr int kRounds = 200;
  auto churn = [this](int observer) {
    for (int i = 0; i < kRounds; ++i) {
      EXPECT_EQ(0, sdk_->RegistVideoRenderDataObserver("", 2, Observer(observer),
                                                       Window(false, 0)));
      EXPECT_EQ(0, sdk_->UnRegistVideoRenderDataObserver("", 2));
    }
  };
  std::thread first(churn, 0);
  std::thread second(churn, 1);
  first.join();
  second.join();
  // Each thread's last call was an unregistration.
  EXPECT_EQ(nullptr, PublishSink(2));
  EXPECT_EQ(0, AttachedTo(source.get()));

  ASSERT_EQ(0, sdk_->RegistVideoRenderDataObserver("", 2, Observer(2), Window(false, 0)));
  EXPECT_EQ(1, AttachedTo(source.get()));
  auto kept = std::dynamic_pointer_cast<RecordingRenderProxy>(PublishSink(2));
  ASSERT_NE(nullptr, kept);
  EXPECT_TRUE(source->HasSink(kept));
  EXPECT_EQ(Observer(2), kept->observer);
  EXPECT_EQ(0, *source->lock_timeouts);
}

}  // namespace

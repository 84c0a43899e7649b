#ifndef UA_API_SDK_IMPL_SDK_STREAM_TEST_FIXTURE_H_
#define UA_API_SDK_IMPL_SDK_STREAM_TEST_FIXTURE_H_

// The fixture of the tests of stream results, participants and media events:
// an SDK core joined over the scripted provider on the fake clock, with
// helpers that start stream operations and answer them. Tests only.

#include <sys/stat.h>

#include <string>

#include "ua/api/sdk_impl/kiv_sdk_test_fixture.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace sdk_test {

inline SdkPublishConfig CameraAndAudio() {
  SdkPublishConfig config;
  config.camera_large = true;
  config.audio = true;
  return config;
}

// A subscription of a remote camera and audio; `tag` marks its labels.
inline SdkSubscribeConfig RemoteCamera(const std::string& tag = "") {
  SdkSubscribeConfig config;
  config.stream_label = "stream" + tag;
  config.audio_label = "audio" + tag;
  config.camera_large_label = "large" + tag;
  return config;
}

class SdkStreamTest : public SdkCoreTest {
 protected:
  void SetUp() override {
    clock_.AdvanceTimeMillis(1000000);
    SdkCoreTest::SetUp();
  }

  // Stores a configuration text where the next SDK core reads it.
  void Store(const char* key, const std::string& text) {
    mkdir(root_.File("Kiv_RTC_INFO").c_str(), 0700);
    root_.Write(std::string("Kiv_RTC_INFO/") + key, text);
  }
  void CreateAndJoin() {
    ASSERT_NE(nullptr, Create());
    JoinToJoined();
  }
  // Moves the fake clock and lets the looper run what came due.
  void Advance(int64_t ms) {
    clock_.AdvanceTimeMillis(ms);
    Flush();
  }
  // The invoke id of the newest provider call of `operation`.
  std::string InvokeOf(const char* operation) { return script_.Last(operation).invoke_id; }

  // Publishes and answers with success under `call_id`.
  void Published(const std::string& call_id, const SdkPublishConfig& config = CameraAndAudio()) {
    const int publishes = script_.Count("Publish");
    ASSERT_EQ(0, sdk_->Publish(config));
    ASSERT_EQ(publishes + 1, script_.Count("Publish"));
    const std::string report = "OnPublishResult 0 " + call_id;
    const int reports = listener_.Count(report);
    script_.listener->OnPublishResult(InvokeOf("Publish"), 0, call_id, "tid-pub");
    ASSERT_TRUE(listener_.WaitForCount(report, reports + 1));
  }
  // Subscribes `remote` and answers with success under the subscription's own `local` call id.
  void Subscribed(const std::string& remote, const std::string& local,
                  const SdkSubscribeConfig& config = RemoteCamera()) {
    const int subscribes = script_.Count("Subscribe");
    ASSERT_EQ(0, sdk_->Subscribe(remote, config));
    ASSERT_EQ(subscribes + 1, script_.Count("Subscribe"));
    const std::string report = "OnSubscribeResult 0 " + remote;
    const int reports = listener_.Count(report);
    script_.listener->OnSubscribeResult(InvokeOf("Subscribe"), 0, local, "tid-sub");
    ASSERT_TRUE(listener_.WaitForCount(report, reports + 1));
  }
  // The events since `from`.
  // The events from index `from` on, without the statistics cycle's
  // OnKivRTC* reports (every 2000 ms while joined).
  std::vector<std::string> EventsFrom(size_t from) {
    const std::vector<std::string> all = listener_.events();
    std::vector<std::string> kept;
    for (size_t i = from; i < all.size(); ++i) {
      if (all[i].rfind("OnKivRTC", 0) != 0) kept.push_back(all[i]);
    }
    return kept;
  }

  rtc::ScopedFakeClock clock_;
};

}  // namespace sdk_test

#endif  // UA_API_SDK_IMPL_SDK_STREAM_TEST_FIXTURE_H_

#ifndef UA_API_SDK_IMPL_SDK_MONITOR_TEST_FIXTURE_H_
#define UA_API_SDK_IMPL_SDK_MONITOR_TEST_FIXTURE_H_

// The SDK core on the fake clock, joined with a local publish and one
// subscription, for the statistics and connection monitoring tests.

#include <string>
#include <vector>

#include "ua/api/sdk_impl/kiv_sdk_test_fixture.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace sdk_test {

// The call ids the scripted results hand out.
constexpr char kPublishCallId[] = "pub-call";
constexpr char kRemoteCallId[] = "remote-a";
constexpr char kSubscribeCallId[] = "sub-call";

class SdkMonitorTest : public SdkCoreTest {
 protected:
  void SetUp() override {
    clock_.AdvanceTimeMillis(1000000);
    SdkCoreTest::SetUp();
  }

  // Lets the looper run what is due, and then the listener events those
  // tasks raised (the event proxy posts them behind the first flush).
  void Settle() {
    Flush();
    Flush();
  }
  // Moves the fake clock and settles what became due.
  void Advance(int64_t ms) {
    clock_.AdvanceTimeMillis(ms);
    Settle();
  }

  // Created and joined, with camera and audio published as kPublishCallId
  // and kRemoteCallId subscribed as kSubscribeCallId.
  void JoinWithStreams() {
    ASSERT_NE(nullptr, Create());
    JoinToJoined();
    SdkPublishConfig publish;
    publish.camera_large = true;
    publish.audio = true;
    const int publishes = script_.Count("Publish"), subscribes = script_.Count("Subscribe");
    ASSERT_EQ(0, sdk_->Publish(publish));
    ASSERT_TRUE(script_.WaitFor("Publish", publishes + 1));
    script_.listener->OnPublishResult(script_.Last("Publish").invoke_id, 0, kPublishCallId, "t");
    ASSERT_TRUE(listener_.WaitFor(std::string("OnPublishResult 0 ") + kPublishCallId));
    SdkSubscribeConfig subscribe;
    subscribe.stream_label = "remote_stream";
    subscribe.camera_large_label = "quorix_video_camera_large";
    subscribe.audio_label = "quorix_audio";
    ASSERT_EQ(0, sdk_->Subscribe(kRemoteCallId, subscribe));
    ASSERT_TRUE(script_.WaitFor("Subscribe", subscribes + 1));
    script_.listener->OnSubscribeResult(script_.Last("Subscribe").invoke_id, 0, kSubscribeCallId,
                                        "t");
    ASSERT_TRUE(listener_.WaitFor(std::string("OnSubscribeResult 0 ") + kRemoteCallId));
    Settle();
  }

  // The recorded events that start with one of `prefixes`, in order.
  std::vector<std::string> Events(const std::vector<std::string>& prefixes) {
    std::vector<std::string> kept;
    for (const std::string& event : listener_.events()) {
      for (const std::string& prefix : prefixes) {
        if (event.rfind(prefix, 0) == 0) {
          kept.push_back(event);
          break;
        }
      }
    }
    return kept;
  }

  rtc::ScopedFakeClock clock_;
};

}  // namespace sdk_test

#endif  // UA_API_SDK_IMPL_SDK_MONITOR_TEST_FIXTURE_H_

#ifndef UA_API_SDK_IMPL_KIV_SDK_TEST_FIXTURE_H_
#define UA_API_SDK_IMPL_KIV_SDK_TEST_FIXTURE_H_

// The fixture of the SDK core tests: a scripted provider, a recording
// listener, a storage root, and helpers that drive a join. Tests only.

#include <future>
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/sdk_looper.h"
#include "ua/api/sdk_impl/sdk_test_peers.h"
#include "webrtc/rtc_base/mutex.h"

namespace sdk_test {

class SdkCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentScript() = &script_;
    SetSdkMediaProviderFactory(&ScriptedProviderFactory);
    KivSDKInterfaceImpl::SetLogRootPath(root_.path());
    KivSDKInterfaceImpl::SetHostResolverForTesting(
        [this](const std::string& url, std::vector<std::string>* addresses) {
          rtc::MutexLock hold(&dns_mutex_);
          dns_queries_.push_back(url);
          auto it = dns_answers_.find(url);
          if (it == dns_answers_.end()) return false;
          *addresses = it->second;
          return true;
        });
  }
  void TearDown() override {
    if (sdk_) KivSDKInterfaceImpl::Destroy(sdk_);
    sdk_ = nullptr;
    KivSDKInterfaceImpl::SetHostResolverForTesting(nullptr);
    SetSdkMediaProviderFactory(nullptr);
    CurrentScript() = nullptr;
  }

  KivSDKInterfaceImpl* Create(const std::string& extras = "{}") {
    sdk_ = KivSDKInterfaceImpl::Create(&listener_, extras, nullptr, nullptr);
    return sdk_;
  }

  // A complete request; its allocation server refuses connections at once,
  // so the remote configuration fetch fails fast unless a test serves it.
  JoinRequestInfo Request(const std::vector<std::string>& gslb = {"http://127.0.0.1:9"}) {
    JoinRequestInfo r;
    r.channel = "room1";
    r.user_id = "user1";
    r.appid = "app1";
    r.nonce = "NONCE-SECRET-4711";
    r.token = "TOKEN-SECRET-0815";
    r.gslb = gslb;
    r.agent = {"http://agent.example:8080"};
    r.timestamp = 1700000000;
    return r;
  }

  void AnswerDns(const std::string& url, const std::vector<std::string>& addresses) {
    rtc::MutexLock hold(&dns_mutex_);
    dns_answers_[url] = addresses;
  }
  std::vector<std::string> DnsQueries() {
    rtc::MutexLock hold(&dns_mutex_);
    return dns_queries_;
  }

  // Runs `body` on the SDK looper and waits for it: everything posted before
  // has run by then.
  void Flush() {
    std::promise<void> done;
    PostNamedTask(sdk_->looper_handle(), "test::Flush", [&] { done.set_value(); });
    done.get_future().wait();
  }

  // JoinRoom with a request through allocation to the joined state.
  void JoinToJoined(const JoinRequestInfo& request) {
    const int gslbs = script_.Count("Gslb"), joins = script_.Count("JoinChannel");
    const int results = listener_.Count("OnJoinChannelResult 0");
    ASSERT_EQ(0, sdk_->JoinRoom(request, "alice"));
    ASSERT_TRUE(script_.WaitFor("Gslb", gslbs + 1));
    script_.listener->OnGslbResult(script_.Last("Gslb").invoke_id, 0);
    ASSERT_TRUE(script_.WaitFor("JoinChannel", joins + 1));
    script_.listener->OnJoinRoomResult(script_.Last("JoinChannel").invoke_id, 0, "tid-join");
    ASSERT_TRUE(listener_.WaitForCount("OnJoinChannelResult 0", results + 1));
    Flush();
    ASSERT_EQ(SDK_STATE_JOINED, sdk_->state());
  }
  void JoinToJoined() { JoinToJoined(Request()); }

  void LeaveToIdle() {
    const int leaves = script_.Count("LeaveChannel");
    sdk_->LeaveChannel();
    ASSERT_TRUE(script_.WaitFor("LeaveChannel", leaves + 1));
    const int results = listener_.Count("OnLeaveChannelResult 0");
    script_.listener->OnLeaveChannelResult(script_.Last("LeaveChannel").invoke_id, 0, "tid-l");
    ASSERT_TRUE(listener_.WaitForCount("OnLeaveChannelResult 0", results + 1));
    Flush();
    ASSERT_EQ(SDK_STATE_IDLE, sdk_->state());
  }

  kiv_test::ScopedTempDir root_;
  ProviderScript script_;
  RecordingListener listener_;
  KivSDKInterfaceImpl* sdk_ = nullptr;
  rtc::Mutex dns_mutex_;
  std::map<std::string, std::vector<std::string>> dns_answers_ RTC_GUARDED_BY(dns_mutex_);
  std::vector<std::string> dns_queries_ RTC_GUARDED_BY(dns_mutex_);
};

}  // namespace sdk_test

#endif  // UA_API_SDK_IMPL_KIV_SDK_TEST_FIXTURE_H_

// Both kinds of statistics as a peer connection hands them out, over the real
// factory, session and transport controller with a scripted media engine.

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/pump_until.h"
#include "webrtc/api/peerconnectionproxy.h"
#include "webrtc/api/stats/rtcstats_objects.h"
#include "webrtc/api/stats/rtcstatscollectorcallback.h"
#include "webrtc/api/stats/rtcstatsreport.h"
#include "webrtc/media/base/fakemediaengine.h"
#include "webrtc/p2p/client/basicportallocator.h"
#include "webrtc/p2p/client/fake_network_manager.h"
#include "webrtc/pc/peerconnection.h"
#include "webrtc/pc/peerconnectionfactory.h"
#include "webrtc/pc/quietpeerconnectionobserver.h"
#include "webrtc/pc/scopedconnectmode.h"
#include "webrtc/pc/webrtcsessiontestfixture.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {
namespace {

class RecordingStatsObserver : public StatsObserver {
 public:
  void OnComplete(const StatsReports& reports) override {
    ++calls;
    ids.clear();
    for (const StatsReport* report : reports)
      ids.push_back(report->id()->ToString());
  }
  int calls = 0;
  std::vector<std::string> ids;
};

class CountingRtcCallback : public RTCStatsCollectorCallback {
 public:
  void OnReportReady(const rtc::scoped_refptr<const RTCStatsReport>& report) override {
    ++calls;
    last = report;
  }
  int calls = 0;
  rtc::scoped_refptr<const RTCStatsReport> last;
};

class StatsCollectorPeerConnectionTest : public testing::Test {
 protected:
  StatsCollectorPeerConnectionTest()
      : network_thread_(rtc::Thread::CreateWithSocketServer()),
        worker_thread_(rtc::Thread::Create()),
        mode_(2) {
    network_thread_->Start();
    worker_thread_->Start();
    factory_ = CreateModularPeerConnectionFactory(
        network_thread_.get(), worker_thread_.get(), rtc::Thread::Current(),
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        std::make_unique<cricket::FakeMediaEngine>(), nullptr, nullptr);
    RTCConfiguration configuration;
    configuration.certificates.push_back(MakeTestCertificate());
    proxy_ = factory_->CreatePeerConnection(
        configuration,
        std::make_unique<cricket::BasicPortAllocator>(&network_manager_, nullptr),
        nullptr, &observer_);
  }
  ~StatsCollectorPeerConnectionTest() override {
    proxy_ = nullptr;
    factory_ = nullptr;
    kiv_test::RunPosted();
  }

  std::unique_ptr<rtc::Thread> network_thread_;
  std::unique_ptr<rtc::Thread> worker_thread_;
  ScopedConnectMode mode_;
  rtc::FakeNetworkManager network_manager_;
  rtc::scoped_refptr<PeerConnectionFactoryInterface> factory_;
  QuietPeerConnectionObserver observer_;
  rtc::scoped_refptr<PeerConnectionInterface> proxy_;
};

TEST_F(StatsCollectorPeerConnectionTest, ReportsArriveAfterTheCallReturned) {
  ASSERT_NE(proxy_, nullptr);
  rtc::scoped_refptr<RecordingStatsObserver> observer(
      new rtc::RefCountedObject<RecordingStatsObserver>());
  ASSERT_TRUE(proxy_->GetStats(observer.get(), nullptr,
                               PeerConnectionInterface::kStatsOutputLevelStandard));
  EXPECT_EQ(observer->calls, 0);
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return observer->calls == 1; }));
  ASSERT_FALSE(observer->ids.empty());
  EXPECT_EQ(observer->ids[0].rfind("googLibjingleSession_", 0), 0u)
      << observer->ids[0];
}

// The RTC report of a real peer connection comes after the call returned,
// once, and carries the peer connection's own object.
TEST_F(StatsCollectorPeerConnectionTest, RtcReportOfARealPeerConnection) {
  ASSERT_NE(proxy_, nullptr);
  rtc::scoped_refptr<CountingRtcCallback> callback(
      new rtc::RefCountedObject<CountingRtcCallback>());
  proxy_->GetStats(callback.get());
  EXPECT_EQ(callback->calls, 0);
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return callback->calls == 1; }));
  const RTCStats* pc = callback->last->Find("RTCPeerConnection");
  ASSERT_NE(pc, nullptr);
  const auto& stats = pc->cast_to<RTCPeerConnectionStats>();
  ASSERT_TRUE(stats.data_channels_opened.is_defined());
  EXPECT_EQ(*stats.data_channels_opened, 0u);
  kiv_test::RunPosted();
  EXPECT_EQ(callback->calls, 1);
}

// Destroyed with an RTC gathering under way and a legacy answer still
// queued: waiting for the gathering dispatches nothing that reaches the
// destroyed legacy collector, and the queued answer is dropped.
TEST_F(StatsCollectorPeerConnectionTest, DestroyedWithAGatheringAndAnAnswerPending) {
  ASSERT_NE(proxy_, nullptr);
  rtc::scoped_refptr<RecordingStatsObserver> observer(
      new rtc::RefCountedObject<RecordingStatsObserver>());
  rtc::scoped_refptr<CountingRtcCallback> callback(
      new rtc::RefCountedObject<CountingRtcCallback>());
  ASSERT_TRUE(proxy_->GetStats(observer.get(), nullptr,
                               PeerConnectionInterface::kStatsOutputLevelStandard));
  proxy_->GetStats(callback.get());
  proxy_ = nullptr;
  kiv_test::RunPosted();
  EXPECT_EQ(observer->calls, 0);
}

}  // namespace
}  // namespace webrtc

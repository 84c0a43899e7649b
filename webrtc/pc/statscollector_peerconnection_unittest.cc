// Both kinds of statistics as a peer connection hands them out, over the real
// factory, session and transport controller with a scripted media engine.

#include <string.h>

#include <map>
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
#include "webrtc/pc/opensslfingerprint.h"
#include "webrtc/pc/peerconnection.h"
#include "webrtc/pc/peerconnectionfactory.h"
#include "webrtc/pc/quietpeerconnectionobserver.h"
#include "webrtc/pc/scopedconnectmode.h"
#include "webrtc/pc/webrtcsdp.h"
#include "webrtc/pc/webrtcsessiontestfixture.h"
#include "webrtc/rtc_base/fake_clock.h"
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

// The certificate reports of a legacy answer: fingerprint and Base64 DER
// by report id.
class CertificateReportsObserver : public StatsObserver {
 public:
  void OnComplete(const StatsReports& reports) override {
    for (const StatsReport* report : reports) {
      if (report->type() != StatsReport::kStatsReportTypeCertificate)
        continue;
      certificates[report->id()->ToString()] = {
          report->FindValue(StatsReport::kStatsValueNameFingerprint)->ToString(),
          report->FindValue(StatsReport::kStatsValueNameDerBase64)->ToString()};
    }
    done = true;
  }
  std::map<std::string, std::pair<std::string, std::string>> certificates;
  bool done = false;
};

class OfferObserver : public CreateSessionDescriptionObserver {
 public:
  void OnSuccess(SessionDescriptionInterface* desc) override { description.reset(desc); }
  void OnFailure(const std::string& error) override { failure = error; }
  std::unique_ptr<SessionDescriptionInterface> description;
  std::string failure;
};

class ApplyObserver : public SetSessionDescriptionObserver {
 public:
  void OnSuccess() override { result = "success"; }
  void OnFailure(const std::string& error) override { result = "failure " + error; }
  std::string result;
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

  // The text of the peer connection's offer with audio and video.
  std::string CreateOfferText() {
    rtc::scoped_refptr<OfferObserver> observer(new rtc::RefCountedObject<OfferObserver>());
    PeerConnectionInterface::RTCOfferAnswerOptions options;
    options.offer_to_receive_audio = 1;
    options.offer_to_receive_video = 1;
    proxy_->CreateOffer(observer.get(), options);
    EXPECT_TRUE(kiv_test::PumpUntil(
        [&] { return observer->description || !observer->failure.empty(); }))
        << observer->failure;
    std::string sdp;
    if (observer->description)
      observer->description->ToString(&sdp);
    return sdp;
  }
  // "success" or "failure <text>" for |sdp| applied as the local offer.
  std::string SetLocalOffer(const std::string& sdp) {
    rtc::scoped_refptr<ApplyObserver> observer(new rtc::RefCountedObject<ApplyObserver>());
    proxy_->SetLocalDescription(observer.get(),
                                CreateSessionDescription("offer", sdp, nullptr).release());
    EXPECT_TRUE(kiv_test::PumpUntil([&] { return !observer->result.empty(); }));
    return observer->result;
  }
  WebRtcSession* session() {
    return static_cast<PeerConnectionProxyWithInternal<PeerConnection>*>(proxy_.get())
        ->internal()
        ->session();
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

// The local certificate of a real peer connection, as both collectors
// report it: openssl reads the report's DER to the report's fingerprint,
// which names the report and is the local description's a=fingerprint.
TEST_F(StatsCollectorPeerConnectionTest, CertificateReportsMatchOpensslAndTheLocalDescription) {
  ASSERT_NE(proxy_, nullptr);
  const std::string offer = CreateOfferText();
  ASSERT_EQ("success", SetLocalOffer(offer));

  rtc::scoped_refptr<CountingRtcCallback> callback(
      new rtc::RefCountedObject<CountingRtcCallback>());
  proxy_->GetStats(callback.get());
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return callback->calls == 1; }));
  std::vector<const RTCCertificateStats*> rtc_certificates;
  for (const RTCStats& stats : *callback->last) {
    if (stats.type_name() == std::string(RTCCertificateStats::kType))
      rtc_certificates.push_back(&stats.cast_to<RTCCertificateStats>());
  }
  ASSERT_EQ(1u, rtc_certificates.size());
  const RTCCertificateStats& rtc_certificate = *rtc_certificates[0];
  const std::string fingerprint = *rtc_certificate.fingerprint;
  EXPECT_EQ(OpensslSha256Fingerprint(*rtc_certificate.base64_certificate), fingerprint);
  EXPECT_EQ("RTCCertificate_" + fingerprint, rtc_certificate.id());
  EXPECT_NE(std::string::npos, offer.find("a=fingerprint:sha-256 " + fingerprint + "\r\n"))
      << offer;

  rtc::scoped_refptr<CertificateReportsObserver> observer(
      new rtc::RefCountedObject<CertificateReportsObserver>());
  ASSERT_TRUE(proxy_->GetStats(observer.get(), nullptr,
                               PeerConnectionInterface::kStatsOutputLevelStandard));
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return observer->done; }));
  ASSERT_EQ(1u, observer->certificates.size());
  const auto& legacy = *observer->certificates.begin();
  EXPECT_EQ("googCertificate_" + fingerprint, legacy.first);
  EXPECT_EQ(fingerprint, legacy.second.first);
  EXPECT_EQ(OpensslSha256Fingerprint(legacy.second.second), fingerprint);
}

// The legacy collector's worker cycle reads the voice and video channels on
// the worker thread while the signalling thread creates and destroys them
// (offers with the sections kept, then rejected). Its reads neither race
// those changes (ThreadSanitizer) nor reach a destroyed channel
// (AddressSanitizer).
TEST_F(StatsCollectorPeerConnectionTest, WorkerCycleReadsChannelsThatComeAndGo) {
  ASSERT_NE(proxy_, nullptr);
  rtc::ScopedFakeClock clock(rtc::TimeNanos());
  const std::string offer = CreateOfferText();
  std::string rejected = offer;
  for (const char* media : {"m=audio ", "m=video "}) {
    const size_t at = rejected.find(media);
    ASSERT_NE(std::string::npos, at) << offer;
    const size_t port = at + strlen(media);
    rejected.replace(port, rejected.find(' ', port) - port, "0");
  }

  // The non-blocking refresh starts the cycles.
  StatsReports reports;
  ASSERT_TRUE(proxy_->GetStats(nullptr, PeerConnectionInterface::kStatsOutputLevelStandard,
                               &reports));
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ("success", SetLocalOffer(offer));
    ASSERT_NE(nullptr, session()->voice_channel());
    ASSERT_NE(nullptr, session()->video_channel());
    clock.AdvanceTimeMillis(1000);  // the cycles are due
    ASSERT_EQ("success", SetLocalOffer(rejected));
    ASSERT_EQ(nullptr, session()->voice_channel());
    ASSERT_EQ(nullptr, session()->video_channel());
    clock.AdvanceTimeMillis(1000);
  }
  ASSERT_EQ("success", SetLocalOffer(offer));
  // A refresh over what the cycles gathered meanwhile still answers.
  clock.AdvanceTimeMillis(1000);
  ASSERT_TRUE(proxy_->GetStats(nullptr, PeerConnectionInterface::kStatsOutputLevelStandard,
                               &reports));
  EXPECT_FALSE(reports.empty());
}

// Closed just as the legacy collector's worker cycle is due: the cycle reads
// the session's call on the worker thread, where Close lets it go (and the
// peer connection then destroys it), and runs no more afterwards. Clean
// under ThreadSanitizer and AddressSanitizer. Without channels nothing else
// the cycle and Close do orders the two.
TEST_F(StatsCollectorPeerConnectionTest, ClosedWhileTheWorkerCycleRuns) {
  ASSERT_NE(proxy_, nullptr);
  rtc::ScopedFakeClock clock(rtc::TimeNanos());
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    if (round > 0) {
      RTCConfiguration configuration;
      configuration.certificates.push_back(MakeTestCertificate());
      proxy_ = factory_->CreatePeerConnection(
          configuration, std::make_unique<cricket::BasicPortAllocator>(&network_manager_, nullptr),
          nullptr, &observer_);
      ASSERT_NE(proxy_, nullptr);
    }
    StatsReports reports;
    ASSERT_TRUE(proxy_->GetStats(nullptr, PeerConnectionInterface::kStatsOutputLevelStandard,
                                 &reports));
    clock.AdvanceTimeMillis(1000);  // the next worker cycle is due
    proxy_->Close();
    clock.AdvanceTimeMillis(3000);
    ASSERT_TRUE(proxy_->GetStats(nullptr, PeerConnectionInterface::kStatsOutputLevelStandard,
                                 &reports));
    proxy_ = nullptr;
    kiv_test::RunPosted();
  }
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

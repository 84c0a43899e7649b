// Gathering through a whole peer connection from the factory, over a real
// network manager, in a network namespace the test makes: one veth end with
// a non-loopback address. The candidates are
// real host candidates of that address, trickled through the observer only
// after the offer and its local application were reported.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/pump_until.h"
#include "test/support/recorded_lines.h"
#include "test/support/scoped_net_namespace.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/tshark_capture.h"
#include "webrtc/media/base/fakemediaengine.h"
#include "webrtc/p2p/client/basicportallocator.h"
#include "webrtc/pc/peerconnection.h"
#include "webrtc/pc/peerconnectionfactory.h"
#include "webrtc/pc/quietpeerconnectionobserver.h"
#include "webrtc/pc/scopedconnectmode.h"
#include "webrtc/pc/webrtcsessiontestfixture.h"
#include "webrtc/rtc_base/network.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {
namespace {

const char kHostIp[] = "198.51.100.1";
// The address whose route tells the network manager its default local
// address; a connected datagram socket sends nothing there.
const char kProbeIp[] = "198.51.100.2";

// Everything the peer connection and the description observers report, in
// one ordered record.
class OrderedObserver : public QuietPeerConnectionObserver {
 public:
  void OnIceGatheringChange(PeerConnectionInterface::IceGatheringState state) override {
    events.Add("gathering " + std::to_string(state));
  }
  void OnIceCandidate(const IceCandidateInterface* candidate) override {
    const cricket::Candidate& c = candidate->candidate();
    events.Add("candidate " + candidate->sdp_mid() + " " + c.type() + " " + c.protocol() + " " +
               c.address().ipaddr().ToString());
  }

  kiv_test::RecordedLines events;
};

class OrderedCreateObserver : public CreateSessionDescriptionObserver {
 public:
  explicit OrderedCreateObserver(kiv_test::RecordedLines* events) : events_(events) {}
  void OnSuccess(SessionDescriptionInterface* desc) override {
    description.reset(desc);
    events_->Add("offer created");
  }
  void OnFailure(const std::string& error) override { events_->Add("offer failed " + error); }

  std::unique_ptr<SessionDescriptionInterface> description;

 private:
  kiv_test::RecordedLines* const events_;
};

class OrderedSetObserver : public SetSessionDescriptionObserver {
 public:
  explicit OrderedSetObserver(kiv_test::RecordedLines* events) : events_(events) {}
  void OnSuccess() override { events_->Add("offer applied"); }
  void OnFailure(const std::string& error) override { events_->Add("offer refused " + error); }

 private:
  kiv_test::RecordedLines* const events_;
};

// Creates the offer of |proxy| (audio only), applies it and waits until
// gathering completes; false, with what was reported, when it does not.
testing::AssertionResult OfferAndGather(PeerConnectionInterface* proxy,
                                        kiv_test::RecordedLines* events) {
  rtc::scoped_refptr<OrderedCreateObserver> create(
      new rtc::RefCountedObject<OrderedCreateObserver>(events));
  PeerConnectionInterface::RTCOfferAnswerOptions options;
  options.offer_to_receive_audio = 1;
  proxy->CreateOffer(create.get(), options);
  if (!kiv_test::PumpUntil([&] { return create->description != nullptr; }))
    return testing::AssertionFailure() << "no offer: " << testing::PrintToString(events->Lines());
  rtc::scoped_refptr<OrderedSetObserver> set(
      new rtc::RefCountedObject<OrderedSetObserver>(events));
  proxy->SetLocalDescription(set.get(), create->description.release());
  if (!kiv_test::PumpUntil([&] { return events->Has("gathering 2"); }, 20000)) {
    return testing::AssertionFailure() << "gathering did not complete: "
                                       << testing::PrintToString(events->Lines());
  }
  return testing::AssertionSuccess();
}

// The namespace with its veth pair, made before the threads so that they,
// and every socket they open, live in it. Nothing of it outlives the test:
// the namespace has no name and goes with its last thread.
class NamespacedNetwork {
 public:
  NamespacedNetwork() {
    if (!namespace_.ok()) {
      error_ = namespace_.error();
      return;
    }
    ok_ = namespace_.Run({"ip", "link", "set", "lo", "up"}) &&
          namespace_.Run({"ip", "link", "add", "kivpcra", "type", "veth", "peer", "name",
                          "kivpcrb"}) &&
          namespace_.Run({"ip", "addr", "add", std::string(kHostIp) + "/24", "dev", "kivpcra"}) &&
          namespace_.Run({"ip", "link", "set", "kivpcra", "up"}) &&
          namespace_.Run({"ip", "link", "set", "kivpcrb", "up"});
    if (!ok_)
      error_ = "cannot build the veth pair in the namespace";
  }

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  kiv_test::ScopedNetNamespace namespace_;
  bool ok_ = false;
  std::string error_;
};

// How a case gathers: with or without a candidate pool (which gathers from
// creation on), over the test's allocator or the factory's own, whose
// network manager gets the probe address from the process-wide setting.
struct GatheringCase {
  const char* name;
  int pool_size;
  bool factory_allocator;
};

class PeerConnectionGatheringTest : public testing::TestWithParam<GatheringCase> {
 protected:
  void SetUp() override {
    if (!network_.ok())
      GTEST_SKIP() << "no network namespace: " << network_.error();
    if (GetParam().factory_allocator)
      SetDefaultRouteProbeAddresses(ProbeAddress(), rtc::IPAddress());
    network_thread_ = rtc::Thread::CreateWithSocketServer();
    worker_thread_ = rtc::Thread::Create();
    ASSERT_TRUE(network_thread_->Start());
    ASSERT_TRUE(worker_thread_->Start());
    factory_ = CreateModularPeerConnectionFactory(
        network_thread_.get(), worker_thread_.get(), rtc::Thread::Current(), nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr, std::make_unique<cricket::FakeMediaEngine>(), nullptr,
        nullptr);
    ASSERT_TRUE(factory_);
  }

  static rtc::IPAddress ProbeAddress() {
    rtc::IPAddress probe;
    EXPECT_TRUE(rtc::IPFromString(kProbeIp, &probe));
    return probe;
  }

  // The test's allocator over a real network manager, whose default local
  // address (the one host candidates of the peer connection's any-address
  // networks carry) is found through the route to |kProbeIp|; null for the
  // factory's own.
  std::unique_ptr<cricket::PortAllocator> MakeAllocator() {
    if (GetParam().factory_allocator)
      return nullptr;
    network_manager_ = std::make_unique<rtc::BasicNetworkManager>();
    network_manager_->set_default_route_probe_addresses(ProbeAddress(), rtc::IPAddress());
    return std::make_unique<cricket::BasicPortAllocator>(network_manager_.get(), nullptr);
  }

  void TearDown() override {
    proxy_ = nullptr;
    factory_ = nullptr;
    kiv_test::RunPosted();
    ResetDefaultRouteProbeAddresses();
    // The network manager is used and goes on the network thread.
    if (network_thread_)
      network_thread_->Invoke<void>(RTC_FROM_HERE, [this] { network_manager_.reset(); });
    worker_thread_.reset();
    network_thread_.reset();
  }

  NamespacedNetwork network_;
  ScopedConnectMode mode_{2};
  std::unique_ptr<rtc::Thread> network_thread_;
  std::unique_ptr<rtc::Thread> worker_thread_;
  std::unique_ptr<rtc::BasicNetworkManager> network_manager_;
  rtc::scoped_refptr<PeerConnectionFactoryInterface> factory_;
  OrderedObserver observer_;
  rtc::scoped_refptr<PeerConnectionInterface> proxy_;
};

// In every case the observer hears of the created offer and of its
// application before the first candidate; the one host candidate is the
// namespace's address, none is of loopback, and gathering completes after
// the last candidate.
TEST_P(PeerConnectionGatheringTest, HostCandidatesTrickleAfterTheOfferWasReported) {
  RTCConfiguration configuration;
  configuration.certificates.push_back(MakeTestCertificate());
  configuration.ice_candidate_pool_size = GetParam().pool_size;
  proxy_ = factory_->CreatePeerConnection(configuration, MakeAllocator(), nullptr, &observer_);
  ASSERT_TRUE(proxy_);
  kiv_test::RecordedLines& events = observer_.events;

  ASSERT_TRUE(OfferAndGather(proxy_.get(), &events));

  const std::vector<std::string> lines = events.Lines();
  size_t created = lines.size(), applied = lines.size(), first_candidate = lines.size();
  size_t last_candidate = 0, complete = lines.size();
  int host_candidates = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line == "offer created")
      created = std::min(created, i);
    if (line == "offer applied")
      applied = std::min(applied, i);
    if (line == "gathering 2")
      complete = std::min(complete, i);
    if (line.rfind("candidate ", 0) != 0)
      continue;
    first_candidate = std::min(first_candidate, i);
    last_candidate = i;
    EXPECT_EQ(line.find("127.0.0.1"), std::string::npos) << line;
    if (line == std::string("candidate audio local udp ") + kHostIp)
      ++host_candidates;
  }
  EXPECT_EQ(1, host_candidates) << testing::PrintToString(lines);
  EXPECT_LT(created, applied) << testing::PrintToString(lines);
  EXPECT_LT(applied, first_candidate) << testing::PrintToString(lines);
  EXPECT_LT(last_candidate, complete) << testing::PrintToString(lines);
  EXPECT_EQ(PeerConnectionInterface::kIceGatheringComplete, proxy_->ice_gathering_state());
}

INSTANTIATE_TEST_SUITE_P(Allocators, PeerConnectionGatheringTest,
                         testing::Values(GatheringCase{"NoPool", 0, false},
                                         GatheringCase{"PoolOfOne", 1, false},
                                         GatheringCase{"FactoryAllocator", 0, true},
                                         GatheringCase{"FactoryAllocatorPoolOfOne", 1, true}),
                         [](const testing::TestParamInfo<GatheringCase>& info) {
                           return std::string(info.param.name);
                         });

// The factory as a program gets it, with the probe addresses it starts with,
// in a namespace whose only non-loopback address is |kProductionHostIp|, with
// or without default routes (IPv4 and IPv6) through its veth end. tshark
// watches every interface of the namespace.
class ProductionRouteProbeTest : public testing::Test {
 protected:
  static constexpr char kProductionHostIp[] = "203.0.113.2";

  bool BuildNetwork(bool default_routes) {
    const char* veth = "kivpcpa";
    if (!(namespace_.Run({"ip", "link", "set", "lo", "up"}) &&
          namespace_.Run({"ip", "link", "add", veth, "type", "veth", "peer", "name", "kivpcpb"}) &&
          namespace_.Run({"ip", "addr", "add", std::string(kProductionHostIp) + "/24", "dev", veth}) &&
          namespace_.Run({"ip", "link", "set", veth, "up"}) &&
          namespace_.Run({"ip", "link", "set", "kivpcpb", "up"})))
      return false;
    if (!default_routes)
      return true;
    return namespace_.Run({"ip", "route", "add", "default", "dev", veth}) &&
           namespace_.Run({"ip", "-6", "addr", "add", "fd00:47::2/64", "dev", veth, "nodad"}) &&
           namespace_.Run({"ip", "-6", "route", "add", "default", "dev", veth});
  }

  // Gathers through a peer connection of the plain factory (no allocator of
  // the test's, no probe address set); the observer's lines.
  std::vector<std::string> GatherWithTheFactory() {
    network_thread_ = rtc::Thread::CreateWithSocketServer();
    worker_thread_ = rtc::Thread::Create();
    EXPECT_TRUE(network_thread_->Start());
    EXPECT_TRUE(worker_thread_->Start());
    factory_ = CreateModularPeerConnectionFactory(
        network_thread_.get(), worker_thread_.get(), rtc::Thread::Current(), nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr, std::make_unique<cricket::FakeMediaEngine>(), nullptr,
        nullptr);
    if (!factory_) {
      ADD_FAILURE() << "no factory";
      return {};
    }
    RTCConfiguration configuration;
    configuration.certificates.push_back(MakeTestCertificate());
    proxy_ = factory_->CreatePeerConnection(configuration, nullptr, nullptr, &observer_);
    if (!proxy_) {
      ADD_FAILURE() << "no peer connection";
      return {};
    }
    EXPECT_TRUE(OfferAndGather(proxy_.get(), &observer_.events));
    return observer_.events.Lines();
  }

  void TearDown() override {
    proxy_ = nullptr;
    factory_ = nullptr;
    kiv_test::RunPosted();
    worker_thread_.reset();
    network_thread_.reset();
  }

  static int HostCandidates(const std::vector<std::string>& lines) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.rfind("candidate audio local udp ", 0) == 0;
    }));
  }

  kiv_test::ScopedNetNamespace namespace_;
  ScopedConnectMode mode_{2};
  std::unique_ptr<rtc::Thread> network_thread_;
  std::unique_ptr<rtc::Thread> worker_thread_;
  rtc::scoped_refptr<PeerConnectionFactoryInterface> factory_;
  OrderedObserver observer_;
  rtc::scoped_refptr<PeerConnectionInterface> proxy_;
};

// The built-in probe addresses find the default route's address, and the
// look-up sends nothing towards them: no datagram, no address resolution.
TEST_F(ProductionRouteProbeTest, DefaultRouteGivesTheHostCandidateWithoutAPacketToTheProbes) {
  if (!namespace_.ok())
    GTEST_SKIP() << "no network namespace: " << namespace_.error();
  if (!kiv_test::TsharkCapture::Available())
    GTEST_SKIP() << "no tshark";
  ASSERT_TRUE(BuildNetwork(/*default_routes=*/true));
  kiv_test::ScopedTempDir dir("kiv_route_probe_");
  kiv_test::TsharkCapture capture("any", dir.File("any.pcapng"), "127.0.0.1");
  ASSERT_TRUE(capture.started()) << capture.error();

  const std::vector<std::string> lines = GatherWithTheFactory();
  EXPECT_EQ(1, std::count(lines.begin(), lines.end(),
                          std::string("candidate audio local udp ") + kProductionHostIp))
      << testing::PrintToString(lines);

  ASSERT_TRUE(capture.Stop());
  const std::string towards_the_probes =
      std::string("ip.dst == ") + kDefaultRouteProbeIpv4 + " || ipv6.dst == " +
      kDefaultRouteProbeIpv6 + " || arp.dst.proto_ipv4 == " + kDefaultRouteProbeIpv4 +
      " || icmpv6.nd.ns.target_address == " + kDefaultRouteProbeIpv6;
  EXPECT_EQ(std::vector<std::string>(), capture.Fields(towards_the_probes, {"frame.number"}));
  // The capture saw the namespace's traffic: the host candidate's own
  // address resolution or datagrams, at least the marker.
  EXPECT_FALSE(capture.Fields("udp", {"frame.number"}).empty());
}

// Without a default route the look-up answers none: no host candidate, and
// gathering still completes.
TEST_F(ProductionRouteProbeTest, NoDefaultRouteGivesNoHostCandidate) {
  if (!namespace_.ok())
    GTEST_SKIP() << "no network namespace: " << namespace_.error();
  ASSERT_TRUE(BuildNetwork(/*default_routes=*/false));
  const std::vector<std::string> lines = GatherWithTheFactory();
  EXPECT_EQ(0, HostCandidates(lines)) << testing::PrintToString(lines);
}

}  // namespace
}  // namespace webrtc

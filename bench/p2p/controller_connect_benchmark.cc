// Time from the first gathered candidate until DTLS is connected on both
// sides, between two transport controllers with host candidates on a veth
// pair: side A on this thread in a namespace of its own, side B on a network
// thread moved into a second namespace at the other end of the pair. The
// median of 20 connections is reported ("dtls_ms") beside the median time
// to ICE writable of the same connections ("ice_ms"), its reference. Needs
// root (it builds namespaces); skipped with a message otherwise.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "test/support/pump_until.h"
#include "test/support/scoped_net_namespace.h"
#include "test/transport/controller_side.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/sslidentity.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

using namespace cricket;  // NOLINT: the transport types are all used here.

constexpr char kSideAIp[] = "192.0.2.1";
constexpr char kSideBIp[] = "192.0.2.2";
constexpr int kConnections = 20;
constexpr int kConnectMs = 15000;

// A host-only side on |ip| (one network), run on |network|.
std::unique_ptr<kiv_test::ControllerSide> HostSide(
    rtc::Thread* network, const std::string& name, const std::string& ip, IceRole role,
    const rtc::scoped_refptr<rtc::RTCCertificate>& certificate) {
  auto side = std::make_unique<kiv_test::ControllerSide>(network, name, role, certificate);
  side->networks()->AddNetwork("veth", ip, rtc::ADAPTER_TYPE_ETHERNET);
  side->allocator()->set_flags(PORTALLOCATOR_DISABLE_STUN | PORTALLOCATOR_DISABLE_RELAY |
                               PORTALLOCATOR_DISABLE_TCP);
  return side;
}

// This thread in a new namespace (end "kivca" of the veth pair) and a
// network thread in a named one at the other end ("kivcb"). Removed on
// destruction.
class VethSides {
 public:
  VethSides() {
    if (!a_.ok()) {
      error_ = a_.error();
      return;
    }
    name_ = "kivbench-" + std::to_string(getpid());
    if (!a_.Run({"ip", "netns", "add", name_})) {
      error_ = "cannot add a named network namespace (ip netns add)";
      name_.clear();
      return;
    }
    const std::vector<std::string> in_b = {"ip", "netns", "exec", name_};
    auto b = [&](std::vector<std::string> argv) {
      argv.insert(argv.begin(), in_b.begin(), in_b.end());
      return a_.Run(argv);
    };
    bool built = a_.Run({"ip", "link", "add", "kivca", "type", "veth", "peer", "name", "kivcb",
                         "netns", name_}) &&
                 a_.Run({"ip", "addr", "add", std::string(kSideAIp) + "/24", "dev", "kivca"}) &&
                 a_.Run({"ip", "link", "set", "kivca", "up"}) &&
                 b({"ip", "addr", "add", std::string(kSideBIp) + "/24", "dev", "kivcb"}) &&
                 b({"ip", "link", "set", "kivcb", "up"});
    network_b_ = rtc::Thread::CreateWithSocketServer();
    built = built && network_b_->Start() && network_b_->Invoke<bool>(RTC_FROM_HERE, [&] {
      const int fd = open(("/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
      const bool entered = fd >= 0 && setns(fd, CLONE_NEWNET) == 0;
      if (fd >= 0)
        close(fd);
      return entered;
    });
    if (!built)
      error_ = "cannot build the veth pair";
    ok_ = built;
  }
  ~VethSides() {
    if (network_b_)
      network_b_->Stop();
    if (!name_.empty())
      a_.Run({"ip", "netns", "del", name_});
  }
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  rtc::Thread* network_b() { return network_b_.get(); }

 private:
  kiv_test::ScopedNetNamespace a_;
  std::string name_;
  std::unique_ptr<rtc::Thread> network_b_;
  bool ok_ = false;
  std::string error_;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_FirstCandidateToDtlsConnected(benchmark::State& state) {
  VethSides net;
  if (!net.ok()) {
    state.SkipWithError(("no namespaces here: " + net.error()).c_str());
    return;
  }
  const auto cert_a = rtc::RTCCertificate::Create(rtc::SSLIdentity::Generate("a", rtc::KeyParams()));
  const auto cert_b = rtc::RTCCertificate::Create(rtc::SSLIdentity::Generate("b", rtc::KeyParams()));
  // Host candidates: the relay-only variant starts gathering at the relay
  // phase.
  const int saved_rtc = webrtc::KivGlobalConfig::connect_to_which_rtc_;
  webrtc::KivGlobalConfig::connect_to_which_rtc_ = webrtc::KivGlobalConfig::kZephrinStandardRtc;
  std::vector<double> ice_ms, dtls_ms;
  for (auto _ : state) {
    for (int n = 0; n < kConnections; ++n) {
      std::unique_ptr<kiv_test::ControllerSide> a =
          HostSide(rtc::Thread::Current(), "a", kSideAIp, ICEROLE_CONTROLLING, cert_a);
      std::unique_ptr<kiv_test::ControllerSide> b =
          HostSide(net.network_b(), "b", kSideBIp, ICEROLE_CONTROLLED, cert_b);
      if (!a->dtls() || !b->dtls() ||
          !kiv_test::ControllerSide::Negotiate(a.get(), b.get(), nullptr)) {
        webrtc::KivGlobalConfig::connect_to_which_rtc_ = saved_rtc;
        state.SkipWithError("the controllers made no transports or refused a description");
        return;
      }
      int64_t writable_us = 0;
      const bool connected = kiv_test::PumpUntil(
          [&] {
            a->ForwardCandidates(b.get());
            b->ForwardCandidates(a.get());
            if (!writable_us && a->ice_writable() && b->ice_writable())
              writable_us = rtc::TimeMicros();
            return a->dtls_connected() && b->dtls_connected();
          },
          kConnectMs);
      if (!connected) {
        webrtc::KivGlobalConfig::connect_to_which_rtc_ = saved_rtc;
        state.SkipWithError("the controllers did not connect in time");
        return;
      }
      const int64_t connected_us = rtc::TimeMicros();
      // A side may connect before its own candidate is signalled.
      int64_t first_us = std::max(a->first_candidate_us(), b->first_candidate_us());
      for (int64_t us : {a->first_candidate_us(), b->first_candidate_us()})
        first_us = us ? std::min(first_us, us) : first_us;
      ice_ms.push_back((writable_us - first_us) / 1000.0);
      dtls_ms.push_back((connected_us - first_us) / 1000.0);
    }
  }
  webrtc::KivGlobalConfig::connect_to_which_rtc_ = saved_rtc;
  state.counters["ice_ms"] = Median(ice_ms);
  state.counters["dtls_ms"] = Median(dtls_ms);
}
BENCHMARK(BM_FirstCandidateToDtlsConnected)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

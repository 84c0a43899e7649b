// Packets per second both ways through coturn: bursts of ChannelData to
// turnutils_peer and its echoes back over a bound channel, beside the same
// bursts as plain UDP straight to the peer, in the same run. Needs root (it
// builds namespaces); skipped with a message otherwise.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "test/support/child_process.h"
#include "test/support/coturn_process.h"
#include "test/support/nat_network.h"
#include "test/support/pump_until.h"
#include "test/support/scoped_temp_dir.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/p2p/base/basicpacketsocketfactory.h"
#include "webrtc/p2p/base/connection.h"
#include "webrtc/p2p/base/turnport.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

using kiv_test::NatNetwork;

constexpr int kPeerPort = 3480;
constexpr int kBurst = 16;
constexpr size_t kPayloadSize = 160;

rtc::IPAddress Ip(const char* text) {
  rtc::IPAddress ip;
  rtc::IPFromString(text, &ip);
  return ip;
}

// coturn, the echoing peer and one TURN port with a bound channel to it,
// made once for every benchmark of the run.
class Relay : public sigslot::has_slots<> {
 public:
  Relay() : network_("kivin", "inside", Ip("192.0.2.0"), 24, rtc::ADAPTER_TYPE_ETHERNET) {
    if (!net_.ok()) {
      error_ = "no namespaces here: " + net_.error();
      return;
    }
    // No island call id: coturn does not know the attribute.
    webrtc::KivGlobalConfig::ice_flags = 3;
    coturn_ = kiv_test::StartCoturn(net_, dir_, {"--no-tls", "--mobility"});
    if (!coturn_) {
      error_ = "coturn did not start";
      return;
    }
    peer_ = std::make_unique<kiv_test::ChildProcess>(
        net_.ServerCommand(
            {"turnutils_peer", "-L", NatNetwork::kServerIp, "-p", std::to_string(kPeerPort)}),
        true);
    port_ = std::make_unique<cricket::TurnPort>(
        rtc::Thread::Current(), &factory_, &network_, Ip(NatNetwork::kInsideIp), 0, 0, "ufrag",
        "password",
        cricket::ProtocolAddress(rtc::SocketAddress(NatNetwork::kServerIp, 3478),
                                 cricket::PROTO_UDP),
        cricket::RelayCredentials("test", "secret"), 0, "");
    port_->KeepAliveUntilPruned();
    port_->PrepareAddress();
    if (!kiv_test::PumpUntil([&] { return port_->ready(); }, 30000)) {
      error_ = "no allocation from coturn";
      return;
    }
    cricket::Candidate remote;
    remote.set_protocol("udp");
    remote.set_type(cricket::LOCAL_PORT_TYPE);
    remote.set_address(peer_address());
    cricket::Connection* conn =
        port_->CreateConnection(remote, cricket::PortInterface::ORIGIN_MESSAGE);
    conn->SignalReadPacket.connect(this, &Relay::OnRelayed);
    // Payload until the peer echoes and the channel is bound.
    if (!kiv_test::PumpUntil(
            [&] {
              SendRelayed();
              return kiv_test::PumpUntil([&] { return relayed_ > 0; }, 100);
            },
            10000)) {
      error_ = "no echo from the peer";
      return;
    }
    kiv_test::PumpUntil([] { return false; }, 500);
    direct_.reset(factory_.CreateUdpSocket(rtc::SocketAddress(NatNetwork::kInsideIp, 0), 0, 0));
    direct_->SignalReadPacket.connect(this, &Relay::OnDirect);
  }

  const std::string& error() const { return error_; }
  rtc::SocketAddress peer_address() const {
    return rtc::SocketAddress(NatNetwork::kServerIp, kPeerPort);
  }

  void SendRelayed() {
    port_->SendTo(payload_.data(), payload_.size(), peer_address(), rtc::PacketOptions(), true);
  }
  void SendDirect() {
    direct_->SendTo(payload_.data(), payload_.size(), peer_address(), rtc::PacketOptions());
  }
  // Waits for |count| echoes; false when some got lost.
  bool AwaitRelayed(int count) { return Await(&relayed_, count); }
  bool AwaitDirect(int count) { return Await(&direct_echoes_, count); }

 private:
  // Polls the socket server without sleeping, at most one second.
  bool Await(int* counter, int count) {
    const int64_t deadline = rtc::TimeMillis() + 1000;
    while (*counter < count && rtc::TimeMillis() < deadline)
      rtc::Thread::Current()->ProcessMessages(0);
    const bool all = *counter >= count;
    *counter = 0;
    return all;
  }
  void OnRelayed(cricket::Connection*, const char*, size_t, const rtc::PacketTime&) {
    ++relayed_;
  }
  void OnDirect(rtc::AsyncPacketSocket*, const char*, size_t, const rtc::SocketAddress&,
                const rtc::PacketTime&) {
    ++direct_echoes_;
  }

  NatNetwork net_{false};
  kiv_test::ScopedTempDir dir_;
  std::unique_ptr<kiv_test::ChildProcess> coturn_;
  std::unique_ptr<kiv_test::ChildProcess> peer_;
  rtc::Network network_;
  rtc::BasicPacketSocketFactory factory_;
  std::unique_ptr<cricket::TurnPort> port_;
  std::unique_ptr<rtc::AsyncPacketSocket> direct_;
  const std::string payload_ = std::string(kPayloadSize, 'm');
  int relayed_ = 0;
  int direct_echoes_ = 0;
  std::string error_;
};

// Destroyed at exit, which removes the namespaces and ends the servers.
Relay* SharedRelay() {
  static Relay relay;
  return &relay;
}

// One iteration: a burst out and its echoes back; items are packets, both
// ways counted.
template <void (Relay::*Send)(), bool (Relay::*Await)(int)>
void RunBursts(benchmark::State& state) {
  Relay* relay = SharedRelay();
  if (!relay->error().empty()) {
    state.SkipWithError(relay->error().c_str());
    return;
  }
  int64_t lost_bursts = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBurst; ++i)
      (relay->*Send)();
    if (!(relay->*Await)(kBurst))
      ++lost_bursts;
  }
  state.SetItemsProcessed(state.iterations() * kBurst * 2);
  state.counters["lost_bursts"] = static_cast<double>(lost_bursts);
}

void BM_ChannelDataThroughCoturn(benchmark::State& state) {
  RunBursts<&Relay::SendRelayed, &Relay::AwaitRelayed>(state);
}
void BM_DirectUdpReference(benchmark::State& state) {
  RunBursts<&Relay::SendDirect, &Relay::AwaitDirect>(state);
}

BENCHMARK(BM_ChannelDataThroughCoturn)->UseRealTime();
BENCHMARK(BM_DirectUdpReference)->UseRealTime();

}  // namespace

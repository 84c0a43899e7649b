// CPU time per 1000 SRTP packets through a connected DtlsTransport around
// DTLS (sent with PF_SRTP_BYPASS, received and marked as such), beside the
// same packets through the ICE transport alone, in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "webrtc/p2p/base/dtlstestpeers.h"
#include "webrtc/p2p/base/dtlstransport.h"
#include "webrtc/p2p/base/fakeicetransport.h"
#include "webrtc/rtc_base/opensslstartup.h"

namespace {

// Both benchmarks feed the same Run, which sends one packet downwards and injects another into the
// receiving ICE transport on each pass, then checks the bytes that reached a Sink. The DTLS case
// first completes a handshake between two transports over linked fake ICE transports. Counting is
// switched on and the Sink attached only after that, so handshake traffic reaches neither. The
// reference case skips the handshake and uses the ICE transports directly.
constexpr int kPackets = 1000;
constexpr size_t kPacketSize = 1200;

// Keeps packets for the handshake; after that only counts them, so the
// measured road holds no copies of its own.
class CountingIceTransport : public cricket::FakeIceTransport {
 public:
  CountingIceTransport() : FakeIceTransport("video", 1) {}
  int SendPacket(const char* data, size_t size,
                 const rtc::PacketOptions& options, int flags) override {
    if (!counting_)
      return FakeIceTransport::SendPacket(data, size, options, flags);
    ++sent_;
    return static_cast<int>(size);
  }
  void StartCounting() { counting_ = true; }
  int64_t sent() const { return sent_; }

 private:
  bool counting_ = false;
  int64_t sent_ = 0;
};

class Sink : public sigslot::has_slots<> {
 public:
  void OnReadPacket(rtc::PacketTransportInternal*, const char*, size_t size,
                    const rtc::PacketTime&, int flags) {
    bytes += size;
    bypassed += (flags & rtc::PF_SRTP_BYPASS) != 0;
  }
  int64_t bytes = 0;
  int64_t bypassed = 0;
};

std::string SrtpLike() {
  std::string packet(kPacketSize, 's');
  // The top two bits of 0x80 are binary 10, RTP version 2, so the first byte reads as RTP and not
  // as a DTLS record.
  packet[0] = static_cast<char>(0x80);
  return packet;
}

// One packet sent by `sender`, then received by `receiver` from below.
template <class Sender>
void Run(benchmark::State& state, Sender* sender,
         cricket::FakeIceTransport* receiver_ice, Sink* sink) {
  const std::string packet = SrtpLike();
  const rtc::PacketOptions options;
  for (auto _ : state) {
    for (int i = 0; i < kPackets; ++i) {
      benchmark::DoNotOptimize(sender->SendPacket(
          packet.data(), packet.size(), options, rtc::PF_SRTP_BYPASS));
      receiver_ice->InjectPacket(packet.data(), packet.size());
    }
  }
  state.counters["packets"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kPackets);
  // The Sink must start at zero and be connected before Run. One iteration should deliver 1000 *
  // 1200 = 1,200,000 bytes; a single dropped packet leaves 1,198,800 and fails the run.
  if (sink->bytes != static_cast<int64_t>(state.iterations()) * kPackets *
                         static_cast<int64_t>(kPacketSize)) {
    state.SkipWithError("packets were lost on the way");
  }
}

void BM_DtlsBypassedSrtpPer1000Packets(benchmark::State& state) {
  rtc::InitializeSSL();
  CountingIceTransport ice_a, ice_b;
  cricket::FakeIceLink link(&ice_a, &ice_b);
  cricket::DtlsTransport a(&ice_a, cricket::CryptoOptions());
  cricket::DtlsTransport b(&ice_b, cricket::CryptoOptions());
  auto cert_a = cricket::CreateTestCertificate("bench-a");
  auto cert_b = cricket::CreateTestCertificate("bench-b");
  a.SetLocalCertificate(cert_a);
  b.SetLocalCertificate(cert_b);
  b.SetSslRole(rtc::SSL_SERVER);
  auto fp_a = cricket::Sha256Of(cert_a);
  auto fp_b = cricket::Sha256Of(cert_b);
  // The fingerprints are crossed: each side is told the digest of the other's certificate, which
  // it checks during the handshake.
  a.SetRemoteFingerprint(fp_b->algorithm, fp_b->digest.cdata(),
                         fp_b->digest.size());
  b.SetRemoteFingerprint(fp_a->algorithm, fp_a->digest.cdata(),
                         fp_a->digest.size());
  ice_b.SetWritable(true);
  ice_a.SetWritable(true);
  link.Pump();
  // The states are read straight after Pump, so the handshake has to be finished when it returns.
  if (a.dtls_state() != cricket::DTLS_TRANSPORT_CONNECTED ||
      b.dtls_state() != cricket::DTLS_TRANSPORT_CONNECTED) {
    state.SkipWithError("DTLS did not connect");
    return;
  }
  // Must come after the handshake, because from here on SendPacket no longer forwards to the base
  // class and nothing sent by this end reaches the other.
  ice_a.StartCounting();
  Sink sink;
  b.SignalReadPacket.connect(&sink, &Sink::OnReadPacket);
  Run(state, &a, &ice_b, &sink);
  // Equal only if every received packet carried the flag: with 999 of 1000 marked, 1,198,800
  // differs from 1,200,000.
  if (sink.bypassed * static_cast<int64_t>(kPacketSize) != sink.bytes)
    state.SkipWithError("packets were not marked as SRTP around DTLS");
}

void BM_IceOnlyPer1000PacketsReference(benchmark::State& state) {
  CountingIceTransport ice_a, ice_b;
  ice_a.StartCounting();
  Sink sink;
  ice_b.SignalReadPacket.connect(&sink, &Sink::OnReadPacket);
  Run(state, &ice_a, &ice_b, &sink);
}

BENCHMARK(BM_DtlsBypassedSrtpPer1000Packets);
BENCHMARK(BM_IceOnlyPer1000PacketsReference);

}  // namespace

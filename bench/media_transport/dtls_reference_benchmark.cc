// The reference beside the media transport figures: a plain DTLS 1.2
// handshake with use_srtp between the openssl tools across the same veth
// pair (client on the local side, server on the peer side), from the
// client's start until it reports the connection established; median and
// 90th percentile over 20 handshakes. Skipped where no namespaces can be made.
#include <chrono>
#include <string>
#include <vector>

#include "bench/media_transport/media_transport_figures.h"
#include "benchmark/benchmark.h"
#include "test/support/child_process.h"
#include "test/support/dtls_cli_peer.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/two_namespace_network.h"

namespace {

constexpr int kRounds = 20;
constexpr char kPort[] = "4433";
constexpr char kSrtpProfiles[] = "SRTP_AES128_CM_SHA1_80:SRTP_AES128_CM_SHA1_32";

// One handshake to the server; its time in ms, or -1 when it did not complete.
double Handshake() {
  const auto start = std::chrono::steady_clock::now();
  kiv_test::ChildProcess client(
      {"openssl", "s_client", "-dtls1_2", "-use_srtp", kSrtpProfiles, "-brief", "-connect",
       std::string(kiv_test::TwoNamespaceNetwork::kPeerIp) + ":" + kPort},
      true);
  std::string rest;
  if (!client.WaitForLine("CONNECTION ESTABLISHED", &rest, 10000)) return -1;
  const double ms = kiv_bench::MillisSince(start);
  client.CloseStdin();  // sends close_notify: the server takes the next client
  client.Wait(5000);
  return ms;
}

void BM_OpensslDtlsHandshakeAcrossVeth(benchmark::State& state) {
  kiv_test::TwoNamespaceNetwork network;
  if (!network.ok()) {
    state.SkipWithError(("no namespaces: " + network.error()).c_str());
    return;
  }
  kiv_test::ScopedTempDir dir("kiv_bench_dtls_");
  kiv_test::CliPeerFiles files;
  if (!files.Make(dir)) {
    state.SkipWithError("openssl cannot make a certificate");
    return;
  }
  std::vector<double> samples;
  for (auto _ : state) {
    kiv_test::ChildProcess server(
        network.PeerCommand({"openssl", "s_server", "-dtls1_2", "-use_srtp", kSrtpProfiles,
                             "-quiet", "-accept", std::string(kiv_test::TwoNamespaceNetwork::kPeerIp) +
                             ":" + kPort, "-cert", files.cert, "-key", files.key, "-naccept",
                             std::to_string(kRounds)}),
        true);
    // The server prints nothing once it listens; a client that comes too
    // early is refused and tried again.
    for (int round = 0; round < kRounds; ++round) {
      double ms = -1;
      for (int attempt = 0; attempt < 20 && ms < 0; ++attempt) ms = Handshake();
      if (ms < 0) {
        state.SkipWithError("a handshake did not complete");
        return;
      }
      samples.push_back(ms);
    }
    server.Wait(5000);
  }
  kiv_bench::ReportMedianAndP90(state, "handshake", samples);
}
BENCHMARK(BM_OpensslDtlsHandshakeAcrossVeth)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

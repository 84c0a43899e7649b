// Protect and unprotect of 200- and 1200-byte RTP packets per suite through
// the SRTP session, beside srtp_protect and srtp_unprotect called directly
// on the same buffers with the same policy in the same run. Each benchmark
// reports both times per packet ("ours_ns", "libsrtp_ns") and their ratio.

#include <srtp2/srtp.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/pc/srtppolicy.h"
#include "webrtc/pc/srtpsession.h"
#include "webrtc/pc/srtptestutil.h"

namespace cricket {
namespace {

using Clock = std::chrono::steady_clock;

// A bare libsrtp context with the policy our sessions use.
srtp_t DirectContext(int suite, SrtpDirection direction,
                     std::vector<uint8_t>* key) {
  SrtpSuitePolicy suite_policy;
  GetSrtpSuitePolicy(suite, &suite_policy);
  srtp_policy_t policy;
  // The fields not assigned below must be zero, above all the link to a next policy: srtp_create
  // walks that list until it meets a null pointer.
  memset(&policy, 0, sizeof(policy));
  policy.rtp = suite_policy.rtp;
  policy.rtcp = suite_policy.rtcp;
  // A wildcard SSRC lets one context take packets of whatever SSRC the test packet carries,
  // without naming the stream first.
  policy.ssrc.type = direction == SrtpDirection::kSending ? ssrc_any_outbound
                                                          : ssrc_any_inbound;
  policy.key = key->data();
  policy.window_size = 1024;
  srtp_t context = nullptr;
  srtp_create(&context, &policy);
  return context;
}

// Both ends of both implementations under one key, so a packet protected by direct_send can be
// opened by ours_recv and by direct_recv alike.
struct Bench {
  // The size is that of the whole RTP packet, so the 12 bytes of the fixed header come off for the
  // payload: 200 leaves 188, 1200 leaves 1188.
  Bench(int suite, int size)
      : key(TestKey(suite, 1)),
        plain(MakeRtpPacket(0, 0x1234, size - 12)) {
    ours_send.SetKey(SrtpDirection::kSending, suite, key.data(), key.size());
    ours_recv.SetKey(SrtpDirection::kReceiving, suite, key.data(), key.size());
    direct_send = DirectContext(suite, SrtpDirection::kSending, &key);
    direct_recv = DirectContext(suite, SrtpDirection::kReceiving, &key);
  }
  ~Bench() {
    srtp_dealloc(direct_send);
    srtp_dealloc(direct_recv);
  }
  // A fresh plain packet with the next sequence number.
  TestPacket Next() {
    // Works on a copy because protection encrypts in place and the plain packet has to stay
    // reusable.
    TestPacket packet = plain;
    ++seq;
    // The RTP sequence number sits in bytes 2 and 3, high byte first: 0x0102 becomes 0x01, 0x02.
    // It must move on with each packet, since libsrtp refuses a repeated one as a replay.
    packet.buffer[2] = seq >> 8;
    packet.buffer[3] = seq & 0xff;
    return packet;
  }

  std::vector<uint8_t> key;
  TestPacket plain;
  uint16_t seq = 0;
  SrtpSession ours_send;
  SrtpSession ours_recv;
  srtp_t direct_send = nullptr;
  srtp_t direct_recv = nullptr;
};

// Each iteration handles one packet per implementation, so dividing by the iterations gives time
// per packet: 2 ms over 1000 iterations is 2000 ns. A ratio of 1.5 means the session takes half as
// long again as the bare library.
void Report(benchmark::State& state, Clock::duration ours, Clock::duration direct) {
  const double n = static_cast<double>(state.iterations());
  const double ours_ns = std::chrono::duration<double, std::nano>(ours).count() / n;
  const double direct_ns = std::chrono::duration<double, std::nano>(direct).count() / n;
  state.counters["ours_ns"] = ours_ns;
  state.counters["libsrtp_ns"] = direct_ns;
  state.counters["ratio"] = ours_ns / direct_ns;
}

void BM_Protect(benchmark::State& state) {
  Bench bench(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  Clock::duration ours{};
  Clock::duration direct{};
  for (auto _ : state) {
    TestPacket a = bench.Next();
    // Copied before the first call overwrites the packet, so both sides encrypt the same bytes
    // under the same sequence number.
    TestPacket b = a;
    int out = 0;
    auto start = Clock::now();
    bench.ours_send.ProtectRtp(a.data(), a.length, a.capacity(), &out);
    // One clock reading ends the first span and starts the second; the packet copies stay outside
    // both, though the benchmark's own time includes them.
    auto middle = Clock::now();
    int length = b.length;
    srtp_protect(bench.direct_send, b.data(), &length);
    auto end = Clock::now();
    ours += middle - start;
    direct += end - middle;
    benchmark::DoNotOptimize(out + length);
  }
  Report(state, ours, direct);
}

void BM_Unprotect(benchmark::State& state) {
  Bench bench(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  Clock::duration ours{};
  Clock::duration direct{};
  for (auto _ : state) {
    TestPacket a = bench.Next();
    int length = a.length;
    srtp_protect(bench.direct_send, a.data(), &length);
    // Protecting appends the authentication tag, so the longer length must be stored before the
    // copy is made. The same variable then tells srtp_unprotect the protected length and receives
    // the plain one.
    a.length = length;
    TestPacket b = a;
    int out = 0;
    auto start = Clock::now();
    const int ours_result = bench.ours_recv.UnprotectRtp(a.data(), a.length, &out);
    auto middle = Clock::now();
    const int direct_result = srtp_unprotect(bench.direct_recv, b.data(), &length);
    auto end = Clock::now();
    // A refused packet may return early and would make the time look too good. SkipWithError does
    // not leave the loop by itself, hence the break.
    if (ours_result != 0 || direct_result != 0) {
      state.SkipWithError("unprotect failed");
      break;
    }
    ours += middle - start;
    direct += end - middle;
  }
  Report(state, ours, direct);
}

// Makes eight runs of each benchmark, four suites by two sizes; the suite arrives as range(0) and
// the size as range(1).
void Suites(benchmark::internal::Benchmark* b) {
  for (int suite : {1, 2, 7, 8}) {
    for (int size : {200, 1200})
      b->Args({suite, size});
  }
  b->ArgNames({"suite", "bytes"});
}

BENCHMARK(BM_Protect)->Apply(Suites);
BENCHMARK(BM_Unprotect)->Apply(Suites);

}  // namespace
}  // namespace cricket

// Probe requests built, sent to coturn on loopback and matched, one at a
// time, beside its reference: a bare sendto/recvfrom round trip of the same
// 312 bytes against the same coturn (compare the two items_per_second). And
// the calculation over 1000 matured requests. Needs root for the namespace;
// skipped with a message otherwise.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "test/turn_probe/probe_rig.h"
#include "ua/api/server_prober/recording_packet_socket.h"
#include "ua/api/server_prober/turn_requester.h"
#include "webrtc/p2p/base/stun.h"
#include "webrtc/rtc_base/bytebuffer.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

const rtc::SocketAddress kProbeServer("127.0.0.1", 3478);

// Counts the datagrams after the requester has matched them (slots run in
// connection order).
class AnswerCounter : public sigslot::has_slots<> {
 public:
  void OnPacket(rtc::AsyncPacketSocket*, const char*, size_t, const rtc::SocketAddress&,
                const rtc::PacketTime&) {
    count.fetch_add(1);
  }
  std::atomic<int> count{0};
};

// Waits for |counter| to pass |seen|; false after 1 s (a lost datagram).
bool AwaitAnswer(const AnswerCounter& counter, int seen) {
  const int64_t end = rtc::SystemTimeMillis() + 1000;
  while (counter.count.load() <= seen) {
    if (rtc::SystemTimeMillis() > end) return false;
  }
  return true;
}

void BM_ProbeRequestMatched(benchmark::State& state) {
  kiv_test::ProbeRig rig;
  if (!rig.problem().empty()) {
    state.SkipWithError(rig.problem().c_str());
    return;
  }
  TurnRequester requester(rig.socket(), kProbeServer, true);
  AnswerCounter counter;
  rig.thread()->Invoke<void>(RTC_FROM_HERE, [&] {
    rig.socket()->SignalReadPacket.connect(&counter, &AnswerCounter::OnPacket);
  });
  for (auto _ : state) {
    const int seen = counter.count.load();
    rig.thread()->Invoke<void>(RTC_FROM_HERE, [&] { requester.SendProbeRound(); });
    if (!AwaitAnswer(counter, seen)) {
      state.SkipWithError("an answer was lost");
      break;
    }
  }
  rig.thread()->Invoke<void>(RTC_FROM_HERE,
                             [&] { rig.socket()->SignalReadPacket.disconnect(&counter); });
  state.SetItemsProcessed(state.iterations());
}

// The requester's first request, as it goes on the wire.
std::string ProbeBytes() {
  RecordingPacketSocket socket;
  TurnRequester requester(&socket, kProbeServer, true);
  requester.SendProbeRound();
  return socket.sent[0].bytes;
}

void BM_BareSocketRoundTrip(benchmark::State& state) {
  kiv_test::ProbeRig rig;
  if (!rig.problem().empty()) {
    state.SkipWithError(rig.problem().c_str());
    return;
  }
  const std::string request = ProbeBytes();
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  timeval timeout{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(3478);
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  char answer[1500];
  for (auto _ : state) {
    sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&server),
           sizeof(server));
    if (recvfrom(fd, answer, sizeof(answer), 0, nullptr, nullptr) <= 0) {
      state.SkipWithError("an answer was lost");
      break;
    }
  }
  close(fd);
  state.SetItemsProcessed(state.iterations());
}

std::string AnswerTo(const std::string& request) {
  cricket::StunMessage in;
  rtc::ByteBufferReader reader(request.data(), request.size());
  in.Read(&reader);
  cricket::StunMessage answer;
  answer.SetType(cricket::STUN_BINDING_RESPONSE);
  answer.SetTransactionID(in.transaction_id());
  answer.AddAttribute(std::make_unique<cricket::StunXorAddressAttribute>(
      cricket::STUN_ATTR_XOR_MAPPED_ADDRESS, rtc::SocketAddress("192.0.2.7", 4000)));
  rtc::ByteBufferWriter out;
  answer.Write(&out);
  return std::string(out.Data(), out.Length());
}

void BM_Calculate1000MaturedRequests(benchmark::State& state) {
  rtc::ScopedFakeClock clock(100000000000LL);
  for (auto _ : state) {
    state.PauseTiming();
    RecordingPacketSocket socket;
    TurnRequester requester(&socket, kProbeServer, true);
    for (int i = 0; i < 1000; ++i) {
      requester.SendProbeRound();
      if (i % 10 == 0) clock.AdvanceTimeMillis(1);
    }
    for (int i = 0; i < 1000; i += 10) socket.Deliver(AnswerTo(socket.sent[i].bytes), kProbeServer);
    clock.AdvanceTimeMillis(2001);
    TurnProbeFigures figures;
    state.ResumeTiming();
    requester.Calculate(&figures);
    benchmark::DoNotOptimize(figures);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}

BENCHMARK(BM_ProbeRequestMatched)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BareSocketRoundTrip)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Calculate1000MaturedRequests);

}  // namespace

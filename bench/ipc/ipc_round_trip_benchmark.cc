// Command -> answer round trip over the real IPC: this process is the engine
// library, the test peer program the service, which answers kEcho at once.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "benchmark/benchmark.h"
#include "test/ipc/ipc_test_peer.h"
#include "test/ipc/ipc_test_protocol.h"
#include "ua/signal/nexo_agent/nexo_agent_handler.h"

namespace {

// Counts the echoes that have arrived since it was connected. The total only grows and is guarded
// by the mutex, so a waiter names the total it needs instead of waiting for one particular packet.
class EchoCounter : public sigslot::has_slots<> {
 public:
  explicit EchoCounter(AgentClientHandler* handler) {
    handler->SignalProcessPacket.connect(this, &EchoCounter::OnPacket);
  }
  // Waits until `count` echoes arrived.
  bool WaitFor(uint64_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is checked before sleeping, so an echo that arrived ahead of the call is not
    // missed. False means five seconds passed without reaching the count.
    return changed_.wait_for(lock, std::chrono::seconds(5),
                             [&] { return echoes_ >= count; });
  }

 private:
  void OnPacket(const AGENT_HEADER& header, const uint8_t*, uint32_t) {
    if (header.cmd != ipc_test::kEcho)
      return;
    std::lock_guard<std::mutex> lock(mutex_);
    ++echoes_;
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t echoes_ = 0;
};

void BM_CommandAnswerRoundTrip(benchmark::State& state) {
  int port = 0;
  std::unique_ptr<ipc_test::Peer> service =
      ipc_test::StartServicePeer(ipc_test::TestStartPort(), &port, true);
  if (!service) {
    state.SkipWithError("service peer did not start");
    return;
  }
  AgentClientHandler client;
  // Connected before Init, so no echo can arrive uncounted, and declared after the client, so it
  // is destroyed first.
  EchoCounter echoes(&client);
  if (client.Init("127.0.0.1", port, service->pid()) != 0 ||
      !service->WaitFor("client-connect")) {
    state.SkipWithError("no connection");
    return;
  }
  const std::string body(static_cast<size_t>(state.range(0)), 'j');
  uint64_t sent = 0;
  for (auto _ : state) {
    client.Send(ipc_test::kEcho, body);
    // One command is under way at a time: the third pass sends, then waits for a total of three.
    if (!echoes.WaitFor(++sent)) {
      state.SkipWithError("echo lost");
      break;
    }
  }
  // Each body counts once per direction with 33 bytes added: 64 bytes give 194 per round trip.
  state.SetBytesProcessed(static_cast<int64_t>(sent) * 2 * (body.size() + 33));
  client.Close();
}
BENCHMARK(BM_CommandAnswerRoundTrip)->Arg(64)->Arg(4096)->Arg(65536)->UseRealTime();

}  // namespace

// Cutting a 64 KiB read of many small messages: the STUN framing against the
// runtime's length-prefixed framing over the same bytes, in the same run.
#include <benchmark/benchmark.h>

#include <string>

#include "webrtc/p2p/base/asyncstuntcpsocket.h"
#include "webrtc/rtc_base/asynctcpsocket.h"
#include "webrtc/rtc_base/thread.h"

namespace {

constexpr size_t kReadSize = 64 * 1024;

// 40-byte STUN messages and 9-byte ChannelData (padded to 12), alternating.
std::string StunStream() {
  std::string stream;
  while (stream.size() + 40 + 12 <= kReadSize) {
    stream += std::string{0x00, 0x01, 0x00, 0x14} + std::string(36, 's');
    stream += std::string{0x40, 0x01, 0x00, 0x05} + std::string(5, 'c') + std::string(3, '\0');
  }
  return stream;
}

// The same payload sizes with a 2-byte length prefix each.
std::string LengthPrefixedStream() {
  std::string stream;
  while (stream.size() + 42 + 11 <= kReadSize) {
    stream += std::string{0x00, 40} + std::string(40, 's');
    stream += std::string{0x00, 9} + std::string(9, 'c');
  }
  return stream;
}

class Counter : public sigslot::has_slots<> {
 public:
  void OnReadPacket(rtc::AsyncPacketSocket*, const char*, size_t size, const rtc::SocketAddress&,
                    const rtc::PacketTime&) {
    bytes += size;
  }
  size_t bytes = 0;
};

template <class Socket>
void Run(benchmark::State& state, const std::string& input) {
  Socket socket(rtc::Thread::Current()->socketserver()->CreateAsyncSocket(AF_INET, SOCK_STREAM),
                false);
  Counter counter;
  socket.SignalReadPacket.connect(&counter, &Counter::OnReadPacket);
  std::string buffer;
  for (auto _ : state) {
    buffer = input;
    size_t len = buffer.size();
    socket.ProcessInput(&buffer[0], &len);
    benchmark::DoNotOptimize(len);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

void BM_StunProcessInput(benchmark::State& state) {
  Run<cricket::AsyncStunTCPSocket>(state, StunStream());
}
void BM_LengthPrefixedProcessInputReference(benchmark::State& state) {
  Run<rtc::AsyncTCPSocket>(state, LengthPrefixedStream());
}

BENCHMARK(BM_StunProcessInput);
BENCHMARK(BM_LengthPrefixedProcessInputReference);

}  // namespace

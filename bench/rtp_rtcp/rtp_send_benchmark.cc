// The RTP send side beside the plain work it competes with:
//   BM_HistoryPutAndGet          vs BM_UnorderedMapPutAndGet (a copy of each
//                                packet in std::unordered_map<uint16_t, copy>)
//   BM_HistoryPutAndGetWrapped   the same after growth left the ring out of
//                                sequence-number order, looking up a packet
//                                4800 back (the scan)
//   BM_AudioFrameToTransport     one 10 ms PCMU frame (160 bytes, H5 mode)
//                                from SendOutgoingData to the transport
//                                vs BM_MemcpyFrame (copy of its bytes).
// Each packet: 200 bytes, stored as sent and looked up once by the pacer.

#include <string.h>

#include <memory>
#include <unordered_map>

#include "benchmark/benchmark.h"
#include "webrtc/api/call/transport.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet_history.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr size_t kPayloadSize = 188;
constexpr uint16_t kHistorySize = 9600;

std::unique_ptr<rtp::PacketToSend> MakePacket(uint16_t sequence_number) {
  std::unique_ptr<rtp::PacketToSend> packet(new rtp::PacketToSend());
  packet->SetSequenceNumber(sequence_number);
  packet->SetSsrc(0x12345678);
  packet->SetPayloadSize(kPayloadSize);
  packet->set_capture_time_ms(1);
  return packet;
}

void BM_HistoryPutAndGet(benchmark::State& state) {
  SimulatedClock clock(1000000);
  RtpPacketHistory history(&clock);
  history.SetStorePacketsStatus(true, kHistorySize);
  const rtp::PacketToSend prototype = *MakePacket(0);
  uint16_t sequence_number = 0;
  for (auto _ : state) {
    std::unique_ptr<rtp::PacketToSend> packet(new rtp::PacketToSend(prototype));
    packet->SetSequenceNumber(sequence_number);
    history.PutRtpPacket(std::move(packet), 1, true);
    benchmark::DoNotOptimize(history.GetPacketAndSetSendTime(sequence_number, 0, false));
    ++sequence_number;
  }
}
BENCHMARK(BM_HistoryPutAndGet);

void BM_HistoryPutAndGetWrapped(benchmark::State& state) {
  SimulatedClock clock(1000000);
  RtpPacketHistory history(&clock);
  // Waiting packets make the ring grow from 10 up to 9600 slots: the slots
  // are no longer in sequence-number order, so lookups scan.
  history.SetStorePacketsStatus(true, 10);
  uint16_t sequence_number = 0;
  while (history.Capacity() < RtpPacketHistory::kMaxCapacity) {
    history.PutRtpPacket(MakePacket(sequence_number++), 1, false);
  }
  const rtp::PacketToSend prototype = *MakePacket(0);
  for (auto _ : state) {
    std::unique_ptr<rtp::PacketToSend> packet(new rtp::PacketToSend(prototype));
    packet->SetSequenceNumber(sequence_number);
    history.PutRtpPacket(std::move(packet), 1, true);
    benchmark::DoNotOptimize(
        history.GetPacketAndSetSendTime(static_cast<uint16_t>(sequence_number - 4800), 0, false));
    ++sequence_number;
  }
}
BENCHMARK(BM_HistoryPutAndGetWrapped);

void BM_UnorderedMapPutAndGet(benchmark::State& state) {
  std::unordered_map<uint16_t, rtp::PacketToSend> map;
  map.reserve(kHistorySize);
  const rtp::PacketToSend prototype = *MakePacket(0);
  uint16_t sequence_number = 0;
  for (auto _ : state) {
    // As many entries as the history keeps.
    map.erase(static_cast<uint16_t>(sequence_number - kHistorySize));
    rtp::PacketToSend& stored = map[sequence_number] = prototype;
    stored.SetSequenceNumber(sequence_number);
    auto it = map.find(sequence_number);
    std::unique_ptr<rtp::PacketToSend> copy(new rtp::PacketToSend(it->second));
    benchmark::DoNotOptimize(copy);
    ++sequence_number;
  }
}
BENCHMARK(BM_UnorderedMapPutAndGet);

class NullTransport : public Transport {
 public:
  bool SendRtp(const uint8_t* data, size_t length, const PacketOptions&) override {
    benchmark::DoNotOptimize(data[length - 1]);
    return true;
  }
  bool SendRtcp(const uint8_t*, size_t) override { return true; }
};

void BM_AudioFrameToTransport(benchmark::State& state) {
  SimulatedClock clock(1000000);
  NullTransport transport;
  std::atomic<bool> h5{true};
  RTPSender::Config config;
  config.audio = true;
  config.clock = &clock;
  config.outgoing_transport = &transport;
  config.flags.h5_compatible = &h5;
  RTPSender sender(config);
  sender.SetSSRC(1);
  sender.RegisterPayload("PCMU", 0, 8000, 1, 64000);
  sender.SetStorePacketsStatus(true, 600);
  sender.RegisterRtpHeaderExtension(kRtpExtensionAudioLevel, 1);
  uint8_t frame[160] = {1};
  uint32_t timestamp = 0;
  for (auto _ : state) {
    sender.SendOutgoingData(1, 0, timestamp += 160, 0, frame, sizeof(frame), nullptr, nullptr, nullptr);
    clock.AdvanceTimeMilliseconds(10);
  }
}
BENCHMARK(BM_AudioFrameToTransport);

void BM_MemcpyFrame(benchmark::State& state) {
  uint8_t frame[160] = {1};
  uint8_t copy[12 + 160];
  for (auto _ : state) {
    memcpy(copy + 12, frame, sizeof(frame));
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_MemcpyFrame);

}  // namespace
}  // namespace webrtc

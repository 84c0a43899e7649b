// XOR FEC encode and decode throughput on blocks of 48 media packets of
// 1200 bytes, beside a plain XOR loop over the same bytes (one parity of
// the whole block); MB/s counts the media bytes of a block. Decoding feeds
// a fresh decoder 47 media packets and the one FEC packet that rebuilds the
// 48th, as a receiver does per block.
//
// Audio RED: one 20 ms Opus-sized packet through SendAudioRed (level 3,
// distances 1, 2, 4) and its RED packet through TakeRedPacket, beside a
// memcpy of the packet, as times faster than real time (a 10 ms block is far
// inside above 1,000).

#include <string.h>

#include <list>
#include <memory>
#include <random>
#include <vector>

#include "bench/support/real_time_factor.h"
#include "benchmark/benchmark.h"
#include "webrtc/modules/rtp_rtcp/source/audio_red_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/forward_error_correction.h"
#include "webrtc/modules/rtp_rtcp/source/orvane_audio_red_impl.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace {

using Fec = webrtc::ForwardErrorCorrection;

constexpr int kMediaPackets = 48;
constexpr size_t kLength = 1200;
constexpr double kPacketSeconds = 0.020;

Fec::PacketList MakeBlock() {
  std::mt19937 rng(48);
  Fec::PacketList block;
  for (int i = 0; i < kMediaPackets; ++i) {
    std::unique_ptr<Fec::Packet> packet(new Fec::Packet());
    packet->length = kLength;
    for (size_t b = 0; b < kLength; ++b) packet->data[b] = static_cast<uint8_t>(rng());
    packet->data[0] = 0x80;
    packet->data[1] = 96;
    packet->data[2] = 0;
    packet->data[3] = static_cast<uint8_t>(i);
    block.push_back(std::move(packet));
  }
  return block;
}

void BM_XorFecEncode(benchmark::State& state) {
  const Fec::PacketList block = MakeBlock();
  auto fec = Fec::CreateUlpfec(0);
  const uint8_t factor = static_cast<uint8_t>(state.range(0));
  for (auto _ : state) {
    std::list<Fec::Packet*> fec_packets;
    fec->EncodeFec(block, factor, 0, false, webrtc::kFecMaskRandom, &fec_packets);
    benchmark::DoNotOptimize(fec_packets.front()->data);
  }
  state.SetBytesProcessed(state.iterations() * kMediaPackets * kLength);
}
BENCHMARK(BM_XorFecEncode)->Arg(1)->Arg(51)->Arg(255);

void BM_XorFecDecode(benchmark::State& state) {
  const Fec::PacketList block = MakeBlock();
  auto encoder = Fec::CreateUlpfec(0);
  std::list<Fec::Packet*> fec_packets;
  encoder->EncodeFec(block, 1, 0, false, webrtc::kFecMaskRandom, &fec_packets);
  const Fec::Packet& fec = *fec_packets.front();
  for (auto _ : state) {
    auto decoder = Fec::CreateUlpfec(0);
    Fec::ReceivedPacketList received;
    Fec::RecoveredPacketList recovered;
    int index = 0;
    for (const auto& media : block) {
      if (index++ == 20) continue;
      std::unique_ptr<Fec::ReceivedPacket> r(new Fec::ReceivedPacket());
      r->seq_num = static_cast<uint16_t>(index - 1);
      r->pkt = new Fec::Packet();
      r->pkt->length = media->length;
      memcpy(r->pkt->data, media->data, media->length);
      received.push_back(std::move(r));
    }
    std::unique_ptr<Fec::ReceivedPacket> r(new Fec::ReceivedPacket());
    r->seq_num = 100;
    r->is_fec = true;
    r->pkt = new Fec::Packet();
    r->pkt->length = fec.length;
    memcpy(r->pkt->data, fec.data, fec.length);
    received.push_back(std::move(r));
    decoder->DecodeFec(&received, &recovered);
    benchmark::DoNotOptimize(recovered.size());
  }
  state.SetBytesProcessed(state.iterations() * kMediaPackets * kLength);
}
BENCHMARK(BM_XorFecDecode);

// The reference: XOR every media byte into one parity buffer.
void BM_PlainXorLoop(benchmark::State& state) {
  const Fec::PacketList block = MakeBlock();
  std::vector<uint8_t> parity(kLength);
  for (auto _ : state) {
    memset(parity.data(), 0, kLength);
    for (const auto& media : block) {
      for (size_t b = 0; b < kLength; ++b) parity[b] ^= media->data[b];
    }
    benchmark::DoNotOptimize(parity.data());
  }
  state.SetBytesProcessed(state.iterations() * kMediaPackets * kLength);
}
BENCHMARK(BM_PlainXorLoop);

class FixedLevel : public webrtc::RedLevelSource {
 public:
  int GetRedLevel() const override { return 3; }
};

std::unique_ptr<webrtc::rtp::PacketToSend> AudioPacket(uint16_t seq, const std::vector<uint8_t>& payload) {
  std::unique_ptr<webrtc::rtp::PacketToSend> packet(new webrtc::rtp::PacketToSend(nullptr));
  packet->SetPayloadType(111);
  packet->SetSequenceNumber(seq);
  packet->SetTimestamp(960u * seq);
  packet->SetSsrc(1234);
  memcpy(packet->AllocatePayload(payload.size()), payload.data(), payload.size());
  return packet;
}

void BM_SendAudioRedAndTakeRedPacket(benchmark::State& state) {
  webrtc::SimulatedClock clock(1000000);
  FixedLevel level;
  webrtc::OrvaneAudioRedImpl red(false, true, &level, &clock);
  webrtc::AudioRedReceiver receiver(&clock);
  const std::vector<uint8_t> payload(120, 0x5A);
  std::vector<std::vector<uint8_t>> out;
  uint16_t seq = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto packet = AudioPacket(seq++, payload);
    state.ResumeTiming();
    red.SendAudioRed(packet.get());
    receiver.TakeRedPacket(packet->Data(), packet->Size(), &out);
    benchmark::DoNotOptimize(out.data());
  }
  kiv_bench::ReportRealTimeFactor(state, kPacketSeconds);
}
BENCHMARK(BM_SendAudioRedAndTakeRedPacket);

// The reference: copy the same packet once.
void BM_MemcpyOfThePacket(benchmark::State& state) {
  const std::vector<uint8_t> payload(120, 0x5A);
  auto packet = AudioPacket(7, payload);
  std::vector<uint8_t> copy(1500);
  for (auto _ : state) {
    memcpy(copy.data(), packet->Data(), packet->Size());
    benchmark::DoNotOptimize(copy.data());
  }
  kiv_bench::ReportRealTimeFactor(state, kPacketSeconds);
}
BENCHMARK(BM_MemcpyOfThePacket);

}  // namespace

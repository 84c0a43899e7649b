// The receive side per packet, each beside the plain work it competes with:
//   BM_ReceivePath        registry look-up, RtpReceiverImpl::IncomingRtpPacket
//                         (audio, to a sink that keeps the pointer) and receive
//                         statistics, for a 172-byte PCMU packet
//   BM_PlainReceivePath   a std::map look-up of the payload type and a
//                         memcpy of the payload into a frame buffer
//   BM_RsfecRestore       RsFecReceiverImpl taking a 1199-byte RED packet of
//                         RS-FEC (restore, CRC, parse) with a coder that does
//                         nothing
//   BM_MemcpyRed          memcpy of as many bytes

#include <string.h>

#include <map>
#include <memory>
#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/source/rs_forward_error_correction.h"
#include "webrtc/modules/rtp_rtcp/source/rsfec_receiver_impl.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_impl.h"
#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

std::vector<uint8_t> PcmuPacket(uint16_t sequence_number) {
  std::vector<uint8_t> p(12 + 160, 0x55);
  p[0] = 0x80;
  p[1] = 0;
  ByteWriter<uint16_t>::WriteBigEndian(&p[2], sequence_number);
  ByteWriter<uint32_t>::WriteBigEndian(&p[4], 160u * sequence_number);
  ByteWriter<uint32_t>::WriteBigEndian(&p[8], 0x12345678);
  return p;
}

struct KeepingSink : RtpPayloadSink {
  int32_t OnReceivedPayloadData(const uint8_t* payload, size_t, const RtpReceivedHeader&) override {
    last = payload;
    return 0;
  }
  const uint8_t* last = nullptr;
};

void BM_ReceivePath(benchmark::State& state) {
  SimulatedClock clock(1000000);
  RTPPayloadRegistry registry;
  KeepingSink sink;
  auto receiver = RtpReceiverImpl::CreateAudioReceiver(&clock, &sink, nullptr, &registry);
  CodecInst pcmu = {0, "PCMU", 8000, 160, 1, 64000};
  receiver->RegisterReceivePayload(pcmu);
  auto statistics = RtpReceiveStatistics::Create(&clock);
  auto parser = RtpHeaderParser::Create();
  RtpHeaderInfo header;
  std::vector<uint8_t> packet = PcmuPacket(1);
  parser->Parse(packet.data(), packet.size(), &header);
  uint16_t sequence_number = 1;
  for (auto _ : state) {
    header.sequence_number = ++sequence_number;
    header.timestamp += 160;
    header.payload_type_frequency = registry.GetPayloadTypeFrequency(header.payload_type);
    statistics->IncomingPacket(header, packet.size(), false);
    benchmark::DoNotOptimize(receiver->IncomingRtpPacket(
        header, packet.data() + 12, packet.size() - 12, PayloadUnion(), true));
    clock.AdvanceTimeMicroseconds(20);
  }
}
BENCHMARK(BM_ReceivePath);

void BM_PlainReceivePath(benchmark::State& state) {
  std::map<int, int> frequency_by_type = {{0, 8000}, {8, 8000}, {9, 16000}, {111, 48000}};
  std::vector<uint8_t> packet = PcmuPacket(1);
  uint8_t frame[160];
  for (auto _ : state) {
    benchmark::DoNotOptimize(frequency_by_type.find(packet[1] & 0x7F)->second);
    memcpy(frame, packet.data() + 12, sizeof(frame));
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_PlainReceivePath);

struct NullSink : RsfecPacketSink {
  void OnRsfecMediaPacket(const uint8_t*, size_t, bool, bool) override {}
  void OnRsfecRecoveredPacket(const uint8_t*, size_t) override {}
};

class IdleCoder : public RsForwardErrorCorrection {
 public:
  void InsertPackets(const RtpHeaderInfo&, const RtpUtility::RsfecHeader&, const uint8_t*, size_t,
                     int, std::vector<RecoveryInfo*>*) override {}
  void DiscardOldPackets() override {}
};

// One RED packet of RS-FEC as the video sender sends it, made by the real
// encoder from a block of four media packets: 1199 bytes, the nearest to
// 1200 (the parity comes in 16-bit symbols, so the length is odd).
std::vector<uint8_t> RsfecRed() {
  RsForwardErrorCorrection coder;
  coder.SetPayloadTypes(101, 100);
  std::list<RsfecPacket*> media;
  for (uint16_t s = 0; s < 4; ++s) {
    std::vector<uint8_t> p = PcmuPacket(s);
    p[1] = 96;
    p.resize(1154, 0x33);
    auto* packet = new RsfecPacket();
    packet->Assign(p.data(), p.size());
    packet->AddRef();
    media.push_back(packet);
  }
  std::list<RsfecPacket*> fec;
  coder.ProtectPackets(media, 2, &fec, 2);
  const RsfecPacket* first = fec.front();
  std::vector<uint8_t> red(first->data, first->data + 12);
  red[1] = 101;
  red.push_back(100);
  red.insert(red.end(), first->data + 12, first->data + first->length);
  ByteWriter<uint16_t>::WriteBigEndian(&red[2], 4);
  ByteWriter<uint16_t>::WriteBigEndian(&red[12 + 1 + 2], 4);
  for (RsfecPacket* packet : media) packet->Release();
  return red;
}

void BM_RsfecRestore(benchmark::State& state) {
  NullSink sink;
  RsFecReceiverImpl receiver(&sink, false, std::make_unique<IdleCoder>());
  const std::vector<uint8_t> red = RsfecRed();
  RtpHeaderInfo header;
  RtpHeaderParser::Create()->Parse(red.data(), red.size(), &header);
  for (auto _ : state) {
    benchmark::DoNotOptimize(receiver.AddReceivedRedPacket(header, red.data(), red.size(), 100));
  }
  state.SetBytesProcessed(state.iterations() * red.size());
  state.counters["red_bytes"] = static_cast<double>(red.size());
}
BENCHMARK(BM_RsfecRestore);

void BM_MemcpyRed(benchmark::State& state) {
  const std::vector<uint8_t> red(1199, 0x5A);
  uint8_t copy[1500];
  for (auto _ : state) {
    memcpy(copy, red.data(), red.size());
    benchmark::DoNotOptimize(copy);
  }
  state.SetBytesProcessed(state.iterations() * red.size());
}
BENCHMARK(BM_MemcpyRed);

}  // namespace
}  // namespace webrtc

// The RTP packet's parse and build, and receive statistics per packet, each
// beside the plain work it competes with:
//   BM_ParseAndGetHeader   vs BM_PlainHeaderWalk (read the 12 fixed header
//                          bytes and walk the one-byte extension elements)
//   BM_BuildPacket         vs BM_MemcpyPacket (copy the finished bytes)
//   BM_IncomingPacket      one packet into RtpReceiveStatistics
// of a 200-byte packet with four extensions.

#include <string.h>

#include <memory>
#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension_map.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

// Times parsing, building and copying of one kind of packet, and the statistics update for a
// stream of packet headers. Build defines the packet; PacketBytes freezes one as bytes for the
// parse, header walk and copy benchmarks, while BM_BuildPacket makes a new one in each pass.
// FourExtensions supplies the same id mapping to builder and parser, without which the parser
// could not tell the extensions apart. BM_IncomingPacket uses no packet bytes and fills in its
// header by hand.
constexpr size_t kPacketSize = 200;

// The ids must stay within 1 to 14, the range of the one-byte element form that BM_PlainHeaderWalk
// reads.
RtpHeaderExtensionMap FourExtensions() {
  RtpHeaderExtensionMap map;
  map.Register<AudioLevel>(1);
  map.Register<AbsoluteSendTime>(3);
  map.Register<TransportSequenceNumber>(5);
  map.Register<PictureIdExtension>(12);
  return map;
}

// Fills `packet` with the four extensions and a payload up to 200 bytes.
void Build(rtp::Packet* packet, uint16_t sequence_number) {
  packet->SetPayloadType(96);
  packet->SetSequenceNumber(sequence_number);
  packet->SetTimestamp(90u * sequence_number);
  packet->SetSsrc(0x12345678);
  packet->SetExtension<AudioLevel>(true, uint8_t{30});
  packet->SetExtension<AbsoluteSendTime>(uint32_t{0x123456});
  packet->SetExtension<TransportSequenceNumber>(sequence_number);
  PictureIdInfo picture;
  // Keeps 15 bits: sequence number 32768 gives picture id 0.
  picture.picid = sequence_number & 0x7FFF;
  packet->SetExtension<PictureIdExtension>(picture);
  // Has to follow the extensions: they enlarge HeadersSize, and the payload takes what is left of
  // the 200 bytes.
  uint8_t* payload = packet->AllocatePayload(kPacketSize - packet->HeadersSize());
  memset(payload, 0x5A, packet->PayloadSize());
}

std::vector<uint8_t> PacketBytes() {
  const RtpHeaderExtensionMap map = FourExtensions();
  rtp::Packet packet(&map);
  Build(&packet, 1000);
  return std::vector<uint8_t>(packet.Data(), packet.Data() + packet.Size());
}

void BM_ParseAndGetHeader(benchmark::State& state) {
  const RtpHeaderExtensionMap map = FourExtensions();
  const std::vector<uint8_t> bytes = PacketBytes();
  rtp::Packet packet(&map);
  RtpHeaderInfo header;
  for (auto _ : state) {
    benchmark::DoNotOptimize(packet.Parse(bytes.data(), bytes.size()));
    packet.GetHeader(&header);
    benchmark::DoNotOptimize(header);
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ParseAndGetHeader);

// The floor: the fixed fields and each element's id, length and first byte.
void BM_PlainHeaderWalk(benchmark::State& state) {
  const std::vector<uint8_t> bytes = PacketBytes();
  for (auto _ : state) {
    const uint8_t* data = bytes.data();
    // Makes the pointer opaque to the compiler, so that the reads are not moved out of the loop
    // although the bytes never change.
    benchmark::DoNotOptimize(data);
    uint32_t sum = data[0] + data[1] + (data[2] << 8 | data[3]) +
                   (uint32_t{data[4]} << 24 | data[5] << 16 | data[6] << 8 | data[7]) +
                   (uint32_t{data[8]} << 24 | data[9] << 16 | data[10] << 8 | data[11]);
    // Without CSRCs the extension block starts at byte 12: two bytes of profile, then its length
    // in 32-bit words, then the elements from byte 16.
    const size_t block_length = 4 * (data[14] << 8 | data[15]);
    for (size_t i = 16; i < 16 + block_length;) {
      const uint8_t element = data[i];
      // A zero byte is padding and has no length or data.
      if (element == 0) {
        ++i;
        continue;
      }
      sum += (element >> 4) + data[i + 1];
      // The low four bits hold the data length minus one, so a step is one header byte plus that
      // value plus one. The 3-byte AbsoluteSendTime under id 3 starts with 0x32 and moves i by 4.
      i += 2 + (element & 0x0F);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_PlainHeaderWalk);

void BM_BuildPacket(benchmark::State& state) {
  const RtpHeaderExtensionMap map = FourExtensions();
  rtp::Packet packet(&map);
  uint16_t sequence_number = 0;
  for (auto _ : state) {
    // The packet is reused, so the extensions and payload of the previous pass must go before
    // Build adds them again.
    packet.Clear();
    Build(&packet, ++sequence_number);
    benchmark::DoNotOptimize(packet.Data());
  }
  state.SetBytesProcessed(state.iterations() * kPacketSize);
}
BENCHMARK(BM_BuildPacket);

void BM_MemcpyPacket(benchmark::State& state) {
  const std::vector<uint8_t> bytes = PacketBytes();
  std::vector<uint8_t> target(1500);
  for (auto _ : state) {
    memcpy(target.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(target.data());
    // Makes the compiler treat the copied bytes as read, so the stores cannot be dropped.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_MemcpyPacket);

void BM_IncomingPacket(benchmark::State& state) {
  SimulatedClock clock(1000000000);
  std::unique_ptr<RtpReceiveStatistics> statistics = RtpReceiveStatistics::Create(&clock);
  RtpHeaderInfo header;
  header.ssrc = 0x12345678;
  header.header_length = 40;
  header.payload_type_frequency = 90000;
  uint16_t sequence_number = 0;
  for (auto _ : state) {
    // Incremented before use, so the stream starts at 1 and runs without gaps or reordering.
    header.sequence_number = ++sequence_number;
    header.timestamp = 3000u * sequence_number;
    statistics->IncomingPacket(header, kPacketSize, false);
    // Matches the timestamp step: 3000 ticks at 90000 Hz are 33333 us, so arrivals keep pace with
    // the timestamps and show next to no jitter.
    clock.AdvanceTimeMicroseconds(33333);
  }
}
BENCHMARK(BM_IncomingPacket);

}  // namespace
}  // namespace webrtc

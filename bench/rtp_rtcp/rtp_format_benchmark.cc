// H.264 payload formats on 1080p30 x264 access units made at start-up, each
// figure beside the work it competes with:
//   BM_PacketizeAndSerialize  one access unit into finished RTP packets
//   BM_MemcpyAccessUnit       a copy of the same bytes
//   BM_DepacketizePacket      one of those packets read back
//   BM_MemcpyPacket           a copy of that packet's bytes
//   BM_FfmpegRtpMuxer         ffmpeg's -f rtp cutting the same file (100
//                             times over), its processor time per frame
// Needs x264 and ffmpeg on PATH.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/common_video/h264/h264_common.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_fragmentation_header.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format_h264.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet.h"

namespace webrtc {
namespace {

// Encodes a short test clip with external tools, once per process, and times packetizing,
// depacketizing and plain copies over it. TheMaterial makes the stream and splits it into access
// units; ThePackets runs these through the packetizer and keeps the payloads. Both are built on
// first use and then shared read-only, and the benchmarks call them before their timed loops. If
// the tools fail the lists stay empty, so a benchmark has to test for that before it indexes them
// or takes a remainder by their size.
constexpr int kFrames = 30;
// The ffmpeg command in BM_FfmpegRtpMuxer spells out the same 1200; change the two together.
constexpr size_t kMaxPayloadLength = 1200;

// offsets[i] and lengths[i] locate NAL unit i within bytes, so the two vectors must stay equally
// long.
struct AccessUnit {
  std::vector<uint8_t> bytes;  // NAL units end to end, no start codes.
  std::vector<size_t> offsets;
  std::vector<size_t> lengths;
};

constexpr int kFfmpegLoops = 100;  // Enough frames for its millisecond clock.

struct Material {
  std::string dir;
  std::string path;
  std::string looped_path;  // The stream 100 times over, for ffmpeg.
  std::vector<AccessUnit> units;
  std::vector<std::vector<uint8_t>> packets;  // Payloads of every unit.
};

// The static's initializer runs once, and a failure is not retried: later calls get the same
// object with no units. It is never deleted, so the exit handler can still read the paths.
const Material& TheMaterial() {
  static const Material* const material = [] {
    auto* m = new Material;
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char dir[] = "/tmp/kiv_bench_XXXXXX";
    if (mkdtemp(dir) == nullptr) return m;
    m->dir = dir;
    m->path = m->dir + "/1080p.264";
    m->looped_path = m->dir + "/looped.264";
    // Registered before the files exist, so that a failed encode is cleaned up too. atexit takes a
    // plain function pointer, so the lambda cannot capture m and asks TheMaterial() instead. rmdir
    // comes last because it needs an empty directory.
    atexit([] {
      remove(TheMaterial().path.c_str());
      remove(TheMaterial().looped_path.c_str());
      rmdir(TheMaterial().dir.c_str());
    });
    // --aud puts a delimiter in front of each access unit, which the split below relies on.
    // --bframes 0 keeps coding order equal to display order, so timestamps that rise with the unit
    // index fit the stream.
    const std::string command = "ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=30 -frames:v " +
                                std::to_string(kFrames) + " -pix_fmt yuv420p -f yuv4mpegpipe - | x264 --quiet --aud "
                                "--bframes 0 --demuxer y4m -o " + m->path + " - 2>/dev/null";
    if (system(command.c_str()) != 0) return m;
    FILE* file = fopen(m->path.c_str(), "rb");
    std::vector<uint8_t> stream;
    // c is an int so that a 0xFF byte is not taken for EOF.
    for (int c; file && (c = fgetc(file)) != EOF;) stream.push_back(static_cast<uint8_t>(c));
    if (file) fclose(file);
    FILE* looped = fopen(m->looped_path.c_str(), "wb");
    for (int i = 0; looped && i < kFfmpegLoops; ++i) fwrite(stream.data(), 1, stream.size(), looped);
    if (looped) fclose(looped);
    for (const H264NaluIndex& index : H264FindNaluIndices(stream.data(), stream.size())) {
      const uint8_t* nalu = stream.data() + index.payload_start_offset;
      // Type 9 is the access unit delimiter and opens a new unit; other NAL units join the current
      // one. The empty() test makes sure back() has an element even if the stream starts with
      // another type.
      if (m->units.empty() || H264ParseNaluType(nalu[0]) == 9) m->units.emplace_back();
      AccessUnit& unit = m->units.back();
      // Read before the insert, so it is where this NAL unit will start: sizes 2, 30 and 8 give
      // offsets 0, 2 and 32.
      unit.offsets.push_back(unit.bytes.size());
      unit.lengths.push_back(index.payload_size);
      unit.bytes.insert(unit.bytes.end(), nalu, nalu + index.payload_size);
    }
    return m;
  }();
  return *material;
}

// Describes each NAL unit as one fragment. The arrays must be allocated for the full count before
// the loop writes into them.
void Fragmentation(const AccessUnit& unit, RTPFragmentationHeader* fragmentation) {
  fragmentation->VerifyAndAllocateFragmentationHeader(unit.offsets.size());
  for (size_t i = 0; i < unit.offsets.size(); ++i) {
    fragmentation->fragmentation_offset[i] = unit.offsets[i];
    fragmentation->fragmentation_length[i] = unit.lengths[i];
  }
}

void BM_PacketizeAndSerialize(benchmark::State& state) {
  const Material& material = TheMaterial();
  if (material.units.empty()) return state.SkipWithError("x264 or ffmpeg failed");
  // Worked out ahead, so the timed loop pays only for packetizing and copying.
  std::vector<RTPFragmentationHeader> fragmentations(material.units.size());
  for (size_t i = 0; i < material.units.size(); ++i) Fragmentation(material.units[i], &fragmentations[i]);
  rtp::Packet packet;
  packet.SetPayloadType(96);
  packet.SetSsrc(0x12345678);
  std::vector<uint8_t> wire(1500);
  size_t i = 0, bytes = 0;
  uint16_t sequence_number = 0;
  for (auto _ : state) {
    const AccessUnit& unit = material.units[i];
    RtpPacketizerH264 packetizer(kMaxPayloadLength, 0, H264PacketizationMode::NonInterleaved);
    packetizer.SetPayloadData(unit.bytes.data(), unit.bytes.size(), &fragmentations[i]);
    // 90 kHz over 30 frames a second is 3000 ticks a frame: unit 2 gets 6000. The value returns to
    // 0 when i wraps.
    packet.SetTimestamp(static_cast<uint32_t>(3000 * i));
    // The number is set before NextPacket fills the packet. After a unit of three packets numbered
    // 0 to 2 it stands at 3, NextPacket returns false, and the next unit starts with 3, so no
    // number is skipped.
    for (packet.SetSequenceNumber(sequence_number); packetizer.NextPacket(&packet);
         packet.SetSequenceNumber(++sequence_number)) {
      memcpy(wire.data(), packet.Data(), packet.Size());
      benchmark::DoNotOptimize(wire.data());
    }
    // Units differ in size, so the bytes are added up rather than derived from the iteration
    // count.
    bytes += unit.bytes.size();
    i = (i + 1) % material.units.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_PacketizeAndSerialize);

void BM_MemcpyAccessUnit(benchmark::State& state) {
  const Material& material = TheMaterial();
  if (material.units.empty()) return state.SkipWithError("x264 or ffmpeg failed");
  // 4 MiB, more than a raw 1080p yuv420p frame (3,110,400 bytes).
  std::vector<uint8_t> copy(1 << 22);
  size_t i = 0, bytes = 0;
  for (auto _ : state) {
    const AccessUnit& unit = material.units[i];
    memcpy(copy.data(), unit.bytes.data(), unit.bytes.size());
    benchmark::DoNotOptimize(copy.data());
    bytes += unit.bytes.size();
    i = (i + 1) % material.units.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpyAccessUnit);

// Cuts the units with the same settings as BM_PacketizeAndSerialize. With no units the loop does
// not run and the result is empty, which callers take as the sign of failure.
const std::vector<std::vector<uint8_t>>& ThePackets() {
  static const std::vector<std::vector<uint8_t>>* const packets = [] {
    auto* all = new std::vector<std::vector<uint8_t>>;
    for (const AccessUnit& unit : TheMaterial().units) {
      RTPFragmentationHeader fragmentation;
      Fragmentation(unit, &fragmentation);
      RtpPacketizerH264 packetizer(kMaxPayloadLength, 0, H264PacketizationMode::NonInterleaved);
      packetizer.SetPayloadData(unit.bytes.data(), unit.bytes.size(), &fragmentation);
      rtp::Packet packet;
      while (packetizer.NextPacket(&packet)) {
        // Copies the payload out, without the RTP header, because the next NextPacket call reuses
        // the packet.
        all->emplace_back(packet.Payload().data, packet.Payload().data + packet.Payload().size);
      }
    }
    return all;
  }();
  return *packets;
}

void BM_DepacketizePacket(benchmark::State& state) {
  const std::vector<std::vector<uint8_t>>& packets = ThePackets();
  if (packets.empty()) return state.SkipWithError("x264 or ffmpeg failed");
  RtpDepacketizerH264 depacketizer;
  size_t i = 0, bytes = 0;
  for (auto _ : state) {
    // Fresh in each pass so that no result carries over; its construction is part of the figure.
    RtpDepacketizer::ParsedPayload parsed;
    depacketizer.Parse(&parsed, packets[i].data(), packets[i].size());
    benchmark::DoNotOptimize(parsed.payload);
    bytes += packets[i].size();
    // Cycles through the stream, so the figure averages over large and small packets alike.
    i = (i + 1) % packets.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_DepacketizePacket);

void BM_MemcpyPacket(benchmark::State& state) {
  const std::vector<std::vector<uint8_t>>& packets = ThePackets();
  if (packets.empty()) return state.SkipWithError("x264 or ffmpeg failed");
  std::vector<uint8_t> copy(1500);
  size_t i = 0, bytes = 0;
  for (auto _ : state) {
    memcpy(copy.data(), packets[i].data(), packets[i].size());
    benchmark::DoNotOptimize(copy.data());
    bytes += packets[i].size();
    i = (i + 1) % packets.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpyPacket);

// ffmpeg's processor time (user and system, start-up included) for the
// file cut 100 times over, per frame.
void BM_FfmpegRtpMuxer(benchmark::State& state) {
  const Material& material = TheMaterial();
  if (material.units.empty()) return state.SkipWithError("x264 or ffmpeg failed");
  double seconds = 0;
  for (auto _ : state) {
    rusage before, after;
    // RUSAGE_CHILDREN counts children that have ended and been waited for, which system() does.
    // The encode in TheMaterial is already in the first reading and drops out of the difference.
    getrusage(RUSAGE_CHILDREN, &before);
    const std::string command = "ffmpeg -loglevel error -i " + material.looped_path +
                                " -c copy -f rtp -pkt_size 1200 -y /dev/null >/dev/null";
    if (system(command.c_str()) != 0) return state.SkipWithError("ffmpeg failed");
    getrusage(RUSAGE_CHILDREN, &after);
    auto to_seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    // Assigned, not summed, which fits the single iteration set at registration.
    seconds = to_seconds(after.ru_utime) - to_seconds(before.ru_utime) + to_seconds(after.ru_stime) -
              to_seconds(before.ru_stime);
  }
  // With 30 units this divides by 3000 frames, so an error of 1 ms in the processor time shifts
  // the result by only about 0.33 us.
  state.counters["us_per_frame"] = seconds * 1e6 / static_cast<double>(material.units.size() * kFfmpegLoops);
}
BENCHMARK(BM_FfmpegRtpMuxer)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace webrtc

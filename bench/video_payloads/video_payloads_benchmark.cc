// The video payload readers beside the plain work they compete with:
//   BM_GetLastSliceQp         ParseBitstream + GetLastSliceQp of a 1080p
//                             x264 key access unit (one slice)
//   BM_H264FindNaluIndices    the NAL unit search over the same unit
//   BM_TrackerFuA             H264SpsPpsTracker::CopyAndFixBitstream of a
//                             1200-byte FU-A continuation, packet refilled
//   BM_CopyFuA                the two copies of the same bytes that path makes

#include <string.h>

#include <algorithm>
#include <vector>

#include "benchmark/benchmark.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"
#include "webrtc/common_video/h264/h264_bitstream_parser.h"
#include "webrtc/common_video/h264/h264_common.h"
#include "webrtc/modules/video_coding/h264_sps_pps_tracker.h"
#include "webrtc/modules/video_coding/test/packet_sequence_builder.h"

namespace webrtc {
namespace {

constexpr size_t kFuAPayloadSize = 1200;

// The first (key) access unit of a 1080p x264 stream, made once; empty when
// the tools are missing.
const std::vector<uint8_t>& KeyAccessUnit1080p() {
  static const std::vector<uint8_t> unit = [] {
    if (!kiv_test::HaveVideoTools()) return std::vector<uint8_t>();
    kiv_test::ScopedTempDir dir;
    const std::string path = kiv_test::MakeX264Stream(dir.path(), "k.264", "1920x1080", 2,
                                                      {"--aud", "--crf", "10", "--preset", "fast"});
    const auto units = PacketSequenceBuilder::SplitAtDelimiters(kiv_test::ReadFileBytes(path));
    return units.empty() ? std::vector<uint8_t>() : units[0];
  }();
  return unit;
}

bool SkipWithoutUnit(benchmark::State& state) {
  if (!KeyAccessUnit1080p().empty()) return false;
  state.SkipWithError("x264 or ffmpeg missing");
  return true;
}

void BM_GetLastSliceQp(benchmark::State& state) {
  if (SkipWithoutUnit(state)) return;
  const std::vector<uint8_t>& unit = KeyAccessUnit1080p();
  H264BitstreamParser parser;
  int qp = -1;
  for (auto _ : state) {
    parser.ParseBitstream(unit.data(), unit.size());
    benchmark::DoNotOptimize(parser.GetLastSliceQp(&qp));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * unit.size()));
  state.counters["unit_bytes"] = static_cast<double>(unit.size());
  state.counters["qp"] = qp;
}
BENCHMARK(BM_GetLastSliceQp);

void BM_H264FindNaluIndices(benchmark::State& state) {
  if (SkipWithoutUnit(state)) return;
  const std::vector<uint8_t>& unit = KeyAccessUnit1080p();
  for (auto _ : state) benchmark::DoNotOptimize(H264FindNaluIndices(unit.data(), unit.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * unit.size()));
}
BENCHMARK(BM_H264FindNaluIndices);

std::vector<uint8_t> FuAPayload() {
  std::vector<uint8_t> payload(kFuAPayloadSize);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7 + 1);
  payload[0] = 0x7c;  // FU indicator.
  payload[1] = 0x05;  // FU header of an IDR piece, neither start nor end.
  return payload;
}

void BM_TrackerFuA(benchmark::State& state) {
  const std::vector<uint8_t> payload = FuAPayload();
  H264SpsPpsTracker tracker;
  ReceivedVideoPacket packet;
  packet.codec = kVideoCodecH264;
  packet.video_header.h264.packetization_type = kH264FuA;
  packet.video_header.h264.nalus[0].type = 5;
  packet.video_header.h264.nalus_length = 1;
  for (auto _ : state) {
    packet.data.assign(payload.begin(), payload.end());
    benchmark::DoNotOptimize(tracker.CopyAndFixBitstream(&packet));
    benchmark::DoNotOptimize(packet.data.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * payload.size()));
}
BENCHMARK(BM_TrackerFuA);

void BM_CopyFuA(benchmark::State& state) {
  const std::vector<uint8_t> payload = FuAPayload();
  std::vector<uint8_t> received;
  for (auto _ : state) {
    received.assign(payload.begin(), payload.end());
    std::vector<uint8_t> fixed(received.size());
    memcpy(fixed.data(), received.data(), received.size());
    benchmark::DoNotOptimize(fixed.data());
    received.swap(fixed);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * payload.size()));
}
BENCHMARK(BM_CopyFuA);

}  // namespace
}  // namespace webrtc

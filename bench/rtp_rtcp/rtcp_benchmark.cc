// RTCP compound building and receiving, each against a plain loop that walks
// the same bytes' common headers (the least any reader of the compound does),
// and transport-wide feedback build + parse of 100 packets.

#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/compound_packet.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/nack.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/sdes.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/sender_report.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_receiver.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

// Puts one compound RTCP packet to three uses: timed building, a bare walk over its headers, and
// RTCPReceiver::IncomingPacket. CompoundBytes gives the last two the same bytes, made before their
// timed loops, so their figures can be set side by side. The SSRCs tie builder and receiver
// together: the compound comes from kRemoteSsrc and reports on kLocalSsrc and its successor, just
// as the receiver is configured. The transport feedback benchmark stands apart and does a whole
// build and parse in each pass.
constexpr uint32_t kLocalSsrc = 0x1000;
constexpr uint32_t kRemoteSsrc = 0x2000;

// Answers the receiver's callbacks with nothing, so the timing covers the receiver's own work and
// no reaction to a NACK or report block.
class NullModule : public RTCPReceiver::ModuleRtpRtcp {
 public:
  void SetTmmbn(std::vector<rtcp::TmmbItem>) override {}
  void OnRequestSendReport() override {}
  bool NackResponseTimedOut() override { return false; }
  void OnReceivedNack(const std::vector<uint16_t>&) override {}
  void OnReceivedRtcpReportBlocks(const ReportBlockList&) override {}
};

class CountingCallback : public rtcp::PacketReadyCallback {
 public:
  void OnPacketReady(uint8_t*, size_t length) override { bytes += length; }
  // Runs on across calls: BM_BuildCompound reuses one callback, so this sums the lengths of all
  // its passes.
  size_t bytes = 0;
};

// SR with 2 report blocks, SDES and a NACK of 20 ids, built from scratch.
size_t BuildCompound(uint8_t* buffer, size_t max_length, CountingCallback* callback) {
  rtcp::SenderReport sr;
  sr.SetSenderSsrc(kRemoteSsrc);
  sr.SetNtp(NtpTime(0x12345678, 0x9abcdef0));
  sr.SetRtpTimestamp(90000);
  for (uint32_t ssrc : {kLocalSsrc, kLocalSsrc + 1}) {
    rtcp::ReportBlock block;
    block.SetMediaSsrc(ssrc);
    block.SetExtHighestSeqNum(1000);
    // The middle 32 bits of the NTP time above. Zero would mean that no sender report had been
    // received yet.
    block.SetLastSr(0x56789abc);
    sr.AddReportBlock(block);
  }
  rtcp::Sdes sdes;
  sdes.AddCName(kRemoteSsrc, "benchmark@rtcp");
  rtcp::Nack nack;
  nack.SetSenderSsrc(kRemoteSsrc);
  nack.SetMediaSsrc(kLocalSsrc);
  std::vector<uint16_t> ids;
  // Ids 100, 103, ... 157. A NACK item covers one id and the 16 after it, so these take four
  // items, starting at 100, 118, 136 and 154.
  for (uint16_t i = 0; i < 20; ++i)
    ids.push_back(static_cast<uint16_t>(100 + 3 * i));
  nack.SetPacketIds(std::move(ids));
  rtcp::CompoundPacket compound;
  compound.Append(&sr);
  compound.Append(&sdes);
  compound.Append(&nack);
  compound.BuildExternalBuffer(buffer, max_length, callback);
  // 76 bytes of SR, 28 of SDES and 28 of NACK make 132, well inside the callers' 1500, so the
  // buffer holds the compound in one piece.
  return compound.BlockLength();
}

std::vector<uint8_t> CompoundBytes() {
  uint8_t buffer[1500];
  CountingCallback callback;
  size_t length = BuildCompound(buffer, sizeof(buffer), &callback);
  return std::vector<uint8_t>(buffer, buffer + length);
}

void BM_WalkCommonHeaders(benchmark::State& state) {
  const std::vector<uint8_t> data = CompoundBytes();
  for (auto _ : state) {
    const uint8_t* const end = data.data() + data.size();
    rtcp::CommonHeader header;
    size_t packets = 0;
    // NextPacket is used only after a successful Parse, and the walk ends when it lands exactly on
    // end, here after three packets.
    for (const uint8_t* next = data.data(); next != end && header.Parse(next, end - next); next = header.NextPacket())
      ++packets;
    benchmark::DoNotOptimize(packets);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WalkCommonHeaders);

void BM_BuildCompound(benchmark::State& state) {
  uint8_t buffer[1500];
  CountingCallback callback;
  for (auto _ : state) {
    benchmark::DoNotOptimize(BuildCompound(buffer, sizeof(buffer), &callback));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildCompound);

void BM_ReceiverIncomingPacket(benchmark::State& state) {
  const std::vector<uint8_t> data = CompoundBytes();
  // Never advanced, so each pass delivers the same compound at the same instant.
  SimulatedClock clock(1000000000);
  NullModule module;
  RTCPReceiver receiver(&clock, false, nullptr, nullptr, nullptr, nullptr, nullptr, &module);
  receiver.SetSsrcs(kLocalSsrc, {kLocalSsrc, kLocalSsrc + 1});
  receiver.SetRemoteSSRC(kRemoteSsrc);
  for (auto _ : state)
    benchmark::DoNotOptimize(receiver.IncomingPacket(data.data(), data.size()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReceiverIncomingPacket);

void BM_TransportFeedbackBuildAndParse100(benchmark::State& state) {
  uint8_t buffer[1500];
  for (auto _ : state) {
    rtcp::TransportFeedback feedback;
    feedback.SetBase(1, 64000);
    // Deltas are coded in 250 us ticks. 1000 us is 4 ticks and fits one byte; 70000 us is 280,
    // above 255, and takes two, so both sizes occur. Time also moves on for lost packets: 70 is
    // late and lost, so 71 carries 71000 us, 284 ticks.
    int64_t arrival_us = 64000;
    for (uint16_t sequence_number = 1; sequence_number <= 100; ++sequence_number) {
      // Every tenth lost, every seventh late.
      arrival_us += (sequence_number % 7 == 0) ? 70000 : 1000;
      if (sequence_number % 10 != 0)
        feedback.AddReceivedPacket(sequence_number, arrival_us);
    }
    size_t index = 0;
    // Create moves index from 0 to the end of what it wrote, which makes it the length for the
    // header parse.
    feedback.Create(buffer, &index, sizeof(buffer), nullptr);
    rtcp::CommonHeader header;
    header.Parse(buffer, index);
    rtcp::TransportFeedback parsed;
    benchmark::DoNotOptimize(parsed.Parse(header));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TransportFeedbackBuildAndParse100);

}  // namespace
}  // namespace webrtc

// The RTP video sender's four paths beside a copy of the same bytes, over
// 30 frames of a 1080p30 x264 stream (crf 16), no pacer, into a counting transport:
//   BM_SendVideo/0   plain
//   BM_SendVideo/1   RED + ULPFEC at rate 255
//   BM_SendVideo/2   FlexFEC at rate 255
//   BM_SendVideo/3   RED + RS-FEC at 20 % loss (generated on the sending
//                    thread, the adaptive NACK form, so its cost is counted)
//   BM_MemcpyPayload the frames' bytes copied once
// Each reports packets per second (items) and bytes per second; the ratio
// of the bytes rates is the sender's cost over a copy.

#include <string.h>

#include <memory>
#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/common_video/h264/h264_common.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_fragmentation_header.h"
#include "webrtc/modules/rtp_rtcp/source/flexfec_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_send_test_fakes.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender_video_impl.h"
#include "webrtc/modules/video_coding/test/x264_access_units.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

// Both benchmarks walk one list of H.264 frames that the first call of Frames1080p encodes and
// later calls share, so encoding stays out of the timed loops. BM_SendVideo sets up one RTPSender
// for the chosen path, then pushes the whole list through it in each iteration while the transport
// counts packets. BM_MemcpyPayload copies the same list. Both report the frames' own bytes, which
// makes their byte rates comparable.
constexpr int8_t kH264Type = 96;
constexpr uint32_t kSsrc = 0x1234;

struct Frame {
  std::vector<uint8_t> data;
  // The unique_ptr makes Frame move-only, so a finished frame has to be moved into the list.
  std::unique_ptr<RTPFragmentationHeader> fragmentation{new RTPFragmentationHeader};
  bool key = false;
};

const std::vector<Frame>& Frames1080p() {
  static const std::vector<Frame> frames = [] {
    std::vector<Frame> out;
    for (const std::vector<uint8_t>& unit : MakeX264AccessUnits(30, "1920x1080", "--preset ultrafast --keyint 30 --crf 16")) {
      Frame frame;
      const std::vector<H264NaluIndex> nalus = H264FindNaluIndices(unit.data(), unit.size());
      frame.fragmentation->VerifyAndAllocateFragmentationHeader(nalus.size());
      for (size_t i = 0; i < nalus.size(); ++i) {
        const uint8_t* nalu = unit.data() + nalus[i].payload_start_offset;
        // The low five bits of a NAL unit's first byte are its type: 0x65 gives 5, an IDR slice.
        // One such unit marks the whole frame as key, even behind parameter sets.
        frame.key |= H264ParseNaluType(nalu[0]) == 5;
        // The offset is read before the insert, so it is where this unit will start. Start codes
        // are left out and units lie back to back: units of 10 and 20 bytes get offsets 0 and 10.
        frame.fragmentation->fragmentation_offset[i] = frame.data.size();
        frame.fragmentation->fragmentation_length[i] = nalus[i].payload_size;
        frame.data.insert(frame.data.end(), nalu, nalu + nalus[i].payload_size);
      }
      out.push_back(std::move(frame));
    }
    return out;
  }();
  return frames;
}

size_t FrameBytes() {
  size_t bytes = 0;
  for (const Frame& frame : Frames1080p()) bytes += frame.data.size();
  return bytes;
}

void BM_SendVideo(benchmark::State& state) {
  const std::vector<Frame>& frames = Frames1080p();
  if (frames.empty()) {
    state.SkipWithError("x264 or ffmpeg missing");
    return;
  }
  const int path = static_cast<int>(state.range(0));
  SimulatedClock clock(1000000);
  std::unique_ptr<FlexfecSender> flexfec;
  // Stays null on the other paths. Declared ahead of the factory and the sender, it is destroyed
  // after both, as the factory is handed a raw pointer to it.
  if (path == 2) flexfec.reset(new FlexfecSender(110, 0xF1E0, kSsrc, {}, {}, nullptr, &clock));
  RTPSenderVideoImplFactory factory(flexfec.get(), {nullptr, [] { return true; }});
  test::CountingTransport transport;
  RTPSender::Config config;
  config.clock = &clock;
  config.outgoing_transport = &transport;
  config.video_sender_factory = &factory;
  RTPSender sender(config);
  sender.SetSSRC(kSsrc);
  sender.SetMaxRtpPacketSize(1200);
  sender.RegisterPayload("H264", kH264Type, 90000, 0, 0);
  sender.RegisterRtpHeaderExtension(kRtpExtensionPictureId, 7);
  FecProtectionParams params;
  params.fec_rate = 255;
  if (path == 1) sender.SetUlpfecConfig(101, 100);
  if (path == 3) sender.SetRsfecConfig(101, 102);
  sender.SetFecParameters(params, params);
  NetworkParameters network;
  network.bitrate_bps = 4000000;
  // 51 of 255 is the 20 % loss of path 3; the other paths are given the same value.
  network.congestion_loss = 51;
  sender.video_sender()->OnChangedNetworkParameters(network);

  RTPVideoHeader header;
  header.codec = kRtpVideoH264;
  header.h264.temporal_id = 0;
  uint32_t timestamp = 0;
  for (auto _ : state) {
    for (const Frame& frame : frames) {
      // 3 and 4 are WebRTC's key and delta video frame types. 3000 ticks are one frame at 90000 Hz
      // and 30 fps; the timestamp runs on across iterations, so a replayed list still looks like a
      // continuing stream.
      sender.SendOutgoingData(frame.key ? 3 : 4, kH264Type, timestamp += 3000, clock.TimeInMilliseconds(),
                              frame.data.data(), frame.data.size(), frame.fragmentation.get(), &header, nullptr);
      clock.AdvanceTimeMilliseconds(33);
    }
  }
  state.SetItemsProcessed(transport.rtp.load());
  // Counts frame bytes handed in, not bytes sent, so RTP headers and FEC packets show up as a
  // lower rate instead of as extra throughput.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FrameBytes()));
  state.counters["packets_per_run"] = static_cast<double>(transport.rtp.load()) / state.iterations();
  state.counters["frames"] = static_cast<double>(frames.size());
  state.counters["frame_bytes"] = static_cast<double>(FrameBytes());
}
// DenseRange includes both ends, giving the four paths 0, 1, 2 and 3.
BENCHMARK(BM_SendVideo)->DenseRange(0, 3);

void BM_MemcpyPayload(benchmark::State& state) {
  const std::vector<Frame>& frames = Frames1080p();
  if (frames.empty()) {
    state.SkipWithError("x264 or ffmpeg missing");
    return;
  }
  // Allocated and zero-filled before timing starts, so the loop measures neither.
  std::vector<uint8_t> copy(FrameBytes());
  for (auto _ : state) {
    size_t at = 0;
    for (const Frame& frame : frames) {
      memcpy(copy.data() + at, frame.data.data(), frame.data.size());
      at += frame.data.size();
    }
    benchmark::DoNotOptimize(copy.data());
    // Makes the compiler treat the copied bytes as read, so it cannot drop the memcpy calls.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FrameBytes()));
}
BENCHMARK(BM_MemcpyPayload);

}  // namespace
}  // namespace webrtc

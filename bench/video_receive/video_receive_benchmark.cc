// The video receive stream's packet path with x264's 2.5 Mbps 640x480
// stream at 30 frames a second, each figure beside a bare recvfrom and
// memcpy of the same packets in the same run:
//   BM_StreamTakesPacket       one RTP packet into a started receive stream
//                              (depacketiser, SPS/PPS tracker, packet buffer,
//                              reference finder, frame buffer); the frames
//                              decode pass-through on its decoding thread
//   BM_RecvfromMemcpyPacket    recvfrom of one such packet from a loopback
//                              UDP socket and a memcpy of it
//   BM_ArrivalToFrame          one access unit's packets handed to the stream
//                              until its pass-through picture reaches the
//                              renderer
//   BM_RecvfromMemcpyUnit      recvfrom and memcpy of one access unit's
//                              packets

#include <string.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "benchmark/benchmark.h"
#include "test/support/loopback_udp_socket.h"
#include "webrtc/call/h264_rtp_packets_for_test.h"
#include "webrtc/call/rtp_stream_receiver_controller.h"
#include "webrtc/call/video_receive_stream_impl.h"
#include "webrtc/modules/video_coding/codecs/fakeh264/fake_openh264_decoder_impl.h"
#include "webrtc/modules/video_coding/test/x264_access_units.h"
#include "webrtc/rtc_base/byte_io.h"

namespace webrtc {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kSsrc = 0x1234;
constexpr int kFrames = 60;
constexpr uint32_t kTicksPerFrame = 3000;

// x264's stream cut into RTP packets of at most 1200 payload bytes, per
// access unit.
const std::vector<std::vector<Bytes>>& StreamPackets() {
  static const std::vector<std::vector<Bytes>> packets = [] {
    std::vector<std::vector<Bytes>> units;
    H264RtpPacketizer packetizer(kSsrc, 96, 1);
    const std::vector<Bytes> access_units = MakeX264AccessUnits(
        kFrames, "640x480",
        "--fps 30 --bitrate 2500 --vbv-maxrate 2500 --vbv-bufsize 2500 --keyint 60 --bframes 0");
    for (size_t i = 0; i < access_units.size(); ++i)
      units.push_back(packetizer.Packetize(access_units[i], kTicksPerFrame * i, 1200));
    return units;
  }();
  return packets;
}

bool HaveStream(benchmark::State& state) {
  if (StreamPackets().size() == kFrames) return true;
  state.SkipWithError("x264 or ffmpeg missing");
  return false;
}

// A receiving socket whose buffer holds a whole batch.
void EnlargeReceiveBuffer(const kiv_test::LoopbackUdpSocket& socket) {
  const int buffer_bytes = 4 << 20;
  setsockopt(socket.fd(), SOL_SOCKET, SO_RCVBUF, &buffer_bytes, sizeof(buffer_bytes));
}

class NoProcessThread : public ProcessThread {
 public:
  void Start() override {}
  void Stop() override {}
  void WakeUp(Module*) override {}
  void PostTask(std::unique_ptr<rtc::QueuedTask>) override {}
  void RegisterModule(Module*, const rtc::Location&) override {}
  void DeRegisterModule(Module*) override {}
};

class CountingSink : public rtc::VideoSinkInterface<VideoFrame> {
 public:
  void OnFrame(const VideoFrame&) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++frames_;
    changed_.notify_all();
  }
  int frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }
  bool WaitBeyond(int frames) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return frames_ > frames; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int frames_ = 0;
};

// A started receive stream (NACK off, no smoothing) and the stream's
// packets replayed round after round with sequence numbers and timestamps
// moved on, so that every round is new media to it.
class ReceivingStream {
 public:
  ReceivingStream() {
    VideoReceiveStream::Config config;
    config.rtp.remote_ssrc = kSsrc;
    config.rtp.local_ssrc = 0x9999;
    config.decoders.push_back({&decoder_, 96, "H264", {}});
    config.renderer = &sink_;
    config.disable_prerenderer_smoothing = true;
    internal::VideoReceiveStream::Dependencies deps;
    deps.receiver_controller = &controller_;
    deps.process_thread = &process_thread_;
    stream_ = internal::VideoReceiveStream::Create(config, deps);
    stream_->Start();
  }
  ~ReceivingStream() { stream_->Stop(); }

  // Hands packet `index` of access unit `unit` (of the current round) over.
  void Deliver(size_t unit, size_t index) {
    const Bytes& packet = StreamPackets()[unit][index];
    memcpy(scratch_, packet.data(), packet.size());
    ByteWriter<uint16_t>::WriteBigEndian(&scratch_[2], sequence_number_++);
    ByteWriter<uint32_t>::WriteBigEndian(
        &scratch_[4], ByteReader<uint32_t>::ReadBigEndian(&packet[4]) + round_ticks_);
    rtp::ReceivedPacket parsed;
    if (parsed.Parse(scratch_, packet.size())) controller_.OnRtpPacket(parsed);
  }
  void NextRound() { round_ticks_ += kFrames * kTicksPerFrame; }
  CountingSink& sink() { return sink_; }

 private:
  RtpStreamReceiverController controller_;
  NoProcessThread process_thread_;
  FakeOpenh264DecoderImpl decoder_;
  CountingSink sink_;
  std::unique_ptr<internal::VideoReceiveStream> stream_;
  uint8_t scratch_[1500];
  uint16_t sequence_number_ = 1;
  uint32_t round_ticks_ = 0;
};

void BM_StreamTakesPacket(benchmark::State& state) {
  if (!HaveStream(state)) return;
  ReceivingStream stream;
  size_t unit = 0, index = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    stream.Deliver(unit, index);
    bytes += StreamPackets()[unit][index].size();
    if (++index == StreamPackets()[unit].size()) {
      index = 0;
      if (++unit == StreamPackets().size()) {
        unit = 0;
        stream.NextRound();
      }
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_StreamTakesPacket);

// Sends `packets` from one loopback socket to another outside the timing.
void SendUntimed(benchmark::State& state, const kiv_test::LoopbackUdpSocket& from,
                 const kiv_test::LoopbackUdpSocket& to, const std::vector<const Bytes*>& packets) {
  state.PauseTiming();
  for (const Bytes* packet : packets) from.SendTo(packet->data(), packet->size(), to.port());
  state.ResumeTiming();
}

// Receives and copies `count` datagrams.
void RecvfromMemcpy(const kiv_test::LoopbackUdpSocket& to, int count, uint8_t* copy) {
  uint8_t datagram[1500];
  for (int i = 0; i < count; ++i) {
    const ssize_t length = recvfrom(to.fd(), datagram, sizeof(datagram), 0, nullptr, nullptr);
    if (length > 0) memcpy(copy, datagram, static_cast<size_t>(length));
    benchmark::DoNotOptimize(copy);
  }
}

void BM_RecvfromMemcpyPacket(benchmark::State& state) {
  if (!HaveStream(state)) return;
  kiv_test::LoopbackUdpSocket from, to;
  EnlargeReceiveBuffer(to);
  std::vector<const Bytes*> all;
  for (const std::vector<Bytes>& unit : StreamPackets())
    for (const Bytes& packet : unit) all.push_back(&packet);
  constexpr size_t kBatch = 256;
  uint8_t copy[1500];
  size_t next = 0;
  int64_t bytes = 0;
  std::vector<const Bytes*> batch;
  for (auto _ : state) {
    if (batch.empty()) {
      for (size_t i = 0; i < kBatch; ++i) batch.push_back(all[(next + i) % all.size()]);
      SendUntimed(state, from, to, batch);
      std::reverse(batch.begin(), batch.end());
    }
    bytes += batch.back()->size();
    batch.pop_back();
    ++next;
    RecvfromMemcpy(to, 1, copy);
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_RecvfromMemcpyPacket);

void BM_ArrivalToFrame(benchmark::State& state) {
  if (!HaveStream(state)) return;
  ReceivingStream stream;
  size_t unit = 0;
  for (auto _ : state) {
    const int rendered = stream.sink().frames();
    for (size_t index = 0; index < StreamPackets()[unit].size(); ++index)
      stream.Deliver(unit, index);
    if (!stream.sink().WaitBeyond(rendered)) {
      state.SkipWithError("no picture within 5 s");
      break;
    }
    if (++unit == StreamPackets().size()) {
      unit = 0;
      stream.NextRound();
    }
  }
}
BENCHMARK(BM_ArrivalToFrame)->UseRealTime();

void BM_RecvfromMemcpyUnit(benchmark::State& state) {
  if (!HaveStream(state)) return;
  kiv_test::LoopbackUdpSocket from, to;
  EnlargeReceiveBuffer(to);
  uint8_t copy[1500];
  size_t unit = 0;
  for (auto _ : state) {
    std::vector<const Bytes*> packets;
    for (const Bytes& packet : StreamPackets()[unit]) packets.push_back(&packet);
    SendUntimed(state, from, to, packets);
    RecvfromMemcpy(to, static_cast<int>(packets.size()), copy);
    unit = (unit + 1) % StreamPackets().size();
  }
}
BENCHMARK(BM_RecvfromMemcpyUnit)->UseRealTime();

}  // namespace
}  // namespace webrtc

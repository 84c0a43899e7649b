// The call's two steady paths, each beside the plain work it competes with:
//   BM_DeliverRtp           Call's DeliverPacket of a 172-byte PCMU packet
//                           with 20 audio receive streams registered: parse,
//                           SSRC table, estimator check, demultiplexer, sink
//   BM_PlainSsrcLookup      a std::unordered_map look-up of the SSRC among
//                           20 and a memcpy of the packet
//   BM_BandwidthAlloc       one bandwidth split on the worker queue's own
//                           thread (audio control and allocator with two
//                           streams included)

#include <string.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/call/call_impl.h"
#include "webrtc/call/call_test_fakes.h"
#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kFirstSsrc = 0x1000;
constexpr int kStreams = 20;

std::vector<uint8_t> PcmuPacket(uint32_t ssrc, uint16_t sequence_number) {
  std::vector<uint8_t> p(12 + 160, 0x55);
  p[0] = 0x80;
  p[1] = 0;
  ByteWriter<uint16_t>::WriteBigEndian(&p[2], sequence_number);
  ByteWriter<uint32_t>::WriteBigEndian(&p[4], 160u * sequence_number);
  ByteWriter<uint32_t>::WriteBigEndian(&p[8], ssrc);
  return p;
}

struct BenchCall {
  BenchCall() : clock(1000000) {
    CallImpl::Dependencies deps;
    deps.clock = &clock;
    deps.transport = std::make_unique<SendTransportController>(
        std::make_unique<RtpModuleRouter>(),
        std::make_unique<call_test::ScriptedSendSideController>(),
        std::make_unique<call_test::ScriptedSendSideController>(), false);
    deps.stream_factory = &streams;
    deps.audio_control = &audio_control;
    deps.switches.enable_audio_bw_adpt = &adaptation;
    deps.module_process_thread = std::make_unique<call_test::HeldProcessThread>(&modules);
    deps.pacer_thread = std::make_unique<call_test::HeldProcessThread>(&modules);
    call = std::make_unique<CallImpl>(Call::Config(), std::move(deps));
  }
  SimulatedClock clock;
  std::atomic<int> adaptation{1};
  call_test::ScriptedStreamFactory streams;
  call_test::ScriptedAudioControl audio_control;
  std::vector<Module*> modules;
  std::unique_ptr<CallImpl> call;
};

void BM_DeliverRtp(benchmark::State& state) {
  BenchCall bench;
  for (int i = 0; i < kStreams; ++i) {
    AudioReceiveStream::Config config;
    config.rtp.remote_ssrc = kFirstSsrc + i;
    bench.call->CreateAudioReceiveStream(config);
  }
  std::vector<std::vector<uint8_t>> packets;
  for (int i = 0; i < kStreams; ++i) packets.push_back(PcmuPacket(kFirstSsrc + i, 1));
  MediaPacketReceiver* receiver = bench.call->GetPacketReceiver();
  size_t next = 0;
  for (auto _ : state) {
    const std::vector<uint8_t>& packet = packets[next++ % kStreams];
    benchmark::DoNotOptimize(receiver->DeliverPacket(CallMediaType::kAudio, packet.data(),
                                                     packet.size(), 1000, false));
  }
}
BENCHMARK(BM_DeliverRtp);

void BM_PlainSsrcLookup(benchmark::State& state) {
  std::unordered_map<uint32_t, int> streams;
  for (int i = 0; i < kStreams; ++i) streams[kFirstSsrc + i] = i;
  std::vector<std::vector<uint8_t>> packets;
  for (int i = 0; i < kStreams; ++i) packets.push_back(PcmuPacket(kFirstSsrc + i, 1));
  uint8_t copy[172];
  size_t next = 0;
  for (auto _ : state) {
    const std::vector<uint8_t>& packet = packets[next++ % kStreams];
    benchmark::DoNotOptimize(streams.find(ByteReader<uint32_t>::ReadBigEndian(&packet[8])));
    memcpy(copy, packet.data(), packet.size());
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_PlainSsrcLookup);

void BM_BandwidthAlloc(benchmark::State& state) {
  BenchCall bench;
  AudioSendStream::Config audio;
  audio.rtp.ssrc = 1;
  audio.min_bitrate_bps = 20000;
  audio.max_bitrate_bps = 64000;
  bench.call->CreateAudioSendStream(audio)->Start();
  VideoSendStream::Config video;
  video.rtp.ssrcs = {2};
  video.track_label = "quorix_video_camera_large";
  bench.call->CreateVideoSendStream(std::move(video), VideoEncoderSettings())->Start();
  // The split runs where it always runs: on the worker queue, each
  // iteration called there directly.
  rtc::Event done(false, false);
  bench.call->worker_queue()->PostTask([&] {
    uint32_t target = 500000;
    for (auto _ : state) {
      bench.call->OnNetworkChanged(target, 10, 5, false, 80, 3000);
      target = target == 500000 ? 700000 : 500000;
    }
    done.Set();
  });
  done.Wait(rtc::Event::kForever);
}
BENCHMARK(BM_BandwidthAlloc)->UseRealTime();

}  // namespace
}  // namespace webrtc

// The send stream's transport-wide loss tracker fed 60 s of packets at 100
// packets/s with a feedback vector of 100 records every second, beside the
// same inserts, look-ups and window trims on a plain std::map; and one
// GetStats of a send and of a receive stream over a real voice engine (the
// channel answers scripted figures).

#include <map>
#include <memory>
#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/audio/audio_receive_stream.h"
#include "webrtc/audio/audio_send_stream.h"
#include "webrtc/audio/audio_state.h"
#include "webrtc/audio/scripted_channel_proxy_for_test.h"
#include "webrtc/audio/twcc_packet_loss_tracker_impl.h"
#include "webrtc/call/bitrate_allocator.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/call/call_test_fakes.h"
#include "webrtc/call/rtp_stream_receiver_controller.h"
#include "webrtc/call/send_transport_controller.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_mixer/audio_mixer_impl.h"
#include "webrtc/modules/pacing/rtp_module_router.h"
#include "webrtc/rtc_base/task_queue.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"
#include "webrtc/voice_engine/include/voe_base.h"
#include "webrtc/voice_engine/include/voice_engine.h"

namespace webrtc {
namespace {

constexpr int kPacketsPerSecond = 100;
constexpr int kSeconds = 60;
constexpr int kPackets = kPacketsPerSecond * kSeconds;
constexpr int64_t kPacketIntervalMs = 1000 / kPacketsPerSecond;

// Every 13th packet lost, a few reported lost and found later.
std::vector<SentPacketFeedback> FeedbackOf(uint16_t first) {
  std::vector<SentPacketFeedback> records;
  for (int i = 0; i < kPacketsPerSecond; ++i) {
    const uint16_t seq = static_cast<uint16_t>(first + i);
    records.emplace_back(seq % 13 == 0 ? SentPacketFeedback::kNotReceived : 1000 + i, seq);
  }
  return records;
}

void BM_TwccPacketLossTracker(benchmark::State& state) {
  std::vector<std::vector<SentPacketFeedback>> feedbacks;
  for (int s = 0; s < kSeconds; ++s) feedbacks.push_back(FeedbackOf(static_cast<uint16_t>(s * kPacketsPerSecond)));
  for (auto _ : state) {
    TwccPacketLossTrackerImpl tracker(15000, 50, 40);
    int64_t now_ms = 0;
    for (int s = 0; s < kSeconds; ++s) {
      for (int i = 0; i < kPacketsPerSecond; ++i) {
        tracker.OnPacketAdded(static_cast<uint16_t>(s * kPacketsPerSecond + i), now_ms);
        now_ms += kPacketIntervalMs;
      }
      tracker.OnFeedbackRecords(feedbacks[s]);
      benchmark::DoNotOptimize(tracker.WindowLossRate());
      benchmark::DoNotOptimize(tracker.RecoverableLossRate());
    }
  }
  state.SetItemsProcessed(state.iterations() * kPackets);
}
BENCHMARK(BM_TwccPacketLossTracker)->Unit(benchmark::kMicrosecond);

// The reference: the same inserts, look-ups and trims of a 15 s window on
// a std::map, without the pair counting.
void BM_StdMapSameWork(benchmark::State& state) {
  struct Record {
    int64_t send_time_ms;
    int status;
  };
  std::vector<std::vector<SentPacketFeedback>> feedbacks;
  for (int s = 0; s < kSeconds; ++s) feedbacks.push_back(FeedbackOf(static_cast<uint16_t>(s * kPacketsPerSecond)));
  for (auto _ : state) {
    std::map<uint16_t, Record> window;
    uint64_t lost = 0, received = 0;
    int64_t now_ms = 0;
    for (int s = 0; s < kSeconds; ++s) {
      for (int i = 0; i < kPacketsPerSecond; ++i) {
        window.emplace(static_cast<uint16_t>(s * kPacketsPerSecond + i), Record{now_ms, 0});
        now_ms += kPacketIntervalMs;
      }
      for (const SentPacketFeedback& record : feedbacks[s]) {
        auto it = window.find(record.sequence_number);
        if (it == window.end() || it->second.status != 0) continue;
        const bool is_lost = record.arrival_time_ms == SentPacketFeedback::kNotReceived;
        it->second.status = is_lost ? 2 : 1;
        (is_lost ? lost : received)++;
        while (!window.empty() && it->second.send_time_ms - window.begin()->second.send_time_ms > 15000) {
          (window.begin()->second.status == 2 ? lost : received)--;
          window.erase(window.begin());
        }
      }
      benchmark::DoNotOptimize(lost);
      benchmark::DoNotOptimize(received);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPackets);
}
BENCHMARK(BM_StdMapSameWork)->Unit(benchmark::kMicrosecond);

// A real engine and the call services the streams are built on.
struct StreamBench {
  StreamBench()
      : clock(1000000000),
        engine(VoiceEngine::Create()),
        base(VoEBase::GetInterface(engine)),
        worker_queue("call_worker_queue"),
        allocator(&limits, &clock, CallSwitches()) {
    base->Init();
    channel_id = base->CreateChannel();
    transport = std::make_unique<SendTransportController>(
        std::make_unique<RtpModuleRouter>(), std::make_unique<call_test::ScriptedSendSideController>(),
        std::make_unique<call_test::ScriptedSendSideController>(), false);
    internal::AudioState::Config config;
    config.voice_engine = engine;
    config.audio_mixer = AudioMixerImpl::Create();
    audio_state = internal::AudioState::Create(config);
    context.audio_state = audio_state.get();
    context.worker_queue = &worker_queue;
    context.transport = transport.get();
    context.bitrate_allocator = &allocator;
    script.statistics.packetsReceived = 500;
    script.network.expand_rate = 1000;
    ReportBlock block;
    block.source_SSRC = 1;
    script.report_blocks = {block};
  }
  ~StreamBench() {
    audio_state = nullptr;
    base->Release();
    VoiceEngine::Delete(engine);
  }

  SimulatedClock clock;
  VoiceEngine* engine;
  VoEBase* base;
  int channel_id = -1;
  rtc::TaskQueue worker_queue;
  struct : AllocationLimitObserver {
    void OnAllocationLimits(uint32_t, uint32_t) override {}
  } limits;
  BitrateAllocator allocator;
  std::unique_ptr<SendTransportController> transport;
  rtc::scoped_refptr<internal::AudioState> audio_state;
  CallStreamContext context;
  test::ChannelScript script;
};

void BM_SendStreamGetStats(benchmark::State& state) {
  StreamBench bench;
  AudioSendStream::Config config;
  config.rtp.ssrc = 1;
  config.voe_channel_id = bench.channel_id;
  internal::AudioSendStream stream(config, bench.audio_state.get(),
                                   std::make_unique<test::ScriptedChannelProxy>(&bench.script),
                                   bench.context, nullptr, &bench.clock);
  for (auto _ : state) {
    bench.clock.AdvanceTimeMilliseconds(10);
    benchmark::DoNotOptimize(stream.GetStats());
  }
}
BENCHMARK(BM_SendStreamGetStats)->Unit(benchmark::kMicrosecond);

void BM_ReceiveStreamGetStats(benchmark::State& state) {
  StreamBench bench;
  RtpStreamReceiverController receiver_controller;
  AudioReceiveStream::Config config;
  config.rtp.remote_ssrc = 2;
  config.voe_channel_id = bench.channel_id;
  config.decoder_factory = CreateAudioDecoderFactory();
  internal::AudioReceiveStream stream(config, bench.audio_state.get(),
                                      std::make_unique<test::ScriptedChannelProxy>(&bench.script),
                                      &receiver_controller, bench.context, &bench.clock);
  for (auto _ : state) {
    bench.clock.AdvanceTimeMilliseconds(10);
    benchmark::DoNotOptimize(stream.GetStats());
  }
}
BENCHMARK(BM_ReceiveStreamGetStats)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace webrtc

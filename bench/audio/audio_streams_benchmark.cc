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
#include "webrtc/audio/audio_stream_services_for_test.h"
#include "webrtc/audio/packet_loss_tracker/twcc_packet_loss_tracker_impl.h"
#include "webrtc/call/rtp_stream_receiver_controller.h"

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

// The scripted services with figures for every statistics field read.
struct StreamBench : test::AudioStreamServices {
  StreamBench() {
    channel_.statistics.packetsReceived = 500;
    channel_.network.expand_rate = 1000;
    ReportBlock block;
    block.source_SSRC = 1;
    channel_.report_blocks = {block};
  }
};

void BM_SendStreamGetStats(benchmark::State& state) {
  StreamBench bench;
  AudioSendStream::Config config;
  config.rtp.ssrc = 1;
  config.voe_channel_id = bench.channel_id_;
  internal::AudioSendStream stream(config, bench.audio_state_.get(), bench.Proxy(),
                                   bench.context_, nullptr, &bench.clock_);
  for (auto _ : state) {
    bench.clock_.AdvanceTimeMilliseconds(10);
    benchmark::DoNotOptimize(stream.GetStats());
  }
}
BENCHMARK(BM_SendStreamGetStats)->Unit(benchmark::kMicrosecond);

void BM_ReceiveStreamGetStats(benchmark::State& state) {
  StreamBench bench;
  RtpStreamReceiverController receiver_controller;
  AudioReceiveStream::Config config;
  config.rtp.remote_ssrc = 2;
  config.voe_channel_id = bench.channel_id_;
  config.decoder_factory = bench.channel_.decoder_factory;
  internal::AudioReceiveStream stream(config, bench.audio_state_.get(), bench.Proxy(),
                                      &receiver_controller, bench.context_, &bench.clock_);
  for (auto _ : state) {
    bench.clock_.AdvanceTimeMilliseconds(10);
    benchmark::DoNotOptimize(stream.GetStats());
  }
}
BENCHMARK(BM_ReceiveStreamGetStats)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace webrtc

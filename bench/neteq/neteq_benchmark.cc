// The cost of one inserted 20 ms packet on NetEq's packet side (packet
// buffer insert and extraction, delay manager, NACK tracker holding about 500
// missing packets, packet tracking, RTCP statistics), as times faster than real time
// (50 packets per second of audio). Reference in the same
// run: opus_decode of one 20 ms packet at 48 kHz.

#include <math.h>
#include <opus.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "bench/support/real_time_factor.h"
#include "benchmark/benchmark.h"
#include "webrtc/modules/audio_coding/neteq/audio_packet_tracking.h"
#include "webrtc/modules/audio_coding/neteq/delay_manager.h"
#include "webrtc/modules/audio_coding/neteq/nack_tracker.h"
#include "webrtc/modules/audio_coding/neteq/neteq_rtcp.h"
#include "webrtc/modules/audio_coding/neteq/packet_buffer.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace {

constexpr uint32_t kSamplesPerPacket = 960;  // 20 ms at 48 kHz.

// A NetEq quiet for the rest of the log: no line is built below the minimum.
struct PacketSide {
  PacketSide()
      : buffer(50, &tick_timer),
        detector(&tick_timer),
        delay_manager(50, &detector, &tick_timer),
        nack(webrtc::NackTracker::Create(2)),
        tracking(1, webrtc::Clock::GetRealTimeClock()) {
    delay_manager.SetPacketAudioLength(20);
    nack->UpdateSampleRate(48000);
    nack->SetMaxNackListSize(500);
    rtcp.Init(sequence_number);
  }

  // Keeps the NACK list near 500: one packet decoded, then one 501 later;
  // the tracker's decoding stays there, so every pull counts the list down.
  void PrimeNack() {
    nack->UpdateLastReceivedPacket(sequence_number, timestamp);
    nack->UpdateLastDecodedPacket(sequence_number, timestamp);
    nack_decoded_sequence_number = sequence_number;
    nack_decoded_timestamp = timestamp;
    sequence_number += 501;
    timestamp += 501 * kSamplesPerPacket;
  }

  void InsertOne() {
    webrtc::RtpHeaderInfo header;
    header.sequence_number = sequence_number;
    header.timestamp = timestamp;
    tracking.OnPacketReceived(header);
    rtcp.Update(header, timestamp + 3);
    webrtc::NetEqPacket packet;
    packet.sequence_number = sequence_number;
    packet.timestamp = timestamp;
    packet.payload.SetData(payload, sizeof(payload));
    buffer.InsertPacket(std::move(packet));
    delay_manager.Update(sequence_number, timestamp, 48000);
    nack->UpdateLastReceivedPacket(sequence_number, timestamp);
    delay_manager.SetExtraDelay(nack->target_lag());
    benchmark::DoNotOptimize(nack->GetNackList(100));
    // The pull: two 10 ms blocks, the packet decoded in the first.
    clock.AdvanceTimeMillis(20);
    tick_timer.Increment();
    tick_timer.Increment();
    if (auto next = buffer.GetNextPacket()) tracking.OnPacketDecoded(next->sequence_number);
    for (int block = 0; block < 2; ++block)
      nack->UpdateLastDecodedPacket(nack_decoded_sequence_number, nack_decoded_timestamp);
    ++sequence_number;
    timestamp += kSamplesPerPacket;
    if (nack->nack_list_size() < 450) PrimeNack();
  }

  rtc::ScopedFakeClock clock{int64_t{1000000} * 1000000};
  webrtc::TickTimer tick_timer;
  webrtc::NetEqPacketBuffer buffer;
  webrtc::DelayPeakDetector detector;
  webrtc::DelayManager delay_manager;
  std::unique_ptr<webrtc::NackTracker> nack;
  webrtc::AudioPacketTracking tracking;
  webrtc::NetEqRtcp rtcp;
  uint16_t sequence_number = 1000;
  uint16_t nack_decoded_sequence_number = 0;
  uint32_t nack_decoded_timestamp = 0;
  uint32_t timestamp = 0;
  uint8_t payload[80] = {};
};

void BM_PacketSidePerPacket(benchmark::State& state) {
  PacketSide side;
  side.PrimeNack();
  for (auto _ : state) side.InsertOne();
  size_t list_sum = 0;
  for (int i = 0; i < 1000; ++i) {
    side.InsertOne();
    list_sum += side.nack->nack_list_size();
  }
  state.counters["nack_list_mean"] = static_cast<double>(list_sum) / 1000;
  kiv_bench::ReportRealTimeFactor(state, 0.02);
}
BENCHMARK(BM_PacketSidePerPacket);

void BM_OpusDecodeOnePacket(benchmark::State& state) {
  int error = 0;
  OpusEncoder* encoder = opus_encoder_create(48000, 1, OPUS_APPLICATION_VOIP, &error);
  opus_encoder_ctl(encoder, OPUS_SET_BITRATE(32000));
  OpusDecoder* decoder = opus_decoder_create(48000, 1, &error);
  std::vector<int16_t> pcm(kSamplesPerPacket);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(8000 * sin(i * 0.05));
  uint8_t packet[1500];
  const int bytes = opus_encode(encoder, pcm.data(), kSamplesPerPacket, packet, sizeof(packet));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        opus_decode(decoder, packet, bytes, pcm.data(), kSamplesPerPacket, 0));
  }
  opus_encoder_destroy(encoder);
  opus_decoder_destroy(decoder);
  kiv_bench::ReportRealTimeFactor(state, 0.02);
}
BENCHMARK(BM_OpusDecodeOnePacket);

}  // namespace

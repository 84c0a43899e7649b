#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_TEST_PACKET_SCHEDULE_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_TEST_PACKET_SCHEDULE_H_

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <random>
#include <vector>

#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/api/audio_codecs/audio_encoder.h"
#include "webrtc/modules/audio_coding/neteq/neteq.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {
namespace test {

// One RTP packet of a schedule: when it reaches NetEq and what it carries.
struct ScheduledPacket {
  int64_t arrival_ms = 0;
  uint16_t sequence_number = 0;
  uint32_t timestamp = 0;
  uint8_t payload_type = 0;
  bool marker = false;
  uint32_t ssrc = 0;
  std::vector<uint8_t> payload;
};

// Seeded impairments applied to a clean schedule.
struct Impairments {
  double loss = 0.0;            // Chance that a packet is dropped.
  bool single_losses = false;   // Never drop two packets in a row.
  int jitter_ms = 0;            // Uniform extra delay 0..jitter_ms.
  double duplicate = 0.0;       // Chance of an extra copy 0..jitter_ms later.
  uint32_t seed = 1;
};

// Encodes `audio` (mono or interleaved, at the encoder's rate) 10 ms at a
// time; each packet leaves when its last block is encoded, 10 ms blocks
// starting at start_ms.
inline std::vector<ScheduledPacket> EncodeSchedule(AudioEncoder* encoder, const std::vector<int16_t>& audio,
                                                   uint32_t ssrc, uint16_t first_sequence_number,
                                                   uint32_t first_timestamp, int64_t start_ms) {
  std::vector<ScheduledPacket> packets;
  const size_t block = static_cast<size_t>(encoder->SampleRateHz() / 100) * encoder->NumChannels();
  const uint32_t rtp_step = static_cast<uint32_t>(encoder->RtpTimestampRateHz() / 100);
  uint16_t sequence_number = first_sequence_number;
  rtc::Buffer encoded;
  for (size_t i = 0; (i + 1) * block <= audio.size(); ++i) {
    encoded.Clear();
    const AudioEncodedInfo info =
        encoder->Encode(first_timestamp + static_cast<uint32_t>(i) * rtp_step, &audio[i * block], block, &encoded);
    if (info.encoded_bytes == 0)
      continue;
    ScheduledPacket packet;
    packet.arrival_ms = start_ms + static_cast<int64_t>(i + 1) * 10;
    packet.sequence_number = sequence_number++;
    packet.timestamp = info.encoded_timestamp;
    packet.payload_type = static_cast<uint8_t>(info.payload_type);
    packet.ssrc = ssrc;
    packet.payload.assign(encoded.data(), encoded.data() + encoded.size());
    packets.push_back(std::move(packet));
  }
  return packets;
}

// The schedule after loss, jitter and duplicates, sorted by arrival;
// `dropped` counts the originals lost.
inline std::vector<ScheduledPacket> Impair(const std::vector<ScheduledPacket>& clean, const Impairments& impairments,
                                           size_t* dropped = nullptr) {
  std::mt19937 rng(impairments.seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> jitter(0, impairments.jitter_ms);
  std::vector<ScheduledPacket> out;
  size_t lost = 0;
  bool last_lost = false;
  for (const ScheduledPacket& packet : clean) {
    if (unit(rng) < impairments.loss && !(impairments.single_losses && last_lost)) {
      ++lost;
      last_lost = true;
      continue;
    }
    last_lost = false;
    ScheduledPacket copy = packet;
    copy.arrival_ms += jitter(rng);
    if (unit(rng) < impairments.duplicate) {
      ScheduledPacket again = copy;
      again.arrival_ms += jitter(rng);
      out.push_back(std::move(again));
    }
    out.push_back(std::move(copy));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const ScheduledPacket& a, const ScheduledPacket& b) { return a.arrival_ms < b.arrival_ms; });
  if (dropped)
    *dropped = lost;
  return out;
}

// What a run of pulls gave.
struct ScheduleOutcome {
  std::vector<int16_t> audio;  // Every pull's samples, interleaved.
  std::vector<AudioFrame::SpeechType> speech_types;
  int failed_pulls = 0;        // Pulls that did not answer 0.
  int wrong_length_pulls = 0;  // Pulls that did not give 10 ms.
  int insert_failures = 0;
};

// Feeds the schedule to `neteq` on the fake clock and pulls every 10 ms
// for duration_ms; `on_pull` (if any) runs after each pull with the time.
template <typename OnPull>
ScheduleOutcome RunSchedule(NetEq* neteq, const std::vector<ScheduledPacket>& packets, int64_t start_ms,
                            int64_t duration_ms, rtc::ScopedFakeClock* clock, OnPull on_pull) {
  ScheduleOutcome outcome;
  size_t next = 0;
  AudioFrame frame;
  for (int64_t t = start_ms; t < start_ms + duration_ms; t += 10) {
    clock->SetTimeNanos(t * 1000000);
    for (; next < packets.size() && packets[next].arrival_ms <= t; ++next) {
      const ScheduledPacket& p = packets[next];
      RtpHeaderInfo header;
      header.payload_type = p.payload_type;
      header.sequence_number = p.sequence_number;
      header.timestamp = p.timestamp;
      header.ssrc = p.ssrc;
      header.marker = p.marker;
      const uint32_t receive_timestamp = static_cast<uint32_t>(t * 8);
      if (neteq->InsertPacket(header, p.payload.data(), p.payload.size(), receive_timestamp) != 0)
        ++outcome.insert_failures;
    }
    bool muted = false;
    if (neteq->GetAudio(&frame, &muted) != 0)
      ++outcome.failed_pulls;
    if (frame.samples_per_channel_ != static_cast<size_t>(neteq->last_output_sample_rate_hz() / 100))
      ++outcome.wrong_length_pulls;
    const int16_t* data = frame.data();
    outcome.audio.insert(outcome.audio.end(), data, data + frame.samples_per_channel_ * frame.num_channels_);
    outcome.speech_types.push_back(frame.speech_type_);
    on_pull(t, frame);
  }
  return outcome;
}

inline ScheduleOutcome RunSchedule(NetEq* neteq, const std::vector<ScheduledPacket>& packets, int64_t start_ms,
                                   int64_t duration_ms, rtc::ScopedFakeClock* clock) {
  return RunSchedule(neteq, packets, start_ms, duration_ms, clock, [](int64_t, const AudioFrame&) {});
}

}  // namespace test
}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_TEST_PACKET_SCHEDULE_H_

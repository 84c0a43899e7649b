// Feeds arbitrary (sequence number, timestamp, arrival) tuples through the
// packet side of NetEq: packet buffer, delay manager, NACK tracker and packet
// tracking, with pulls in between. The first byte sets the SDK switches.
// Every container must stay within its bound.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "webrtc/modules/audio_coding/neteq/audio_packet_tracking.h"
#include "webrtc/modules/audio_coding/neteq/delay_manager.h"
#include "webrtc/modules/audio_coding/neteq/nack_tracker.h"
#include "webrtc/modules/audio_coding/neteq/neteq_switches.h"
#include "webrtc/modules/audio_coding/neteq/packet_buffer.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace {

constexpr size_t kMaxPackets = 50;
// Tuples per input: a jump can make the NACK tracker create 500 entries, so
// long inputs would mostly measure the allocator.
constexpr size_t kMaxTuples = 48;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static rtc::FakeClock* clock = [] {
    auto* fake = new rtc::FakeClock(int64_t{1000000} * 1000000);
    rtc::SetClockForTesting(fake);
    return fake;
  }();
  if (size < 1) return 0;
  webrtc::GetNetEqSwitches().enable_neteq_optimize = data[0] & 3;
  webrtc::GetNetEqSwitches().enable_audio_arq_lag_opt = (data[0] >> 2) & 1;

  webrtc::TickTimer tick_timer;
  webrtc::NetEqPacketBuffer buffer(kMaxPackets, &tick_timer);
  webrtc::DelayPeakDetector detector(&tick_timer);
  webrtc::DelayManager delay_manager(kMaxPackets, &detector, &tick_timer);
  delay_manager.SetPacketAudioLength(1 + (data[0] >> 3));
  std::unique_ptr<webrtc::NackTracker> nack = webrtc::NackTracker::Create(2);
  nack->UpdateSampleRate(8000 << ((data[0] >> 6) & 3));
  nack->SetMaxNackListSize(500);
  webrtc::AudioPacketTracking tracking(1, webrtc::Clock::GetRealTimeClock());

  for (size_t i = 1; i + 7 <= size && i <= 7 * kMaxTuples; i += 7) {
    const uint16_t sequence_number = static_cast<uint16_t>(data[i] << 8 | data[i + 1]);
    const uint32_t timestamp = static_cast<uint32_t>(data[i + 2]) << 24 | data[i + 3] << 16 |
                               data[i + 4] << 8 | data[i + 5];
    const uint8_t arrival = data[i + 6];
    // Low bits: ticks and ms before this packet; top bit: a pull decodes.
    for (int t = 0; t < (arrival & 0x3F); ++t) tick_timer.Increment();
    clock->AdvanceTimeMillis((arrival & 0x3F) * 10);

    webrtc::RtpHeaderInfo header;
    header.sequence_number = sequence_number;
    header.timestamp = timestamp;
    tracking.OnPacketReceived(header, arrival & 0x40);
    webrtc::NetEqPacket packet;
    packet.sequence_number = sequence_number;
    packet.timestamp = timestamp;
    packet.payload.SetData(data + i, 1);
    buffer.InsertPacket(std::move(packet));
    delay_manager.Update(sequence_number, timestamp, 8000);
    nack->UpdateLastReceivedPacket(sequence_number, timestamp);
    delay_manager.SetExtraDelay(nack->target_lag());
    if (arrival & 0x80) {
      if (auto next = buffer.GetNextPacket()) {
        nack->UpdateLastDecodedPacket(next->sequence_number, next->timestamp);
        tracking.OnPacketDecoded(next->sequence_number);
        buffer.DiscardAllOldPackets(next->timestamp);
      }
      nack->GetNackList(data[i + 5]);
    }
    int lower, higher;
    delay_manager.BufferLimits(&lower, &higher);
    if (buffer.NumPacketsInBuffer() > kMaxPackets || nack->nack_list_size() > 501 ||
        nack->lag_list_size() > 65536 || nack->lag_values_size() != nack->lag_list_size() ||
        nack->expired_list_size() > 65536 ||
        tracking.received_blocks() > webrtc::AudioPacketTracking::kMaxBlocks ||
        delay_manager.TargetLevel() < 256)
      abort();
  }
  return 0;
}

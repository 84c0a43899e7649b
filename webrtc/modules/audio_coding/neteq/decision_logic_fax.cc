/*
 * Chooses operations by timestamps and comfort-noise state alone, without the buffer level or time
 * stretching: a due packet is played, running comfort noise continues, and other gaps are filled
 * in the way the playout mode sets.
 */
#include "webrtc/modules/audio_coding/neteq/decision_logic_fax.h"

#include "webrtc/modules/audio_coding/neteq/decoder_database.h"
#include "webrtc/modules/audio_coding/neteq/packet.h"
#include "webrtc/modules/audio_coding/neteq/sync_buffer.h"

namespace webrtc {

Operations DecisionLogicFax::GetDecisionSpecialized(const SyncBuffer& sync_buffer, const Expand& /*expand*/,
                                                    size_t /*decoder_frame_length*/,
                                                    const NetEqPacket* next_packet, Modes /*prev_mode*/,
                                                    bool /*play_dtmf*/, bool* /*reset_decoder*/,
                                                    size_t generated_noise_samples) {
  if (next_packet) {
    const uint32_t target = sync_buffer.end_timestamp();
    const uint32_t available = next_packet->timestamp;
    // The signed difference survives timestamp wrap: target 4294967290 plus 160 noise samples
    // wraps to 154, which is past an available timestamp of 100, so the packet is due.
    const bool due =
        static_cast<int32_t>(target + static_cast<uint32_t>(generated_noise_samples) - available) >= 0;
    if (decoder_database_->IsComfortNoise(next_packet->payload_type))
      return due ? kRfc3389Cng : kRfc3389CngNoPacket;
    if (target == available || due)
      return kNormal;
  }
  // Reached with no packet, or with a speech packet that is still in the future.
  if (cng_state_ == kCngRfc3389On)
    return kRfc3389CngNoPacket;
  if (cng_state_ == kCngInternalOn)
    return kCodecInternalCng;
  switch (playout_mode_) {
    case NetEqConfig::kPlayoutOff:
      // A waiting packet selects the variant that also advances the timestamp.
      return next_packet ? kAlternativePlcIncreaseTimestamp : kAlternativePlc;
    case NetEqConfig::kPlayoutFax:
      return next_packet ? kAudioRepetitionIncreaseTimestamp : kAudioRepetition;
    default:
      return kUndefined;
  }
}

}  // namespace webrtc

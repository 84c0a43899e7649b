/*
 * Chooses the next playout operation by comparing the next packet's timestamp with the end of the
 * sync buffer. Special cases leave first: a previous error, no packet, a comfort-noise packet, a
 * very long loss. What remains is audio that is due now, obsolete or still ahead, and the due and
 * ahead cases go to their own methods. Buffer level against the delay manager's limits then
 * decides on stretching, or on how long to go on waiting. Of the shared state, only
 * noise_fast_forward_ is written here; the expand count and comfort-noise state are just read.
 */
#include "webrtc/modules/audio_coding/neteq/decision_logic_normal.h"

#include <limits>

#include "webrtc/modules/audio_coding/neteq/buffer_level_filter.h"
#include "webrtc/modules/audio_coding/neteq/decoder_database.h"
#include "webrtc/modules/audio_coding/neteq/delay_manager.h"
#include "webrtc/modules/audio_coding/neteq/expand.h"
#include "webrtc/modules/audio_coding/neteq/packet.h"
#include "webrtc/modules/audio_coding/neteq/packet_buffer.h"
#include "webrtc/modules/audio_coding/neteq/sync_buffer.h"
#include "webrtc/rtc_base/sequence_number_order.h"

namespace webrtc {

Operations DecisionLogicNormal::GetDecisionSpecialized(const SyncBuffer& sync_buffer, const Expand& expand,
                                                       size_t decoder_frame_length,
                                                       const NetEqPacket* next_packet, Modes prev_mode,
                                                       bool play_dtmf, bool* reset_decoder,
                                                       size_t generated_noise_samples) {
  if (prev_mode == kModeError)
    return next_packet ? kUndefined : kExpand;
  if (!next_packet)
    return NoPacket(play_dtmf);

  uint32_t target_timestamp = sync_buffer.end_timestamp();
  const uint32_t available_timestamp = next_packet->timestamp;

  if (decoder_database_->IsComfortNoise(next_packet->payload_type)) {
    // The subtraction is done unsigned and then read as signed, so it survives timestamp
    // wrap-around. Negative means the packet still lies ahead of the noise generated so far.
    int32_t timestamp_diff =
        static_cast<int32_t>(target_timestamp + static_cast<uint32_t>(generated_noise_samples) - available_timestamp);
    // The target level is in packets times 256, hence the shift: 4 packets of 160 samples give
    // 640. The 64-bit product keeps the multiplication from overflowing.
    const int32_t optimal_level_samp =
        static_cast<int32_t>((static_cast<int64_t>(delay_manager_->TargetLevel()) *
                              static_cast<int64_t>(packet_length_samples_)) >> 8);
    // Worked case: playout at 8000, packet at 16000, no noise yet and a target of 640 give 8000 -
    // 640 = 7360. That is above 320, so the skip grows by 7360 and the difference becomes -640.
    const int64_t excess_waiting_time_samp = -static_cast<int64_t>(timestamp_diff) - optimal_level_samp;
    if (excess_waiting_time_samp > optimal_level_samp / 2) {
      // The wait for this packet would exceed 1.5 times the optimal delay:
      // skip noise to catch up.
      noise_fast_forward_ += static_cast<size_t>(excess_waiting_time_samp);
      timestamp_diff = optimal_level_samp == std::numeric_limits<int32_t>::min()
                           ? std::numeric_limits<int32_t>::max()
                           : -optimal_level_samp;
    }
    // Only noise that is already running may go on waiting; after any other mode an early
    // comfort-noise packet is played at once.
    if (timestamp_diff < 0 && prev_mode == kModeRfc3389Cng)
      return kRfc3389CngNoPacket;
    noise_fast_forward_ = 0;
    return kRfc3389Cng;
  }

  // After so long a loss the stream is started over.
  if (num_consecutive_expands_ > kMaxConsecutiveExpands) {
    *reset_decoder = true;
    return kNormal;
  }

  // Comfort noise has returned by now, so this equality concerns audio packets only.
  if (target_timestamp == available_timestamp)
    return ExpectedPacketAvailable(prev_mode, play_dtmf);
  // An obsolete packet, but less than 5 s old: start over.
  if (IsNewerTimestamp(target_timestamp, available_timestamp) &&
      (fs_mult_ == 0 ||
       IsNewerTimestamp(available_timestamp, target_timestamp - static_cast<uint32_t>(40000 * fs_mult_)))) {
    return kUndefined;
  }
  // A packet older than the 5 s limit also arrives here and is handled as if it lay ahead.
  return FuturePacketAvailable(sync_buffer, expand, decoder_frame_length, prev_mode, target_timestamp,
                               available_timestamp, play_dtmf, generated_noise_samples);
}

Operations DecisionLogicNormal::NoPacket(bool play_dtmf) {
  // Running comfort noise outranks DTMF, so a tone does not interrupt it here.
  if (cng_state_ == kCngRfc3389On)
    return kRfc3389CngNoPacket;
  if (cng_state_ == kCngInternalOn)
    return kCodecInternalCng;
  return play_dtmf ? kDtmf : kExpand;
}

Operations DecisionLogicNormal::ExpectedPacketAvailable(Modes prev_mode, bool play_dtmf) {
  // Straight after expansion, or while a tone plays, the packet is played without stretching.
  if (prev_mode != kModeExpand && !play_dtmf) {
    int low_limit = 0;
    int high_limit = 0;
    delay_manager_->BufferLimits(&low_limit, &high_limit);
    const int level = buffer_level_filter_->filtered_current_level();
    // Tested before TimescaleAllowed(), so a badly overfull buffer is drained even during the
    // pause between stretches.
    if (level >= 4 * high_limit)
      return kFastAccelerate;
    if (TimescaleAllowed()) {
      if (level >= high_limit)
        return kAccelerate;
      if (level < low_limit)
        return kPreemptiveExpand;
    }
  }
  return kNormal;
}

Operations DecisionLogicNormal::FuturePacketAvailable(const SyncBuffer& sync_buffer, const Expand& expand,
                                                      size_t decoder_frame_length, Modes prev_mode,
                                                      uint32_t target_timestamp, uint32_t available_timestamp,
                                                      bool play_dtmf, size_t generated_noise_samples) {
  // Unsigned, so a very old packet yields a huge leap: one 48000 samples back gives 4294919296,
  // which fails the limit below and ends the wait.
  const uint32_t timestamp_leap = available_timestamp - target_timestamp;
  const size_t consecutive = static_cast<size_t>(num_consecutive_expands_);
  // The packet is too early: keep concealing.
  if (prev_mode == kModeExpand && timestamp_leap < output_size_samples_ * 100 &&
      num_consecutive_expands_ < kMaxWaitForPacket && output_size_samples_ * consecutive < timestamp_leap &&
      buffer_level_filter_->filtered_current_level() <= delay_manager_->TargetLevel()) {
    return play_dtmf ? kDtmf : kExpand;
  }

  // Both lengths are unsigned, so this relies on the sync buffer holding at least the overlap. The
  // overlap is left out because it is not counted as playable audio.
  const size_t samples_left = sync_buffer.FutureLength() - expand.overlap_length();
  const size_t cur_size_samples = samples_left + packet_buffer_.NumPacketsInBuffer() * decoder_frame_length;

  if (prev_mode == kModeRfc3389Cng || prev_mode == kModeCodecInternalCng) {
    const size_t optimal = static_cast<size_t>(
        (static_cast<int64_t>(delay_manager_->TargetLevel()) * static_cast<int64_t>(packet_length_samples_)) >> 8);
    // Noise continues until it reaches the packet, unless the buffer has grown past four times the
    // target: with a target of 640, more than 2560 samples ends it early.
    if (target_timestamp + static_cast<uint32_t>(generated_noise_samples) < available_timestamp &&
        cur_size_samples <= 4 * optimal) {
      return prev_mode == kModeRfc3389Cng ? kRfc3389CngNoPacket : kCodecInternalCng;
    }
    return kNormal;
  }
  // Concealed audio has to be joined to the decoded packet, which a plain kNormal would not do.
  if (prev_mode == kModeExpand)
    return kMerge;
  return play_dtmf ? kDtmf : kExpand;
}

}  // namespace webrtc

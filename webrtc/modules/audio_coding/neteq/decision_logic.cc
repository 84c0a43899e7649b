/*
 * Prepares the state that each playout decision rests on and leaves the choice itself to a
 * subclass. GetDecision() first records running comfort noise, then measures the buffered audio
 * and updates the filtered level, and only then calls GetDecisionSpecialized(), which can
 * therefore rely on current values. Time stretching is fed back through sample_memory_ and
 * prev_time_scale_, which are set from outside and used up once by the level filter.
 */
#include "webrtc/modules/audio_coding/neteq/decision_logic.h"

#include "webrtc/modules/audio_coding/neteq/buffer_level_filter.h"
#include "webrtc/modules/audio_coding/neteq/decision_logic_fax.h"
#include "webrtc/modules/audio_coding/neteq/decision_logic_normal.h"
#include "webrtc/modules/audio_coding/neteq/delay_manager.h"
#include "webrtc/modules/audio_coding/neteq/expand.h"
#include "webrtc/modules/audio_coding/neteq/packet_buffer.h"
#include "webrtc/modules/audio_coding/neteq/sync_buffer.h"

namespace webrtc {

// Returns null for an unknown mode and then leaves the delay manager untouched. Otherwise
// streaming mode is set explicitly to true or false, so a reused delay manager does not carry over
// the previous mode's setting.
std::unique_ptr<DecisionLogic> DecisionLogic::Create(int fs_hz, size_t output_size_samples, int playout_mode,
                                                     DecoderDatabase* decoder_database,
                                                     const NetEqPacketBuffer& packet_buffer,
                                                     DelayManager* delay_manager,
                                                     BufferLevelFilter* buffer_level_filter,
                                                     const TickTimer* tick_timer) {
  switch (playout_mode) {
    case NetEqConfig::kPlayoutOn:
    case NetEqConfig::kPlayoutStreaming:
      delay_manager->set_streaming_mode(playout_mode == NetEqConfig::kPlayoutStreaming);
      return std::make_unique<DecisionLogicNormal>(fs_hz, output_size_samples, playout_mode, decoder_database,
                                                   packet_buffer, delay_manager, buffer_level_filter,
                                                   tick_timer);
    case NetEqConfig::kPlayoutFax:
    case NetEqConfig::kPlayoutOff:
      delay_manager->set_streaming_mode(false);
      return std::make_unique<DecisionLogicFax>(fs_hz, output_size_samples, playout_mode, decoder_database,
                                                packet_buffer, delay_manager, buffer_level_filter, tick_timer);
    default:
      return nullptr;
  }
}

// The pointers and the packet buffer reference are kept but not owned, so they must outlive this
// object. The countdown starts here, which holds back time stretching at the beginning.
DecisionLogic::DecisionLogic(int fs_hz, size_t output_size_samples, int playout_mode,
                             DecoderDatabase* decoder_database, const NetEqPacketBuffer& packet_buffer,
                             DelayManager* delay_manager, BufferLevelFilter* buffer_level_filter,
                             const TickTimer* tick_timer)
    : decoder_database_(decoder_database),
      packet_buffer_(packet_buffer),
      delay_manager_(delay_manager),
      buffer_level_filter_(buffer_level_filter),
      tick_timer_(tick_timer),
      fs_mult_(fs_hz / 8000),
      output_size_samples_(output_size_samples),
      timescale_countdown_(tick_timer->GetNewCountdown(kMinTimescaleIntervalAfterReset)),
      playout_mode_(playout_mode) {}

DecisionLogic::~DecisionLogic() = default;

// A packet length of 0 means unknown until it is set again. The comfort-noise state, the expansion
// count and the level filter keep their values.
void DecisionLogic::SoftReset() {
  packet_length_samples_ = 0;
  sample_memory_ = 0;
  prev_time_scale_ = false;
  timescale_countdown_ = tick_timer_->GetNewCountdown(kMinTimescaleIntervalAfterReset);
}

void DecisionLogic::SetSampleRate(int fs_hz, size_t output_size_samples) {
  fs_mult_ = fs_hz / 8000;
  output_size_samples_ = output_size_samples;
}

// A previous mode other than the two comfort-noise ones leaves cng_state_ as it is, which is how
// the state survives a DTMF pull; it is cleared through set_cng_state().
Operations DecisionLogic::GetDecision(const SyncBuffer& sync_buffer, const Expand& expand,
                                      size_t decoder_frame_length, const NetEqPacket* next_packet,
                                      Modes prev_mode, bool play_dtmf, size_t generated_noise_samples,
                                      bool* reset_decoder) {
  // Comfort noise interrupted by DTMF resumes afterwards.
  if (prev_mode == kModeRfc3389Cng)
    cng_state_ = kCngRfc3389On;
  else if (prev_mode == kModeCodecInternalCng)
    cng_state_ = kCngInternalOn;

  // The part reserved for the expansion overlap is not counted as audio left to play.
  const size_t samples_left = sync_buffer.FutureLength() - expand.overlap_length();
  const size_t cur_size_samples = samples_left + packet_buffer_.NumSamplesInBuffer(decoder_frame_length);

  // The flag only says a stretch was requested. It survives if the last mode shows that the
  // stretch took place, so that samples never removed or added do not shift the level.
  prev_time_scale_ = prev_time_scale_ &&
                     (prev_mode == kModeAccelerateSuccess || prev_mode == kModeAccelerateLowEnergy ||
                      prev_mode == kModePreemptiveExpandSuccess || prev_mode == kModePreemptiveExpandLowEnergy);

  FilterBufferLevel(cur_size_samples, prev_mode);

  return GetDecisionSpecialized(sync_buffer, expand, decoder_frame_length, next_packet, prev_mode, play_dtmf,
                                reset_decoder, generated_noise_samples);
}

// One operation of another kind ends the run: expand, expand, normal counts 1, 2, 0.
void DecisionLogic::ExpandDecision(Operations operation) {
  num_consecutive_expands_ = operation == kExpand ? num_consecutive_expands_ + 1 : 0;
}

// The early return leaves no stretch pending, because GetDecision() has already cleared
// prev_time_scale_ for these modes.
void DecisionLogic::FilterBufferLevel(size_t buffer_size_samples, Modes prev_mode) {
  // Comfort noise would bias the level.
  if (prev_mode == kModeRfc3389Cng || prev_mode == kModeCodecInternalCng)
    return;
  // Must precede Update(), which smooths with the factor chosen here.
  buffer_level_filter_->SetTargetBufferLevel(delay_manager_->base_target_level());
  // Whole packets only: 1000 samples at 320 per packet count as 3.
  const size_t buffer_size_packets =
      packet_length_samples_ > 0 ? buffer_size_samples / packet_length_samples_ : 0;
  int sample_memory_local = 0;
  if (prev_time_scale_) {
    sample_memory_local = sample_memory_;
    // Restarted after each completed stretch, so TimescaleAllowed() stays false until the
    // countdown finishes.
    timescale_countdown_ = tick_timer_->GetNewCountdown(kMinTimescaleInterval);
  }
  buffer_level_filter_->Update(buffer_size_packets, sample_memory_local, packet_length_samples_);
  // Clearing the flag keeps the same sample_memory_ from being applied again on the next pull.
  prev_time_scale_ = false;
}

}  // namespace webrtc

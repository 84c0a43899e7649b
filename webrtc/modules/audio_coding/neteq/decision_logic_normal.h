#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_DECISION_LOGIC_NORMAL_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_DECISION_LOGIC_NORMAL_H_

#include "webrtc/modules/audio_coding/neteq/decision_logic.h"

namespace webrtc {

// Normal and streaming playout: conceal gaps, merge after concealment,
// stretch playout towards the delay manager's target.
class DecisionLogicNormal : public DecisionLogic {
 public:
  using DecisionLogic::DecisionLogic;

 protected:
  Operations GetDecisionSpecialized(const SyncBuffer& sync_buffer, const Expand& expand,
                                    size_t decoder_frame_length, const NetEqPacket* next_packet,
                                    Modes prev_mode, bool play_dtmf, bool* reset_decoder,
                                    size_t generated_noise_samples) override;
  // The next packet lies after the playout position.
  virtual Operations FuturePacketAvailable(const SyncBuffer& sync_buffer, const Expand& expand,
                                           size_t decoder_frame_length, Modes prev_mode, uint32_t target_timestamp,
                                           uint32_t available_timestamp, bool play_dtmf,
                                           size_t generated_noise_samples);
  // The next packet is the one due now.
  virtual Operations ExpectedPacketAvailable(Modes prev_mode, bool play_dtmf);
  virtual Operations NoPacket(bool play_dtmf);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_DECISION_LOGIC_NORMAL_H_

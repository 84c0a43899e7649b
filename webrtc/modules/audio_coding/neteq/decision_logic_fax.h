#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_DECISION_LOGIC_FAX_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_DECISION_LOGIC_FAX_H_

#include "webrtc/modules/audio_coding/neteq/decision_logic.h"

namespace webrtc {

// Fax and "off" playout: never stretches; gaps are filled by repetition
// (fax) or the decoder's own concealment (off).
class DecisionLogicFax : public DecisionLogic {
 public:
  using DecisionLogic::DecisionLogic;

 protected:
  Operations GetDecisionSpecialized(const SyncBuffer& sync_buffer, const Expand& expand,
                                    size_t decoder_frame_length, const NetEqPacket* next_packet,
                                    Modes prev_mode, bool play_dtmf, bool* reset_decoder,
                                    size_t generated_noise_samples) override;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_DECISION_LOGIC_FAX_H_

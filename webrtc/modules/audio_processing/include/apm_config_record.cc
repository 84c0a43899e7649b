/*
 * Compares two settings snapshots field by field; a difference in one flag, level or the
 * experiment text makes them unequal.
 */
#include "webrtc/modules/audio_processing/include/apm_config_record.h"

namespace webrtc {

// A field added to the struct needs a term here too: without it, records differing only in that
// field would compare equal, and operator!=, which negates this result, would miss the change as
// well.
bool ApmConfigRecord::operator==(const ApmConfigRecord& other) const {
  // The chain stops at the first difference, so the text is compared last.
  return aec_enabled == other.aec_enabled &&
         aec_delay_agnostic_enabled == other.aec_delay_agnostic_enabled &&
         aec_drift_compensation_enabled == other.aec_drift_compensation_enabled &&
         aec_extended_filter_enabled == other.aec_extended_filter_enabled &&
         aec_suppression_level == other.aec_suppression_level &&
         aecm_enabled == other.aecm_enabled &&
         aecm_comfort_noise_enabled == other.aecm_comfort_noise_enabled &&
         aecm_routing_mode == other.aecm_routing_mode && agc_enabled == other.agc_enabled &&
         agc_mode == other.agc_mode && agc_limiter_enabled == other.agc_limiter_enabled &&
         hpf_enabled == other.hpf_enabled && ns_enabled == other.ns_enabled &&
         ns_level == other.ns_level &&
         transient_suppression_enabled == other.transient_suppression_enabled &&
         intelligibility_enhancer_enabled == other.intelligibility_enhancer_enabled &&
         noise_robust_agc_enabled == other.noise_robust_agc_enabled &&
         experiments_description == other.experiments_description;
}

}  // namespace webrtc

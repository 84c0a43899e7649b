#ifndef WEBRTC_MODULES_AUDIO_CODING_ACM2_MODULE_VOICE_NETWORK_STATISTICS_H_
#define WEBRTC_MODULES_AUDIO_CODING_ACM2_MODULE_VOICE_NETWORK_STATISTICS_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// The voice engine's receive statistics of one stream, as the audio
// receiver fills them from the jitter buffer; rates in Q14.
struct VoiceNetworkStatistics {
  uint16_t current_buffer_size_ms = 0;
  uint16_t preferred_buffer_size_ms = 0;
  bool jitter_peaks_found = false;
  uint16_t packet_loss_rate = 0;
  uint16_t packet_discard_rate = 0;
  uint16_t expand_rate = 0;
  uint16_t speech_expand_rate = 0;
  uint16_t max_consecutive_expands = 0;
  int64_t outage_total_ms = 0;
  uint32_t outage_count = 0;
  uint16_t preemptive_rate = 0;
  uint16_t accelerate_rate = 0;
  uint16_t secondary_decoded_rate = 0;
  int32_t clockdrift_ppm = 0;
  int32_t mean_waiting_time_ms = -1;
  int32_t median_waiting_time_ms = -1;
  int32_t min_waiting_time_ms = -1;
  int32_t max_waiting_time_ms = -1;
  size_t added_zero_samples = 0;
};

// What the receiver delivered, counted per pull.
struct AudioDecodingCallStats {
  int calls_to_silence_generator = 0;  // Never counted by the receiver.
  int calls_to_neteq = 0;
  int decoded_normal = 0;
  int decoded_plc = 0;
  int decoded_cng = 0;
  int decoded_plc_cng = 0;
  int decoded_muted_output = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_ACM2_MODULE_VOICE_NETWORK_STATISTICS_H_

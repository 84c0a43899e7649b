/*
 * Keeps a recursive average of the packet count in Q8, where 256 is one packet, and corrects it
 * for time stretching.
 */
#include "webrtc/modules/audio_coding/neteq/buffer_level_filter.h"

#include <algorithm>

namespace webrtc {

void BufferLevelFilter::Reset() {
  level_factor_ = 253;
  filtered_current_level_ = 0;
}

void BufferLevelFilter::Update(size_t buffer_size_packets, int time_stretched_samples,
                               size_t packet_len_samples) {
  // With factor 253, a level of 0 and 4 packets give 12, a small step towards 1024.
  filtered_current_level_ = ((level_factor_ * filtered_current_level_) >> 8) +
                            (256 - level_factor_) * static_cast<int>(buffer_size_packets);
  if (time_stretched_samples && packet_len_samples > 0) {
    // Removing 160 samples from 320-sample packets subtracts 128, half a packet; a negative count
    // raises the level.
    filtered_current_level_ -=
        time_stretched_samples * 256 / static_cast<int>(packet_len_samples);
    filtered_current_level_ = std::max(0, filtered_current_level_);
  }
}

void BufferLevelFilter::SetTargetBufferLevel(int target_buffer_level) {
  if (target_buffer_level <= 1)
    level_factor_ = 251;
  else if (target_buffer_level <= 3)
    level_factor_ = 252;
  else if (target_buffer_level <= 7)
    level_factor_ = 253;
  else
    level_factor_ = 254;
}

}  // namespace webrtc

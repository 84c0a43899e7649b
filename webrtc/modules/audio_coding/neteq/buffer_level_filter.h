#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_BUFFER_LEVEL_FILTER_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_BUFFER_LEVEL_FILTER_H_

#include <stddef.h>

namespace webrtc {

// Smooths the packet buffer's fill level (Q8 packets) for the decision
// logic; the smoothing is slower the larger the target level.
class BufferLevelFilter {
 public:
  BufferLevelFilter() = default;
  BufferLevelFilter(const BufferLevelFilter&) = delete;
  BufferLevelFilter& operator=(const BufferLevelFilter&) = delete;
  virtual ~BufferLevelFilter() = default;

  virtual void Reset();
  // Takes the buffer size in packets; samples removed by time stretching
  // lower the level by their share of a packet (never below 0).
  virtual void Update(size_t buffer_size_packets, int time_stretched_samples,
                      size_t packet_len_samples);
  virtual void SetTargetBufferLevel(int target_buffer_level);
  virtual int filtered_current_level() const { return filtered_current_level_; }

 private:
  int level_factor_ = 253;  // Q8.
  int filtered_current_level_ = 0;  // Q8.
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_BUFFER_LEVEL_FILTER_H_

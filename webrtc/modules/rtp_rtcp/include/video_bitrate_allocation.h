#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_VIDEO_BITRATE_ALLOCATION_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_VIDEO_BITRATE_ALLOCATION_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// Bit rates per spatial and temporal layer, with their sum. Layer indices
// out of range are caller errors (fatal checks).
class VideoBitrateAllocation {
 public:
  static constexpr size_t kMaxSpatialLayers = 5;
  static constexpr size_t kMaxTemporalStreams = 4;

  VideoBitrateAllocation() = default;

  // False, changing nothing, when the sum would not fit 32 bits.
  bool SetBitrate(size_t spatial_index, size_t temporal_index, uint32_t bitrate_bps);
  uint32_t GetBitrate(size_t spatial_index, size_t temporal_index) const;
  // The sum of the temporal layers of one spatial layer.
  uint32_t GetSpatialLayerSum(size_t spatial_index) const;
  uint32_t get_sum_bps() const { return sum_; }

 private:
  uint32_t sum_ = 0;
  uint32_t bitrates_[kMaxSpatialLayers][kMaxTemporalStreams] = {};
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_VIDEO_BITRATE_ALLOCATION_H_

/*
 * Puts a send stream's whole target into a single layer and compares allocations, which lets
 * VCMGenericEncoder skip unchanged rates.
 */
#include "webrtc/modules/video_coding/codec_database/layer_bitrate_allocator.h"

namespace webrtc {

VideoBitrateAllocation DefaultLayerBitrateAllocator::GetAllocation(uint32_t total_bitrate_bps,
                                                                   uint32_t) {
  VideoBitrateAllocation allocation;
  // Zero is returned before the clamp, which would otherwise raise it to the minimum. With limits
  // of 30 and 2000 kbps, 10000 bps becomes 30000 and 3000000 becomes 2000000.
  if (total_bitrate_bps == 0) return allocation;
  const uint32_t min_bps = codec_.min_bitrate_kbps * 1000;
  const uint32_t max_bps = codec_.max_bitrate_kbps * 1000;
  uint32_t bitrate = total_bitrate_bps;
  if (bitrate < min_bps) {
    bitrate = min_bps;
  } else if (codec_.max_bitrate_kbps > 0 && bitrate > max_bps) {
    bitrate = max_bps;
  }
  allocation.SetBitrate(0, 0, bitrate);
  return allocation;
}

// With no maximum set, the total passed on is 0 and so is the result.
uint32_t DefaultLayerBitrateAllocator::GetPreferredBitrate(uint32_t framerate) {
  return GetAllocation(codec_.max_bitrate_kbps * 1000, framerate).get_sum_bps();
}

bool SameAllocation(const VideoBitrateAllocation& a, const VideoBitrateAllocation& b) {
  for (size_t s = 0; s < VideoBitrateAllocation::kMaxSpatialLayers; ++s) {
    for (size_t t = 0; t < VideoBitrateAllocation::kMaxTemporalStreams; ++t) {
      if (a.GetBitrate(s, t) != b.GetBitrate(s, t)) return false;
    }
  }
  return true;
}

}  // namespace webrtc

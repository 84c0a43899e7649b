/*
 * Keeps a table of bitrates per spatial and temporal layer together with their running total.
 * Writing a cell also adjusts the total, and a write that would push it past 32 bits is refused.
 * An index outside the table is a fatal check.
 */
#include "webrtc/modules/rtp_rtcp/include/video_bitrate_allocation.h"

#include <limits>

#include "webrtc/rtc_base/checks.h"

namespace webrtc {

bool VideoBitrateAllocation::SetBitrate(size_t spatial_index, size_t temporal_index,
                                        uint32_t bitrate_bps) {
  RTC_CHECK_LT(spatial_index, kMaxSpatialLayers);
  RTC_CHECK_LT(temporal_index, kMaxTemporalStreams);
  // The total includes this cell, so the subtraction below cannot wrap.
  RTC_CHECK_LE(bitrates_[spatial_index][temporal_index], sum_);
  const uint64_t new_sum =
      uint64_t{sum_} - bitrates_[spatial_index][temporal_index] + bitrate_bps;
  // With a total of 4294967000, raising a cell from 0 to 1000 gives 4294968000, above 4294967295:
  // false, and nothing has changed yet.
  if (new_sum > std::numeric_limits<uint32_t>::max()) return false;
  bitrates_[spatial_index][temporal_index] = bitrate_bps;
  sum_ = static_cast<uint32_t>(new_sum);
  return true;
}

uint32_t VideoBitrateAllocation::GetBitrate(size_t spatial_index, size_t temporal_index) const {
  RTC_CHECK_LT(spatial_index, kMaxSpatialLayers);
  RTC_CHECK_LT(temporal_index, kMaxTemporalStreams);
  return bitrates_[spatial_index][temporal_index];
}

uint32_t VideoBitrateAllocation::GetSpatialLayerSum(size_t spatial_index) const {
  RTC_CHECK_LT(spatial_index, kMaxSpatialLayers);
  uint32_t sum = 0;
  for (size_t temporal = 0; temporal < kMaxTemporalStreams; ++temporal)
    sum += bitrates_[spatial_index][temporal];
  return sum;
}

}  // namespace webrtc

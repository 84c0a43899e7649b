#ifndef WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_LAYER_BITRATE_ALLOCATOR_H_
#define WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_LAYER_BITRATE_ALLOCATOR_H_

#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/include/video_bitrate_allocation.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"

namespace webrtc {

// Splits a send stream's target bitrate over its layers.
class LayerBitrateAllocator {
 public:
  virtual ~LayerBitrateAllocator() = default;
  virtual VideoBitrateAllocation GetAllocation(uint32_t total_bitrate_bps, uint32_t framerate) = 0;
  virtual uint32_t GetPreferredBitrate(uint32_t framerate) = 0;
};

// One layer: the target kept within the codec's minimum and maximum (a
// maximum of 0 is none); a zero target is an empty allocation.
class DefaultLayerBitrateAllocator : public LayerBitrateAllocator {
 public:
  explicit DefaultLayerBitrateAllocator(const VideoCodecSettings& codec) : codec_(codec) {}

  VideoBitrateAllocation GetAllocation(uint32_t total_bitrate_bps, uint32_t framerate) override;
  // The allocation of the codec's maximum.
  uint32_t GetPreferredBitrate(uint32_t framerate) override;

 private:
  const VideoCodecSettings codec_;
};

// Hears of each new allocation of the sender.
class AllocationUpdateObserver {
 public:
  virtual ~AllocationUpdateObserver() = default;
  virtual void OnAllocationUpdated(const VideoBitrateAllocation& allocation) = 0;
};

// Per-layer equality of two allocations.
bool SameAllocation(const VideoBitrateAllocation& a, const VideoBitrateAllocation& b);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_LAYER_BITRATE_ALLOCATOR_H_

#ifndef WEBRTC_MODULES_BITRATE_CONTROLLER_LIB_ADAPTIVE_RESOLUTION_AND_FRAMERATE_H_
#define WEBRTC_MODULES_BITRATE_CONTROLLER_LIB_ADAPTIVE_RESOLUTION_AND_FRAMERATE_H_

#include <stdint.h>

namespace webrtc {

// Maps a target bitrate to a step of a fixed resolution ladder (pixel
// counts) at a frame rate, with the rules for switching up (at most every
// 4000 ms) and down (never below the lowest resolution). Not locked: the
// encoder's thread uses it.
class AdaptiveResolutionAndFramerate {
 public:
  enum class Table { kStandard, kCompact };

  static constexpr int64_t kMinUpSwitchIntervalMs = 4000;

  AdaptiveResolutionAndFramerate();
  ~AdaptiveResolutionAndFramerate();
  AdaptiveResolutionAndFramerate(const AdaptiveResolutionAndFramerate&) = delete;
  AdaptiveResolutionAndFramerate& operator=(const AdaptiveResolutionAndFramerate&) = delete;

  void SetNormalUpFrameRate(int fps);
  void SetNormalDownFrameRate(int fps);
  void SetLowestResolutionFrameRate(int fps);
  void SetLowestResolution(int pixels);
  int normal_up_frame_rate() const { return normal_up_frame_rate_; }
  int normal_down_frame_rate() const { return normal_down_frame_rate_; }
  int lowest_resolution_frame_rate() const { return lowest_resolution_frame_rate_; }
  int lowest_resolution() const { return lowest_resolution_; }

  // The ladder step for `bitrate_bps` at `fps`.
  static int ResolutionForBitrate(Table table, int bitrate_bps, int fps);
  // Bits per second per frame per second that `pixels` needs, from the
  // standard and the compact table.
  static int GetMinBitrateForResolution(int pixels) {
    return MinBitrateForResolution(Table::kStandard, pixels);
  }
  static int GetMinBitrateForResolutionCompact(int pixels) {
    return MinBitrateForResolution(Table::kCompact, pixels);
  }

  // The larger step for the bitrate (standard or compact table), stored in
  // `current_pixels`; -1 when it is not larger or the last switch is at most
  // 4000 ms old.
  int GetUpResolution(int bitrate_bps, int64_t now_ms, int* current_pixels,
                      int64_t last_switch_ms) const {
    return UpResolution(Table::kStandard, bitrate_bps, now_ms, current_pixels, last_switch_ms);
  }
  int GetUpResolutionCompact(int bitrate_bps, int64_t now_ms, int* current_pixels,
                             int64_t last_switch_ms) const {
    return UpResolution(Table::kCompact, bitrate_bps, now_ms, current_pixels, last_switch_ms);
  }
  // The smaller step (at least the lowest resolution), with the switch time
  // stored; -1 when it is not smaller.
  int GetDownResolution(int bitrate_bps, int64_t now_ms, int* current_pixels, int64_t* last_switch_ms) const;
  int GetResolutionForBitrate(int bitrate_bps) const {
    return ResolutionForBitrate(Table::kStandard, bitrate_bps, normal_up_frame_rate_);
  }

 private:
  static int MinBitrateForResolution(Table table, int pixels);
  int UpResolution(Table table, int bitrate_bps, int64_t now_ms, int* current_pixels,
                   int64_t last_switch_ms) const;

  int normal_up_frame_rate_ = 15;
  int normal_down_frame_rate_ = 10;
  int lowest_resolution_frame_rate_ = 10;
  int lowest_resolution_ = 2000;
};

// The process-wide object behind the library's functions, created on first use.
AdaptiveResolutionAndFramerate* GetAdaptiveResolutionAndFramerate();
// 0, or -1 when it cannot be created.
int InitAdaptiveResolutionAndFramerate();
void DestroyAdaptiveResolutionAndFramerate();

}  // namespace webrtc

#endif  // WEBRTC_MODULES_BITRATE_CONTROLLER_LIB_ADAPTIVE_RESOLUTION_AND_FRAMERATE_H_

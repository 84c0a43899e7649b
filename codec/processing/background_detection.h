#ifndef CODEC_PROCESSING_BACKGROUND_DETECTION_H_
#define CODEC_PROCESSING_BACKGROUND_DETECTION_H_

// Method 7: classes every 16x16 unit of a picture as background (1) or
// foreground (0) from method 6's statistics (run with the background
// switch), cleans the decision with the four neighbours and the chroma
// along foreground borders, and writes one byte per macroblock into the
// caller's map.

#include <stdint.h>

#include "codec/processing/strategy.h"
#include "codec/processing/vp_params.h"

namespace WelsVP {

class CBackgroundDetection : public IStrategy {
 public:
  explicit CBackgroundDetection(uint32_t cpu_features);
  ~CBackgroundDetection() override;

  // kVpInvalidParam without pictures (chroma of one stride), before a Set,
  // or when the unit array cannot be had.
  int32_t Process(int32_t method, VpPicture* src, VpPicture* ref) override;
  // Keeps a BackgroundSetup's pointers.
  int32_t Set(int32_t method, void* param) override;

 private:
  struct Unit {
    int32_t background;
    int32_t sad;
    int32_t sd;
    int32_t mad;
    int32_t min_sub_mad;
    int32_t sub_sd_spread;
  };
  struct Neighbours;

  bool EnsureUnits(int32_t count);
  void Divide(const VaaCalcInfo& info, int32_t units_across, int32_t units_down, int32_t mb_stride);
  void CleanUp(int32_t units_across, int32_t units_down, int32_t mb_stride);
  Neighbours NeighboursOf(int32_t i, int32_t j, int32_t units_across, int32_t units_down) const;
  bool ChromaEdgeDiffers(const Neighbours& n, int32_t i, int32_t j) const;

  BackgroundSetup setup_ = {};
  VpPicture cur_ = {};
  VpPicture ref_ = {};
  Unit* units_ = nullptr;
  int32_t unit_capacity_ = 0;
};

}  // namespace WelsVP

#endif  // CODEC_PROCESSING_BACKGROUND_DETECTION_H_

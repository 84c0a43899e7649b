#ifndef CODEC_PROCESSING_COMPLEXITY_ANALYSIS_H_
#define CODEC_PROCESSING_COMPLEXITY_ANALYSIS_H_

// Methods 9 and 10: how hard a picture is to code, per group of macroblocks
// (GOM) and for the whole picture, for the rate control. Method 9 (camera
// video) works from method 6's statistics; method 10 (screen content)
// measures the best of inter (optionally along the scroll), vertical and
// horizontal intra prediction per macroblock itself.
//
// Sums are taken in 64 bits and stored saturated into the 32-bit GOM
// fields: in 32 bits a GOM's variance wraps once its luma sum passes 65535,
// so a flat picture would measure noise.

#include <stdint.h>

#include "codec/processing/block_kernels.h"
#include "codec/processing/strategy.h"
#include "codec/processing/vp_params.h"

namespace WelsVP {

class CComplexityAnalysis : public IStrategy {
 public:
  explicit CComplexityAnalysis(uint32_t cpu_features);

  // kVpInvalidParam for an unknown mode, fewer than 1 macroblock per GOM or
  // a missing record, nothing written.
  int32_t Process(int32_t method, VpPicture* src, VpPicture* ref) override;
  // Copies the whole ComplexitySetup in.
  int32_t Set(int32_t method, void* param) override;
  // Writes the frame complexity only.
  int32_t Get(int32_t method, void* param) override;

 private:
  bool Counts(int32_t mb) const;
  void FrameSad(int32_t mbs);
  void GomSad(int32_t mbs);
  void GomVariance(int32_t mbs, int32_t mb_width);

  ComplexitySetup setup_ = {};
};

class CComplexityAnalysisScreen : public IStrategy {
 public:
  explicit CComplexityAnalysisScreen(uint32_t cpu_features);

  // kVpInvalidParam for fewer than 1 row per GOM, no GOM array, or no
  // reference unless intra only.
  int32_t Process(int32_t method, VpPicture* src, VpPicture* ref) override;
  // Copy the whole ScreenComplexitySetup in or out.
  int32_t Set(int32_t method, void* param) override;
  int32_t Get(int32_t method, void* param) override;

 private:
  // The inter cost of the macroblock at (x, y), copied into `mb` at a pitch
  // of 16; `ref` null for intra only.
  int32_t InterCost(const uint8_t* mb, const VpPicture& cur, const VpPicture* ref, int32_t x, int32_t y) const;
  void Analyse(const VpPicture& cur, const VpPicture* ref);

  SBlockKernels kernels_;
  ScreenComplexitySetup setup_ = {};
};

}  // namespace WelsVP

#endif  // CODEC_PROCESSING_COMPLEXITY_ANALYSIS_H_

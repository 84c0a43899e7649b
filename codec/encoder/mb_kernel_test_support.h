#ifndef CODEC_ENCODER_MB_KERNEL_TEST_SUPPORT_H_
#define CODEC_ENCODER_MB_KERNEL_TEST_SUPPORT_H_

// A function table with the kernels the macroblock coder calls, for tests
// that drive it outside an encoder: intra prediction, distortion, forward
// transform, quantisation, scans, reconstruction and block copies.

#include <string.h>

#include "codec/common/cpu_features.h"
#include "codec/encoder/function_table.h"

namespace wels_test {

inline void InstallMacroblockKernels(wels::SEncoderFuncList* funcs) {
  memset(funcs, 0, sizeof *funcs);
  const uint32_t word = wels::WelsCpuFeatureDetect(nullptr);
  wels::WelsInitIntraPredFuncs(&funcs->sIntraPredFuncs, word);
  wels::WelsInitDistortionFuncs(&funcs->sDistortionFuncs, word);
  wels::WelsInitForwardTransformFuncs(&funcs->sTransformFuncs, word);
  wels::WelsInitQuantisationFuncs(&funcs->sQuantFuncs, word);
  wels::WelsInitScanFuncs(&funcs->sScanFuncs, word);
  wels::WelsInitReconstructionFuncs(&funcs->sReconstructionFuncs, word);
  wels::WelsInitBlockCopyFuncs(&funcs->sCopyFuncs, word);
}

}  // namespace wels_test

#endif  // CODEC_ENCODER_MB_KERNEL_TEST_SUPPORT_H_

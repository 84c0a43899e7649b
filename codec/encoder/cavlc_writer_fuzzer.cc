// Random macroblock records through the CAVLC writer into small buffers:
// every record is written (0) or answered with 64, nothing is stored past
// the buffer, and every run extractor form gives the same bits.

#include <fuzzer/FuzzedDataProvider.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "codec/encoder/cavlc_test_support.h"
#include "codec/encoder/encoder_results.h"

namespace {

using namespace wels;

constexpr uint32_t kTypes[] = {MB_TYPE_INTRA4x4, MB_TYPE_INTRA16x16, MB_TYPE_16x16, MB_TYPE_16x8,
                               MB_TYPE_8x16,     MB_TYPE_8x8,        MB_TYPE_SKIP};
constexpr uint8_t kSubTypes[] = {SUB_MB_TYPE_8x8, SUB_MB_TYPE_8x4, SUB_MB_TYPE_4x8, SUB_MB_TYPE_4x4};

struct Record {
  bool intra_slice, transform_8x8;
  uint8_t refs;
  int32_t buffer;
  int32_t macroblocks;
};

// Writes `count` records drawn from the provider with run extractor `form`;
// the bits written, or the first answer other than 0 as text.
std::string WriteAll(const std::vector<uint8_t>& bytes, const Record& r, PCavlcParamCalFunc form) {
  FuzzedDataProvider provider(bytes.data(), bytes.size());
  wels_test::CavlcMbWriter writer(r.intra_slice, r.refs, r.buffer, r.transform_8x8);
  SEncoderFuncList* funcs = writer.context()->pFuncList;
  funcs->sEntropyHooks.pfCavlcParamCal = form;
  for (int32_t m = 0; m < r.macroblocks; ++m) {
    writer.Reset();
    SMB* mb = writer.mb();
    mb->uiMbType = r.intra_slice ? provider.PickValueInArray({MB_TYPE_INTRA4x4, MB_TYPE_INTRA16x16})
                                 : provider.PickValueInArray(kTypes);
    mb->uiCbp = static_cast<uint8_t>(provider.ConsumeIntegralInRange<int>(0, 15) |
                                     provider.ConsumeIntegralInRange<int>(0, 2) << 4);
    if (mb->uiMbType == MB_TYPE_INTRA16x16) mb->uiCbp = (mb->uiCbp & 0x30) | (provider.ConsumeBool() ? 15 : 0);
    mb->uiLumaQp = provider.ConsumeIntegralInRange<uint8_t>(0, 51);
    mb->uiChmaI8x8Mode = provider.ConsumeIntegralInRange<int32_t>(0, 6);
    mb->uiTransformSize8x8Flag = provider.ConsumeBool();
    writer.cache()->uiLumaI16x16Mode = provider.ConsumeIntegralInRange<uint8_t>(0, 6);
    for (int32_t b = 0; b < 4; ++b) {
      mb->uiSubMbType[b] = provider.PickValueInArray(kSubTypes);
      mb->pRefIndex[b] = static_cast<int8_t>(provider.ConsumeIntegralInRange<int>(0, r.refs - 1));
    }
    mb->bLargePartitions = provider.ConsumeBool();
    for (int32_t i = 0; i < 16; ++i) {
      mb->sMv[i] = {provider.ConsumeIntegral<int16_t>(), provider.ConsumeIntegral<int16_t>()};
      writer.cache()->sMbMvp[i] = {provider.ConsumeIntegral<int16_t>(), provider.ConsumeIntegral<int16_t>()};
      writer.prev_modes()[i] = provider.ConsumeBool();
    }
    for (uint8_t& count : writer.cache()->iNonZeroCoeffCount)
      count = provider.ConsumeBool() ? 255 : provider.ConsumeIntegralInRange<uint8_t>(0, 16);
    int16_t* levels = writer.levels();
    for (int32_t i = 0; i < wels_test::kLevelsPerMb; ++i) {
      const bool ac_tail = i < 384 && i % 16 == 15;  // the 16th entry of AC blocks stays 0
      levels[i] = provider.ConsumeIntegralInRange<int>(0, 3) == 0 && !ac_tail ? provider.ConsumeIntegral<int16_t>() : 0;
    }
    const int32_t ret = writer.Write();
    if (ret != ENC_RETURN_SUCCESS && ret != ENC_RETURN_VLCOVERFLOWFOUND) abort();
    if (ret != ENC_RETURN_SUCCESS) return "answer " + std::to_string(ret) + " at " + std::to_string(m);
    if (writer.bs()->pCurBuf > writer.bs()->pEndBuf) abort();
  }
  return writer.Bits();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  Record r;
  r.intra_slice = provider.ConsumeBool();
  r.transform_8x8 = provider.ConsumeBool();
  r.refs = provider.ConsumeIntegralInRange<uint8_t>(1, 4);
  r.buffer = provider.ConsumeIntegralInRange<int32_t>(1, 4096);
  r.macroblocks = provider.ConsumeIntegralInRange<int32_t>(1, 4);
  const std::vector<uint8_t> rest = provider.ConsumeRemainingBytes<uint8_t>();
  const std::string portable = WriteAll(rest, r, WelsCavlcParamCal_c);
  if (WelsCpuFeatureDetect(nullptr) & CPU_FEATURE_SSE42) {
    if (WriteAll(rest, r, WelsCavlcParamCal_sse42) != portable) abort();
  }
  return 0;
}

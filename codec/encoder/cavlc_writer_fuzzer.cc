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
#include "codec/encoder/random_mb_record.h"

namespace {

using namespace wels;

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
    wels_test::DrawRecord(&provider, r.intra_slice, r.refs, &writer);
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

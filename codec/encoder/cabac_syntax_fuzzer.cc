// Random macroblock records, with and without intra block copy, through
// the CABAC syntax writer on the test arithmetic coder into small buffers:
// every bin names a context of the coder's table, nothing is stored past
// the buffer, and the records keep what the next macroblock's contexts
// read within range.

#include <fuzzer/FuzzedDataProvider.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "codec/encoder/cabac_mb_syntax.h"
#include "codec/encoder/cabac_test_coder.h"
#include "codec/encoder/cavlc_test_support.h"
#include "codec/encoder/random_mb_record.h"

namespace {

using namespace wels;

constexpr int32_t kMbW = 3, kMbs = 6;

// The test coder, refusing any context outside its table.
struct CheckedCoder {
  wels_test::CabacTestCoder coder;
  void Decision(int32_t ctx, uint32_t bin) {
    if (ctx < 0 || ctx >= cabac_syntax::kContextCount || bin > 1) abort();
    coder.Decision(ctx, bin);
  }
  void Bypass(uint32_t bin) {
    if (bin > 1) abort();
    coder.Bypass(bin);
  }
  void Terminate(uint32_t bin) { coder.Terminate(bin); }
  void UegkSuffix(int32_t k, uint32_t value) { coder.UegkSuffix(k, value); }
  bool Estimating() const { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const bool intra_slice = provider.ConsumeBool();
  const bool transform_8x8 = provider.ConsumeBool();
  const uint8_t refs = provider.ConsumeIntegralInRange<uint8_t>(1, 4);
  const int32_t buffer = provider.ConsumeIntegralInRange<int32_t>(1, 4096);
  const int32_t count = provider.ConsumeIntegralInRange<int32_t>(1, kMbs);
  wels_test::CavlcMbWriter writer(intra_slice, refs, buffer, transform_8x8);
  CheckedCoder engine{wels_test::CabacTestCoder(writer.bs(), intra_slice ? 0 : 1, 26)};
  SMB mbs[kMbs];
  int8_t ref_store[kMbs][4];
  for (int32_t index = 0; index < count; ++index) {
    writer.Reset();
    wels_test::DrawRecord(&provider, intra_slice, refs, &writer);
    SMB* mb = writer.mb();
    // Intra block copy: the picture itself is one index more.
    mb->bEnableIbc = provider.ConsumeBool();
    for (uint8_t& flag : mb->pTransformSkipFlag) flag = provider.ConsumeBool();
    if (mb->bEnableIbc) {
      for (int32_t b = 0; b < 4; ++b) mb->pRefIndex[b] = provider.ConsumeIntegralInRange<int8_t>(0, intra_slice ? 0 : refs);
    }
    const int32_t mx = index % kMbW, my = index / kMbW;
    const cabac_syntax::Neighbours n = {mx > 0 ? &mbs[index - 1] : nullptr, my > 0 ? &mbs[index - kMbW] : nullptr,
                                        cabac_syntax::IsIntra(mb)};
    cabac_syntax::WriteMb(&engine, writer.slice(), mb, n, index > 0 ? &mbs[index - 1] : nullptr, transform_8x8, 0);
    if (mb->uiLumaQp > 51 || writer.slice()->uiLastMbQp > 51) abort();
    if (writer.bs()->pCurBuf > writer.bs()->pEndBuf) abort();
    mbs[index] = *mb;
    for (int32_t b = 0; b < 4; ++b) ref_store[index][b] = mb->pRefIndex[b];
    mbs[index].pRefIndex = ref_store[index];
  }
  engine.Terminate(1);
  if (writer.bs()->pCurBuf > writer.bs()->pEndBuf) abort();
  return 0;
}

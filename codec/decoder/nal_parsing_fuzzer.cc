// Splits the fuzzer's bytes at start codes and feeds every NAL unit through
// header parsing and, for parameter sets, into the decoder's store, as the
// decoder meets them in a stream; ready access units leave the list as
// decoding would take them. Nothing may read outside its buffer, hit
// undefined behaviour, store a set beyond the decoder's limits or leak.

#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "codec/decoder/nal_parsing.h"
#include "codec/decoder/test_decoder.h"

namespace {

using namespace wels;

void CheckStore(const SParameterSetStore& sets) {
  for (int32_t i = 0; i < kMaxSpsCount; ++i) {
    if (!sets.bSpsPresent[i]) continue;
    const SSps& sps = sets.sSpsStore[i];
    if (sps.iSpsId != i || sps.uiTotalMbCount == 0 || sps.uiTotalMbCount > 36864 || sps.iNumRefFrames > 16) abort();
  }
  for (int32_t i = 0; i < kMaxPpsCount; ++i) {
    if (sets.bPpsPresent[i] && (sets.sPpsStore[i].iPpsId != static_cast<uint32_t>(i) ||
                                sets.sPpsStore[i].uiNumSliceGroups > 8)) {
      abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  const int32_t len = static_cast<int32_t>(size);
  const uint8_t* begin = data;
  const uint8_t* end = data + size;
  int32_t offset = 0;
  // Concealment on or off by the first byte, so both refusal paths run.
  wels_test::TestDecoder decoder(size > 0 && (data[0] & 1) ? ERROR_CON_SLICE_COPY : ERROR_CON_DISABLE);
  const uint8_t* p = FindNalStart(begin, len, &offset);
  while (p != nullptr) {
    const uint8_t* next = FindNalStart(p, static_cast<int32_t>(end - p), &offset);
    const uint8_t* stop = next != nullptr ? next - 3 : end;
    // Each unit in a buffer of its own exact size.
    if (stop > p) decoder.Feed(std::vector<uint8_t>(p, stop));
    decoder.TakeAccessUnit();
    // A picture holds no more slices than it has macroblocks, plus one.
    if (decoder.list()->uiHandedOut > 36865) abort();
    p = next;
  }
  decoder.SetAtEnd();
  decoder.TakeAccessUnit();
  CheckStore(decoder.ctx()->sParamSets);
  return 0;
}

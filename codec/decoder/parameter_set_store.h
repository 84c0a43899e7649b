#ifndef CODEC_DECODER_PARAMETER_SET_STORE_H_
#define CODEC_DECODER_PARAMETER_SET_STORE_H_

// The decoder's stored parameter sets: one slot per id, and one backup slot
// per kind where a replacement waits while the set it replaces is still in
// use by data to be decoded.

#include <stdint.h>

#include "codec/decoder/parameter_sets.h"

namespace wels {

constexpr int32_t kMaxSpsCount = 32;
constexpr int32_t kMaxPpsCount = 256;
constexpr int32_t kMaxLayerCount = 8;

// Bits of uiPendingOverwrite: a replacement waits in the backup slot.
constexpr uint32_t kOverwritePps = 0x1;
constexpr uint32_t kOverwriteSps = 0x2;
constexpr uint32_t kOverwriteSubsetSps = 0x4;

// A {last refused id, refusals since} pair of the slice-header checks.
struct SErrorIgnored {
  int32_t iLastInvalidId;  // -1 at open
  int32_t iIgnoredCount;
};

struct SParameterSetStore {
  SSps sSpsStore[kMaxSpsCount + 1];              // slot 32: the backup
  SSubsetSps sSubsetSpsStore[kMaxSpsCount + 1];  // slot 32: the backup
  SPps sPpsStore[kMaxPpsCount + 1];              // slot 256: the backup
  bool bSpsPresent[kMaxSpsCount];
  bool bSubsetSpsPresent[kMaxSpsCount];
  bool bPpsPresent[kMaxPpsCount];
  bool bAnySpsSeen;
  bool bAnySubsetSpsSeen;
  bool bAnyPpsSeen;
  uint32_t uiPendingOverwrite;
  // The slot id each backup replaces.
  int32_t iOverwriteSpsId;
  int32_t iOverwriteSubsetSpsId;
  int32_t iOverwritePpsId;
  // The SPS each dependency layer decodes with.
  SSps* pActiveSpsOfLayer[kMaxLayerCount];
  SErrorIgnored sPpsErrorIgnored;
  SErrorIgnored sSpsErrorIgnored;
  SErrorIgnored sSubsetSpsErrorIgnored;
};

}  // namespace wels

#endif  // CODEC_DECODER_PARAMETER_SET_STORE_H_

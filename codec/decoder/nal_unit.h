#ifndef CODEC_DECODER_NAL_UNIT_H_
#define CODEC_DECODER_NAL_UNIT_H_

// The decoder's record of one NAL unit: its header, the SVC header extension
// (clause G.7.3.1.1), the slice header, the slice's bit reader and the access
// unit's timestamp; and the record of the last prefix NAL unit.

#include <stdint.h>

#include "codec/decoder/bit_reader.h"
#include "codec/decoder/slice_header.h"

namespace wels {

struct SNalUnitHeader {
  uint8_t uiForbiddenZeroBit;
  uint8_t uiNalRefIdc;
  int32_t eNalUnitType;
};

struct SNalUnitHeaderExt {
  SNalUnitHeader sNalUnitHeader;
  uint8_t bIdrFlag;
  uint8_t uiPriorityId;
  uint8_t iNoInterLayerPredFlag;
  uint8_t uiDependencyId;
  uint8_t uiQualityId;
  uint8_t uiTemporalId;
  uint8_t bUseRefBasePicFlag;
  uint8_t bDiscardableFlag;
  uint8_t bOutputFlag;
  uint8_t uiReservedThree2Bits;
  uint8_t uiLayerDqId;  // dependency_id * 16 + quality_id
};

struct SNalUnit {
  SNalUnitHeaderExt sNalHeaderExt;
  SSliceHeaderExt sSliceHeaderExt;
  bool bSliceHeaderExtFlag;  // the slice used the extension syntax (type 20)
  SBitStringAux sSliceBitsRead;
  int32_t iStartPos;  // parse-only: the unit's copy in the parser output
  int32_t iNalLength;
  int64_t iTimeStamp;
};
typedef SNalUnit* PNalUnit;

// An IDR slice, plain (type 5) or scalable (the extension's idr_flag).
inline bool IsIdrNal(const SNalUnit* nal) {
  return nal->sNalHeaderExt.sNalUnitHeader.eNalUnitType == 5 || nal->sNalHeaderExt.bIdrFlag;
}

// The last prefix NAL unit (type 14); slices of types 1 and 5 take its
// extension while it is valid.
struct SPrefixNalUnit {
  SNalUnitHeaderExt sNalHeaderExt;
  int64_t iTimeStamp;
  bool bPrefixValid;
  bool bStoreRefBasePicFlag;
  SRefBasePicMarking sRefPicBaseMarking;
  bool bPrefixNalUnitAdditionalExtFlag;
  bool bPrefixNalUnitExtFlag;
};

// Searches for a start code (two or more zero bytes, then 0x01): the byte after
// it and its offset from buf, or null when there is none (also when a zero run
// reaches the end).
const uint8_t* FindNalStart(const uint8_t* buf, int32_t len, int32_t* offset);

}  // namespace wels

#endif  // CODEC_DECODER_NAL_UNIT_H_

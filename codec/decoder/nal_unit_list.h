#ifndef CODEC_DECODER_NAL_UNIT_LIST_H_
#define CODEC_DECODER_NAL_UNIT_LIST_H_

// The NAL units of the access unit being assembled. The header and the unit
// pointer array are one block; the records lie in blocks of their own that
// stay in place when the list grows, so growth copies only pointers and a
// record's address stays valid.

#include <stdint.h>

#include "codec/common/memory_align.h"
#include "codec/decoder/nal_unit.h"

namespace wels {

struct SNalUnitBlock;  // records added by one creation or growth

struct NalUnitList {
  PNalUnit* ppUnits;     // uiCapacity entries
  uint32_t uiHandedOut;  // records handed out, also the index of the next
  uint32_t uiUnitsInAu;  // units of the completed access unit
  uint32_t uiCapacity;
  uint32_t uiFirst;
  uint32_t uiLast;
  bool bCompleted;
  SNalUnitBlock* pBlocks;  // newest first
};

// Results: 0, 1 out of memory, 4 invalid argument.
int32_t CreateNalUnitList(NalUnitList** list, uint32_t capacity, CMemoryAlign* memory);
int32_t DestroyNalUnitList(NalUnitList** list, CMemoryAlign* memory);
// On failure the old list is kept as it was.
int32_t GrowNalUnitList(NalUnitList** list, uint32_t old_capacity, uint32_t new_capacity, CMemoryAlign* memory);
// A zeroed record for the next NAL unit, growing by 16 when full; null when that fails.
PNalUnit NextNalUnit(NalUnitList** list, CMemoryAlign* memory);

}  // namespace wels

#endif  // CODEC_DECODER_NAL_UNIT_LIST_H_

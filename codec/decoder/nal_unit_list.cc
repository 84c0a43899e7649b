/*
 * Hands out unit records in index order and grows the list when they run out. Growth builds a new
 * header, puts one more block at the head of the chain and changes the caller's pointer only once
 * everything has succeeded. Creation first destroys the list it replaces, and destruction frees
 * the chain of blocks and then the header.
 */
#include "codec/decoder/nal_unit_list.h"

#include <string.h>

namespace wels {

struct SNalUnitBlock {
  SNalUnitBlock* pOlder;
  // the records follow
};

namespace {

constexpr uint32_t kGrowthUnits = 16;
constexpr char kTag[] = "Access Unit";

// Sizes beyond 32 bits are refused as an allocation failure.
bool BlockBytes(uint64_t header, uint64_t count, uint64_t each, uint32_t* bytes) {
  // Computed in 64 bits, where a 32-bit count times a record size can't wrap.
  const uint64_t total = header + count * each;
  if (total > UINT32_MAX) return false;
  *bytes = static_cast<uint32_t>(total);
  return true;
}

NalUnitList* AllocateHeader(uint32_t capacity, CMemoryAlign* memory) {
  uint32_t bytes = 0;
  if (!BlockBytes(sizeof(NalUnitList), capacity, sizeof(PNalUnit), &bytes)) return nullptr;
  NalUnitList* list = static_cast<NalUnitList*>(memory->AllocAlignedZeroed(bytes, kTag));
  if (list != nullptr) {
    // The pointer array starts right behind the header in the same allocation, so freeing the
    // header frees both.
    list->ppUnits = reinterpret_cast<PNalUnit*>(list + 1);
    list->uiCapacity = capacity;
  }
  return list;
}

// Records first..capacity-1 of the list in one new block.
bool AddRecords(NalUnitList* list, uint32_t first, CMemoryAlign* memory) {
  const uint32_t count = list->uiCapacity - first;
  uint32_t bytes = 0;
  if (!BlockBytes(sizeof(SNalUnitBlock), count, sizeof(SNalUnit), &bytes)) return false;
  SNalUnitBlock* block = static_cast<SNalUnitBlock*>(memory->AllocAlignedZeroed(bytes, kTag));
  if (block == nullptr) return false;
  // Linked in only after the allocation succeeded, so a failure leaves the chain unchanged.
  block->pOlder = list->pBlocks;
  list->pBlocks = block;
  PNalUnit records = reinterpret_cast<PNalUnit>(block + 1);
  for (uint32_t i = 0; i < count; ++i) list->ppUnits[first + i] = records + i;
  return true;
}

void FreeBlocks(SNalUnitBlock* block, CMemoryAlign* memory) {
  while (block != nullptr) {
    // Read before the block is freed, since the link lies inside it.
    SNalUnitBlock* older = block->pOlder;
    memory->FreeAligned(block, kTag);
    block = older;
  }
}

}  // namespace

int32_t CreateNalUnitList(NalUnitList** list, uint32_t capacity, CMemoryAlign* memory) {
  if (capacity == 0) return 4;
  DestroyNalUnitList(list, memory);
  NalUnitList* created = AllocateHeader(capacity, memory);
  if (created == nullptr) return 1;
  if (!AddRecords(created, 0, memory)) {
    memory->FreeAligned(created, kTag);
    return 1;
  }
  *list = created;
  return 0;
}

int32_t DestroyNalUnitList(NalUnitList** list, CMemoryAlign* memory) {
  if (*list == nullptr) return 0;
  FreeBlocks((*list)->pBlocks, memory);
  memory->FreeAligned(*list, kTag);
  *list = nullptr;
  return 0;
}

int32_t GrowNalUnitList(NalUnitList** list, uint32_t old_capacity, uint32_t new_capacity, CMemoryAlign* memory) {
  if (new_capacity <= old_capacity) return 4;
  NalUnitList* old = *list;
  NalUnitList* grown = AllocateHeader(new_capacity, memory);
  if (grown == nullptr) return 1;
  memcpy(grown->ppUnits, old->ppUnits, sizeof(PNalUnit) * old_capacity);
  // Both headers now share the old blocks. If the next step fails, only the new header is freed
  // and the old list still owns them.
  grown->pBlocks = old->pBlocks;
  if (!AddRecords(grown, old_capacity, memory)) {
    memory->FreeAligned(grown, kTag);
    return 1;
  }
  grown->uiHandedOut = old->uiHandedOut;
  grown->uiUnitsInAu = old->uiUnitsInAu;
  grown->uiLast = old->uiLast;
  grown->bCompleted = old->bCompleted;
  // Frees the old header and pointer array alone; the records belong to the new list.
  memory->FreeAligned(old, kTag);
  *list = grown;
  return 0;
}

PNalUnit NextNalUnit(NalUnitList** list, CMemoryAlign* memory) {
  NalUnitList* current = *list;
  if (current->uiHandedOut >= current->uiCapacity &&
      (current->uiCapacity > UINT32_MAX - kGrowthUnits ||
       GrowNalUnitList(list, current->uiCapacity, current->uiCapacity + kGrowthUnits, memory) != 0)) {
    return nullptr;
  }
  PNalUnit unit = (*list)->ppUnits[(*list)->uiHandedOut++];
  // Cleared at each hand-out, not just at allocation, because a record is used again once
  // uiHandedOut has been lowered.
  memset(unit, 0, sizeof(*unit));
  return unit;
}

}  // namespace wels

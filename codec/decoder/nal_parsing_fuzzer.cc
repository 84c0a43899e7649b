// Splits the fuzzer's bytes at start codes and parses every SPS, subset SPS
// and PPS among them, as the decoder meets them in a stream: each NAL unit in
// a buffer of its own exact size, PPSs against the SPSs parsed before them,
// slices taking records of the access-unit list. Nothing may read outside its
// buffer or hit undefined behaviour.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "codec/common/memory_align.h"
#include "codec/decoder/nal_unit_list.h"
#include "codec/decoder/parameter_set_parser.h"

namespace {

using namespace wels;

struct Store {
  SSubsetSps sps[32];
  const SSps* sps_of_id[32] = {};
};

void ParseNal(const uint8_t* nal, int32_t len, Store* store, NalUnitList** list, CMemoryAlign* memory) {
  // Trailing zero bytes belong to no unit.
  while (len > 0 && nal[len - 1] == 0) --len;
  if (len < 2 || (nal[0] & 0x80) != 0) return;
  const int32_t type = nal[0] & 0x1f;
  std::unique_ptr<uint8_t[]> payload(new uint8_t[len - 1]);
  memcpy(payload.get(), nal + 1, len - 1);
  SBitStringAux bs;
  const int32_t bits = 8 * (len - 1) - BsGetTrailingBits(payload[len - 2]);
  if (bits <= 0 || DecInitBits(&bs, payload.get(), bits) != 0) return;
  if (type == 7 || type == 15) {
    SSubsetSps sps;
    bool supported = false;
    if (ParseSpsFields(nullptr, &bs, type == 15, &sps, &supported) == 0 && supported) {
      if (sps.sSps.iSpsId < 0 || sps.sSps.iSpsId > 31 || sps.sSps.uiTotalMbCount > 36864) abort();
      store->sps[sps.sSps.iSpsId] = sps;
      store->sps_of_id[sps.sSps.iSpsId] = &store->sps[sps.sSps.iSpsId].sSps;
    }
  } else if (type == 8) {
    SPps pps;
    ParsePpsFields(nullptr, &bs, store->sps_of_id, false, &pps);
  } else if (type == 1 || type == 5 || type == 20) {
    PNalUnit unit = NextNalUnit(list, memory);
    if (unit != nullptr) unit->sSliceBitsRead = bs;
    if ((*list)->uiHandedOut >= 256) (*list)->uiHandedOut = 0;  // an access unit ends
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  CMemoryAlign memory(16);
  NalUnitList* list = nullptr;
  if (CreateNalUnitList(&list, 32, &memory) != 0) return 0;
  std::unique_ptr<Store> store(new Store);
  const int32_t len = static_cast<int32_t>(size);
  int32_t offset = 0;
  const uint8_t* p = FindNalStart(data, len, &offset);
  while (p != nullptr) {
    const int32_t left = static_cast<int32_t>(data + size - p);
    const uint8_t* next = FindNalStart(p, left, &offset);
    ParseNal(p, next != nullptr ? static_cast<int32_t>(next - p) - 3 : left, store.get(), &list, &memory);
    p = next;
  }
  DestroyNalUnitList(&list, &memory);
  if (memory.GetMemoryUsage() != 0) abort();
  return 0;
}

/*
 * Parses the scaling lists of a sequence or picture parameter set and leaves all of the eight
 * lists it handles filled. A list that is sent is read as deltas; one that is not is copied from
 * another list, taken from the sequence's lists or set to the default. The lists are handled in
 * ascending order, because a fallback can name a list filled earlier in the same call.
 */
#include <string.h>

#include "codec/common/h264_tables.h"
#include "codec/decoder/parameter_set_parser.h"

namespace wels {
namespace {

// Effective list i (0..5 the 4x4 lists, 6..11 the 8x8 lists) in raster order.
uint8_t* ListOf(int32_t i, uint8_t (*lists_4x4)[16], uint8_t (*lists_8x8)[64]) {
  return i < 6 ? lists_4x4[i] : lists_8x8[i - 6];
}

void SetDefault(int32_t i, uint8_t* list) {
  // Values 0 and 1 pick a column of the 4x4 defaults, higher ones a column of the 8x8 defaults
  // after taking off 2.
  const int32_t which = g_kiScalingListFallback[i][2];
  if (which < 2) {
    for (int32_t j = 0; j < 16; ++j) list[g_kuiZigzagScan4x4[j][0]] = g_kuiDefaultScaling4x4[j][which];
  } else {
    for (int32_t j = 0; j < 64; ++j) list[g_kuiZigzagScan8x8[j][0]] = g_kuiDefaultScaling8x8[j][which - 2];
  }
}

// Reads one present list (clause 7.3.2.1.1.1) in zig-zag order into raster order.
int32_t ReadList(PBitStringAux bs, int32_t i, uint8_t* list) {
  const int32_t size = i < 6 ? 16 : 64;
  int32_t last = 8, next = 8;
  for (int32_t j = 0; j < size; ++j) {
    if (next != 0) {
      int32_t delta = 0;
      const int32_t ret = BsGetSe(bs, &delta);
      if (ret != 0) return ret;
      if (delta < -128 || delta > 127) return ERR_SCALING_DELTA;
      // Wraps to 0..255: last 200 and delta 100 give 556 % 256 = 44. A first delta of -8 gives 0,
      // which selects the default list.
      next = (last + delta + 256) % 256;
      if (j == 0 && next == 0) {
        SetDefault(i, list);
        return 0;
      }
    }
    // Once next is 0 no more deltas are read, and the last value repeats to the end of the list.
    const int32_t value = next == 0 ? last : next;
    list[size == 16 ? g_kuiZigzagScan4x4[j][0] : g_kuiZigzagScan8x8[j][0]] = static_cast<uint8_t>(value);
    last = value;
  }
  return 0;
}

}  // namespace

int32_t ParseScalingLists(const SSps* sps, PBitStringAux bs, bool pps, bool transform_8x8_mode,
                          uint8_t* present, uint8_t (*lists_4x4)[16], uint8_t (*lists_8x8)[64]) {
  const int32_t count = pps ? 6 + 2 * transform_8x8_mode : 8;
  const bool sequence_lists = pps && sps != nullptr && sps->bSeqScalingMatrixPresentFlag;
  for (int32_t i = 0; i < 8; ++i) {
    uint32_t flag = 0;
    // Lists past count have no flag in the stream; they count as absent and still get their
    // fallback.
    if (i < count) {
      const int32_t ret = BsGetOneBit(bs, &flag);
      if (ret != 0) return ret;
    }
    present[i] = static_cast<uint8_t>(flag);
    uint8_t* list = ListOf(i, lists_4x4, lists_8x8);
    if (flag) {
      const int32_t ret = ReadList(bs, i, list);
      if (ret != 0) return ret;
      continue;
    }
    const int32_t fallback = g_kiScalingListFallback[i][pps ? 1 : 0];
    if (fallback >= 0) {
      memcpy(list, ListOf(fallback, lists_4x4, lists_8x8), i < 6 ? 16 : 64);
    } else if (fallback == -2 && sequence_lists) {
      memcpy(list, i < 6 ? sps->iScalingList4x4[i] : sps->iScalingList8x8[i - 6], i < 6 ? 16 : 64);
    } else {
      SetDefault(i, list);
    }
  }
  return 0;
}

}  // namespace wels

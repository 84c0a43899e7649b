/*
 * Divides a picture's macroblocks among slices, evenly, in whole row units, by a fixed size, or by
 * correcting a list the caller supplied. Results go into uiSliceMbNum, and kMaxSlicesNum bounds
 * each write to it.
 */
#include "codec/encoder/slice_argument.h"

#include "codec/encoder/slice_segment.h"

namespace wels {
namespace {

// Rows a rate-controlled slice holds at least.
int32_t RowUnit(int32_t mb_cols) { return mb_cols <= 30 ? 2 : 4; }

bool CountFitsTheList(int32_t slices) { return slices > 0 && slices <= kMaxSlicesNum; }

}  // namespace

// The last slice takes the remainder: 99 macroblocks in 4 slices give 24, 24, 24 and 27. With
// fewer macroblocks than slices the share is 0 and the result is false, though the list has been
// written.
bool SplitMbsEvenly(int32_t mbs, SSliceArgument* argument) {
  if (argument == nullptr || !CountFitsTheList(argument->uiSliceNum)) return false;
  const int32_t slices = argument->uiSliceNum;
  const int32_t share = static_cast<int32_t>(static_cast<uint32_t>(mbs) / static_cast<uint32_t>(slices));
  for (int32_t i = 0; i < slices - 1; ++i) argument->uiSliceMbNum[i] = share;
  const int32_t last = mbs - share * (slices - 1);
  argument->uiSliceMbNum[slices - 1] = last;
  return share > 0 && last > 0;
}

// Lowers the count through even numbers until each slice can have its row unit. At 20x15, 8 slices
// need 2 * 20 * 8 = 320 of 300 macroblocks, so 6 is stored and false reports the change.
bool ReduceSliceNumForRows(int32_t mb_cols, int32_t mb_rows, int32_t* slice_num) {
  const int64_t unit = RowUnit(mb_cols);
  const int64_t mbs = static_cast<int64_t>(mb_cols) * mb_rows;
  int32_t num = *slice_num;
  while (unit * mb_cols * num > mbs) {
    num = (num - 1) & ~1;
    if (num <= 1) break;
  }
  if (num == *slice_num) return true;
  *slice_num = num == 0 ? 1 : num;
  return false;
}

bool SplitMbsByRowUnits(int32_t mb_cols, int32_t mb_rows, SSliceArgument* argument) {
  if (argument == nullptr || !CountFitsTheList(argument->uiSliceNum)) return false;
  const int32_t slices = argument->uiSliceNum;
  const int32_t unit = mb_cols * RowUnit(mb_cols);
  const int32_t average = mb_cols * mb_rows / slices;
  // Rounds the average to the nearest whole unit: at 20x15 with 4 slices, unit 40 and average 75
  // give 80, and the slices become 80, 80, 80 and 60.
  const int32_t target = (unit * 50 + average * 100) / (unit * 100) * unit;
  int32_t left = mb_cols * mb_rows;
  for (int32_t i = 0; i < slices - 1; ++i) {
    int32_t size = unit;
    if (target >= unit) {
      // Keep a whole unit for each slice after this one.
      const int32_t available = left - (slices - 1 - i) * unit;
      size = available < target ? available / unit * unit : target;
    }
    if (size <= 0) return false;
    left -= size;
    if (left <= 0) return false;
    argument->uiSliceMbNum[i] = size;
  }
  argument->uiSliceMbNum[slices - 1] = left;
  return left >= unit;
}

bool FillSliceMbNum(int32_t mbs_per_slice, SSliceArgument* argument) {
  if (argument == nullptr) return false;
  for (int32_t i = 0; i < argument->uiSliceNum && i < kMaxSlicesNum; ++i) argument->uiSliceMbNum[i] = mbs_per_slice;
  return true;
}

bool NormaliseRasterSliceMbNum(int32_t mbs, SSliceArgument* argument) {
  // In 64 bits: entries are the caller's and may be huge.
  int64_t sum = 0;
  int32_t used = 0;
  // Stops at the first entry that is not positive, so later entries are ignored.
  while (used < kMaxSlicesNum && argument->uiSliceMbNum[used] > 0 && sum < mbs) {
    sum += argument->uiSliceMbNum[used];
    ++used;
  }
  // The sum was below mbs before the last entry, so trimming leaves that entry positive: 60, 60
  // for 100 macroblocks becomes 60, 40.
  if (sum > mbs) argument->uiSliceMbNum[used - 1] -= static_cast<int32_t>(sum - mbs);
  if (sum >= mbs) {
    argument->uiSliceNum = used;
    return true;
  }
  if (used == kMaxSlicesNum) return false;
  // The shortfall becomes one more slice: 30, 30 for 100 macroblocks gains a third of 40.
  argument->uiSliceMbNum[used] = static_cast<int32_t>(mbs - sum);
  argument->uiSliceNum = used + 1;
  return true;
}

}  // namespace wels

/*
 * Finds a vertical scroll by looking for one well-structured row of the current picture in the
 * reference and confirming the rows around it. Set loads the report, whose mask fields choose
 * between SearchMask and SearchDefault; both hand regions to SearchRegion, which writes the flag
 * and offset that Get returns. A positive offset d means that current row y equals reference row y
 * + d.
 */
#include "codec/processing/scroll_detection.h"

#include <string.h>

#include <algorithm>
#include <bitset>

namespace WelsVP {

namespace {

constexpr int32_t kMaxSearchRange = 511;
constexpr int32_t kMinRegionSide = 50;  // a masked region must exceed it
constexpr int32_t kMaxConfirmRows = 50;
constexpr int32_t kConfirmRowsBeyond = 25;
constexpr int32_t kComparedPrefix = 12;  // shorter segments never match

// A row with too little structure would match anywhere.
bool RowUsable(const uint8_t* s, int32_t width) {
  // Counts the distinct values and the changes between neighbours. A flat row is refused. With two
  // or three values the row needs at least four changes: 0, 0, 9, 9, 0 has two and fails, 0, 9, 0,
  // 9, 0 has four and passes.
  std::bitset<256> values;
  int32_t changes = 0;
  for (int32_t k = 0; k < width; ++k) {
    values.set(s[k]);
    if (k > 0 && s[k] != s[k - 1])
      ++changes;
  }
  const size_t distinct = values.count();
  if (distinct <= 1)
    return false;
  return distinct >= 4 || changes > 3;
}

bool RowsEqual(const uint8_t* a, const uint8_t* b, int32_t width) {
  return width > kComparedPrefix && memcmp(a, b, width) == 0;
}

}  // namespace

CScrollDetection::CScrollDetection(uint32_t /*cpu_features*/) : IStrategy(kVpMethodScrollDetection) {}

int32_t CScrollDetection::Set(int32_t, void* param) { return CopyRecordIn(param, &report_); }

int32_t CScrollDetection::Get(int32_t, void* param) { return CopyRecordOut(report_, param); }

int32_t CScrollDetection::Process(int32_t, VpPicture* src, VpPicture* ref) {
  // The search addresses both pictures with one stride.
  if (src->pPixel[0] == nullptr || ref->pPixel[0] == nullptr || src->iStride[0] != ref->iStride[0] ||
      src->sRect.iRectWidth != ref->sRect.iRectWidth || src->sRect.iRectHeight != ref->sRect.iRectHeight)
    return kVpInvalidParam;
  if (report_.bMaskInfoAvailable)
    SearchMask(*src, *ref);
  else
    SearchDefault(*src, *ref);
  // Success means that the search ran; whether a scroll was found is told by bScrollDetectFlag
  // alone.
  return kVpSuccess;
}

void CScrollDetection::SearchMask(const VpPicture& cur, const VpPicture& ref) {
  report_.iScrollMvX = 0;
  report_.iScrollMvY = 0;
  report_.bScrollDetectFlag = false;
  // Searches the middle half of the mask's width: left 100 and width 200 give columns 150 to 249.
  Region r{report_.iMaskLeft + (report_.iMaskWidth / 2) / 2, report_.iMaskTop, report_.iMaskWidth / 2,
           report_.iMaskHeight};
  // The width is tested after halving, so a mask must be at least 102 wide. The test comes before
  // the clipping, which may leave a smaller region.
  if (r.left < 0 || r.width <= kMinRegionSide || r.height <= kMinRegionSide)
    return;
  // The mask comes from the caller unchecked: a region reaching past the
  // picture would read beyond its rows, so it is clipped to the picture.
  const int32_t w = cur.sRect.iRectWidth, h = ref.sRect.iRectHeight;
  // The part above the picture is cut off: top -10 with height 100 becomes top 0 with height 90.
  if (r.top < 0) {
    r.height += r.top;
    r.top = 0;
  }
  r.width = std::min(r.width, w - r.left);
  r.height = std::min(r.height, h - r.top);
  if (r.width > 0 && r.height > 0)
    SearchRegion(cur, ref, r);
}

void CScrollDetection::SearchDefault(const VpPicture& cur, const VpPicture& ref) {
  const int32_t w = cur.sRect.iRectWidth, h = cur.sRect.iRectHeight;
  // Nine overlapping regions, three across and three down. At 1280x720 the margin is 45, a third
  // is 396 and regions are 198 wide from column 144; their tops are -105, 45 and 195 with a height
  // of 630. SearchRegion cuts off the rows outside the picture.
  const int32_t third = (w - 2 * (h >> 4)) / 3;
  const int32_t step = 5 * h / 24;
  const int32_t top = (-7 * h) / 48;
  for (int32_t k = 0; k < 9; ++k) {
    const Region r{(h >> 4) + (k % 3) * third + (third / 2) / 2, top + (k / 3) * step, third / 2, (7 * h) >> 3};
    SearchRegion(cur, ref, r);
    // A match at offset 0 just shows a region that did not move, so the search goes on. The flag
    // then reflects the last region searched.
    if (report_.bScrollDetectFlag && report_.iScrollMvY != 0)
      return;
  }
}

void CScrollDetection::SearchRegion(const VpPicture& cur, const VpPicture& ref, const Region& region) {
  report_.bScrollDetectFlag = false;
  if (region.width <= 0)
    return;
  const int32_t height = ref.sRect.iRectHeight;
  const int32_t x0 = region.left, width = region.width;
  // Both bounds are inclusive and lie within the picture, while the middle below is taken from the
  // unclipped region.
  const int32_t ymin = std::max(region.top, 0);
  const int32_t ymax = std::min(region.top + region.height, height) - 1;

  const int32_t middle = region.top + (region.height >> 1);
  int32_t test = -1;
  // Walks outwards from the middle, trying the lower row first, and stops at the first usable one.
  for (int32_t i = 0; i < (region.height >> 1) && test < 0; ++i) {
    if (middle + i < height && RowUsable(SampleAt(cur, 0, x0, middle + i), width))
      test = middle + i;
    else if (middle - i >= 0 && RowUsable(SampleAt(cur, 0, x0, middle - i), width))
      test = middle - i;
  }
  if (test < 0)
    return;
  // The farthest either direction can go inside ymin to ymax; going up starts one row away, hence
  // the extra 1.
  const int32_t range = std::min(std::max(test - ymin - 1, ymax - test), kMaxSearchRange);
  // Rows first_cur .. + n - 1 against first_ref .. + n - 1.
  auto confirm = [&](int32_t first_cur, int32_t first_ref, int32_t n) {
    for (int32_t k = 0; k < n; ++k) {
      if (!RowsEqual(SampleAt(cur, 0, x0, first_cur + k), SampleAt(ref, 0, x0, first_ref + k), width))
        return false;
    }
    return true;
  };
  const uint8_t* test_row = SampleAt(cur, 0, x0, test);
  // Offsets are tried in the order 0, -1, 1, -2, 2 and so on, so the smallest confirmed shift
  // wins.
  for (int32_t d = 0; d <= range; ++d) {
    const int32_t down = test + d;
    if (down <= ymax && RowsEqual(test_row, SampleAt(ref, 0, x0, down), width)) {
      // Takes up to 25 rows from the match downwards and fills up to 50 with rows above it. With
      // rows 0 to 599, test 300 and d 20, current rows 275 to 324 are compared with reference rows
      // 295 to 344.
      const int32_t beyond = std::min(ymax - down, kConfirmRowsBeyond);
      const int32_t n = std::min(beyond + (test - ymin), kMaxConfirmRows);
      if (confirm(test - (n - beyond), down - (n - beyond), n)) {
        report_.bScrollDetectFlag = true;
        report_.iScrollMvX = 0;
        report_.iScrollMvY = d;
        return;
      }
    }
    const int32_t up = test - d - 1;
    if (up >= ymin && RowsEqual(test_row, SampleAt(ref, 0, x0, up), width)) {
      // The mirror case: up to 25 rows above the match, limited so that the reference rows never
      // start before ymin, then rows from the match downwards. Test 300 and d 19 give offset -20
      // and compare rows 275 to 324 with 255 to 304.
      const int32_t beyond = std::min(test - ymin - 1 - d, kConfirmRowsBeyond);
      const int32_t n = std::min(beyond + (ymax - test), kMaxConfirmRows);
      if (confirm(test - beyond, up - beyond, n)) {
        report_.bScrollDetectFlag = true;
        report_.iScrollMvX = 0;
        report_.iScrollMvY = -(d + 1);
        return;
      }
    }
  }
}

}  // namespace WelsVP

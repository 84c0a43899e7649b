/*
 * Decides background or foreground per whole 16x16 unit in two passes over units_, which the
 * object keeps between pictures. Process checks its input, copies both picture descriptors for the
 * helpers and makes room for the records. Divide then gives every unit a first verdict from its
 * own statistics, and CleanUp revises the verdicts in raster order, writing the caller's map as it
 * goes. CleanUp changes the records in place, so a unit sees revised verdicts to its left and
 * above but first verdicts to its right and below.
 */
#include "codec/processing/background_detection.h"

#include <stdlib.h>

#include <algorithm>

#include "codec/processing/vp_memory.h"

namespace WelsVP {

namespace {

constexpr int32_t kLargeMad = 63;
constexpr int32_t kSmallSad = 128;
constexpr int32_t kMediumSad = 511;
constexpr int32_t kLargeSad = 1023;
constexpr int32_t kSpreadLimit = 128;
constexpr int32_t kChromaEdgeLimit = 32;

}  // namespace

// The four neighbours of a unit (the unit itself at a picture edge) in the
// order left, right, top, bottom, with their summaries.
struct CBackgroundDetection::Neighbours {
  const Unit* unit[4];
  int32_t background_count;
  int32_t foreground_mad_max;
  int32_t background_mad_max;
  int32_t background_sad_sum;
};

CBackgroundDetection::CBackgroundDetection(uint32_t /*cpu_features*/) : IStrategy(kVpMethodBackgroundDetection) {}

CBackgroundDetection::~CBackgroundDetection() { VpFree(units_); }

int32_t CBackgroundDetection::Set(int32_t, void* param) { return CopyRecordIn(param, &setup_); }

// The array holds one record per unit, ((w + 15) >> 4) x ((h + 15) >> 4):
// sizing it by the picture's area would leave it short for sizes that are
// not multiples of 16 (1025 x 1023 after 1024 x 1024 has more units in
// less area).
bool CBackgroundDetection::EnsureUnits(int32_t count) {
  // Old records need not survive growth, since Divide refills each unit that is read later.
  if (units_ != nullptr && count <= unit_capacity_)
    return true;
  VpFree(units_);
  units_ = static_cast<Unit*>(VpMalloc(static_cast<uint32_t>(count) * sizeof(Unit)));
  // A capacity of 0 after a failure makes the next call try again.
  unit_capacity_ = units_ != nullptr ? count : 0;
  return units_ != nullptr;
}

int32_t CBackgroundDetection::Process(int32_t, VpPicture* src, VpPicture* ref) {
  if (src == nullptr || ref == nullptr || src->pPixel[0] == nullptr || ref->pPixel[0] == nullptr ||
      setup_.pBackgroundMbFlag == nullptr || setup_.pCalcRes == nullptr)
    return kVpInvalidParam;
  // The chroma of both pictures is addressed with the current one's strides.
  for (int p = 1; p < 3; ++p) {
    if (src->pPixel[p] == nullptr || ref->pPixel[p] == nullptr || src->iStride[p] != ref->iStride[p])
      return kVpInvalidParam;
  }
  cur_ = *src;
  ref_ = *ref;
  const int32_t width = src->sRect.iRectWidth, height = src->sRect.iRectHeight;
  // Rows are spaced by the rounded-up width while only whole units are classed: a width of 40
  // gives 2 units in rows of 3, and the third map byte is left as it was.
  const int32_t mb_stride = (width + 15) >> 4;
  if (!EnsureUnits(mb_stride * ((height + 15) >> 4)))
    return kVpInvalidParam;
  Divide(*setup_.pCalcRes, width >> 4, height >> 4, mb_stride);
  CleanUp(width >> 4, height >> 4, mb_stride);
  return kVpSuccess;
}

void CBackgroundDetection::Divide(const VaaCalcInfo& info, int32_t units_across, int32_t units_down,
                                  int32_t mb_stride) {
  for (int32_t i = 0; i < units_down; ++i) {
    for (int32_t j = 0; j < units_across; ++j) {
      const int32_t m = i * mb_stride + j;
      Unit& u = units_[m];
      const int32_t* sad = info.sad8x8 + 4 * m;
      const int32_t* sd = info.pSumOfDiff8x8 + 4 * m;
      const uint8_t* mad = info.pMad8x8 + 4 * m;
      u.sad = sad[0] + sad[1] + sad[2] + sad[3];
      // Signed differences cancel, so a small result beside a large SAD suggests noise rather than
      // a uniform change in brightness.
      u.sd = abs(sd[0] + sd[1] + sd[2] + sd[3]);
      u.mad = std::max({mad[0], mad[1], mad[2], mad[3]});
      u.min_sub_mad = std::min({mad[0], mad[1], mad[2], mad[3]});
      // Catches blocks that change in opposite directions: sums of 200, -200, 0 and 0 total 0, yet
      // spread by 400.
      u.sub_sd_spread = std::max({sd[0], sd[1], sd[2], sd[3]}) - std::min({sd[0], sd[1], sd[2], sd[3]});
      // The remaining verdicts loosen or tighten with the SAD. Up to 128 is background outright; a
      // SAD of 300 needs a difference sum below 225, and one of 600 a sum below 300.
      if (u.mad > kLargeMad || (u.sub_sd_spread > u.sad >> 3 && u.sub_sd_spread > kSpreadLimit) || u.sad > kLargeSad)
        u.background = 0;
      else if (u.sad <= kSmallSad)
        u.background = 1;
      else if (u.sad <= kMediumSad)
        u.background = u.sd < (3 * u.sad) >> 2;
      else
        u.background = u.sad > 2 * u.sd;
    }
  }
}

CBackgroundDetection::Neighbours CBackgroundDetection::NeighboursOf(int32_t i, int32_t j, int32_t units_across,
                                                                    int32_t units_down) const {
  const int32_t mb_stride = (cur_.sRect.iRectWidth + 15) >> 4;
  const Unit* self = &units_[i * mb_stride + j];
  Neighbours n = {};
  // At a picture edge the unit stands in for the missing neighbour and counts with its own
  // verdict. A background unit in a corner thus has at least two background neighbours, while a
  // foreground unit on an edge can never have four.
  n.unit[0] = j > 0 ? self - 1 : self;
  n.unit[1] = j + 1 < units_across ? self + 1 : self;
  n.unit[2] = i > 0 ? self - mb_stride : self;
  n.unit[3] = i + 1 < units_down ? self + mb_stride : self;
  for (const Unit* u : n.unit) {
    if (u->background) {
      ++n.background_count;
      n.background_mad_max = std::max(n.background_mad_max, u->mad);
      n.background_sad_sum += u->sad;
    } else {
      n.foreground_mad_max = std::max(n.foreground_mad_max, u->mad);
    }
  }
  return n;
}

// Whether the chroma difference along an edge facing a foreground
// neighbour (V first, then U) sums beyond the limit.
bool CBackgroundDetection::ChromaEdgeDiffers(const Neighbours& n, int32_t i, int32_t j) const {
  for (int plane = 2; plane >= 1; --plane) {
    // Both pictures are addressed with the current one's strides.
    const int32_t stride = cur_.iStride[plane];
    const uint8_t* cur = SampleAt(cur_, plane, 8 * j, 8 * i);
    const uint8_t* ref =
        static_cast<const uint8_t*>(ref_.pPixel[plane]) + (cur - static_cast<const uint8_t*>(cur_.pPixel[plane]));
    for (int side = 0; side < 4; ++side) {
      if (n.unit[side]->background)
        continue;
      // left: column 0, right: column 7, walking down; top: row 0,
      // bottom: row 7, walking right
      const intptr_t start = side == 0 ? 0 : side == 1 ? 7 : side == 2 ? 0 : 7 * stride;
      const intptr_t step = side < 2 ? stride : 1;
      int32_t sum = 0;
      for (int k = 0; k < 8; ++k)
        sum += cur[start + k * step] - ref[start + k * step];
      // The sum is signed over 8 samples: a steady difference of 4 gives 32 and passes, 5 gives 40
      // and counts as different.
      if (abs(sum) > kChromaEdgeLimit)
        return true;
    }
  }
  return false;
}

void CBackgroundDetection::CleanUp(int32_t units_across, int32_t units_down, int32_t mb_stride) {
  int8_t* map = setup_.pBackgroundMbFlag;
  for (int32_t i = 0; i < units_down; ++i) {
    for (int32_t j = 0; j < units_across; ++j) {
      Unit& u = units_[i * mb_stride + j];
      const Neighbours n = NeighboursOf(i, j, units_across, units_down);
      const int32_t fm = n.foreground_mad_max, bm = n.background_mad_max;
      // True when the MAD stands out from the background neighbours but fits the foreground ones:
      // with maxima of 10 and 40, from 21 to 60.
      const bool mad_between = u.mad > 2 * bm && u.mad <= (3 * fm) >> 1;
      if (u.background && u.sad > kSmallSad) {
        // With four background neighbours the verdict stands unexamined; with two or three, the
        // MAD and then the chroma can overturn it.
        if (n.background_count <= 1) {
          u.background = 0;
        } else if (n.background_count < 4) {
          if (u.mad > 2 * u.min_sub_mad && (fm > 4 * u.min_sub_mad || mad_between))
            u.background = 0;
          else if (ChromaEdgeDiffers(n, i, j))
            u.background = 0;
        }
      } else if (!u.background && u.sub_sd_spread <= kSpreadLimit) {
        // Compares the SAD with one and a half times the background neighbours' mean: four of them
        // totalling 800 allow up to 300. Without background neighbours both sides are 0, and the
        // tests below leave the unit foreground.
        if (u.sad * n.background_count > (3 * n.background_sad_sum) >> 1) {
          // stays foreground
        } else if (n.background_count == 4) {
          u.background = 1;
        } else if ((n.unit[0]->background && n.unit[1]->background) ||
                   (n.unit[2]->background && n.unit[3]->background)) {
          // Between two opposite background neighbours, a MAD that is even across the four blocks
          // is enough to join them.
          if (u.mad <= 2 * u.min_sub_mad)
            u.background = 1;
          else if (fm > 4 * u.min_sub_mad)
            u.background = 0;
          else
            u.background = !mad_between;
        }
      }
      // The unit above was judged before this one was settled, so its support is counted again
      // now, after the revision of u. The bounds keep all the neighbours read here inside the
      // grid.
      if (i > 1 && j > 0 && j < units_across - 1) {
        Unit& above = units_[(i - 1) * mb_stride + j];
        const int32_t around = units_[(i - 1) * mb_stride + j - 1].background +
                               units_[(i - 1) * mb_stride + j + 1].background +
                               units_[(i - 2) * mb_stride + j].background + u.background;
        if (above.background && above.sad > kSmallSad && around <= 1) {
          above.background = 0;
          // This byte was written during the previous row, so it has to change together with the
          // record.
          map[(i - 1) * mb_stride + j] = 0;
        }
      }
      map[i * mb_stride + j] = static_cast<int8_t>(u.background);
    }
  }
}

}  // namespace WelsVP

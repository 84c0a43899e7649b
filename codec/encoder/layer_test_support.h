/*
 * Builds a small frame in memory that deblocking code can run on without a whole encoder behind
 * it. The constructor sizes flat arrays, points the macroblock records, picture and layer into
 * them, cuts one slice and fills the function table for the given CPU word. SetSlices may then cut
 * the frame anew, and the accessors let a caller alter records or samples before a run and read
 * the planes back after it. The structures hold raw pointers into the object's own storage, so it
 * must stay where it was built.
 */
#ifndef CODEC_ENCODER_LAYER_TEST_SUPPORT_H_
#define CODEC_ENCODER_LAYER_TEST_SUPPORT_H_

// A layer record with everything the deblocking drivers reach, for tests,
// fuzzers and benchmarks: macroblock records with their vectors, reference
// indices and non-zero counts, the reconstruction, the slice map and slices,
// and a function table with the deblocking slots filled.

#include <string.h>

#include <vector>

#include "codec/encoder/deblocking.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/slice_segment.h"

namespace wels_test {

using namespace wels;

// cols x rows inter 16x16 macroblocks at QP 30, one slice, grey samples.
class Layer {
 public:
  Layer(int cols, int rows, uint32_t word) : cols_(cols), rows_(rows) {
    const int mbs = cols * rows;
    mvs_.assign(16 * mbs, SMVUnitXY{0, 0});
    refs_.assign(4 * mbs, 0);
    counts_.assign(24 * mbs, 0);
    map_.assign(mbs, 0);
    records_.assign(mbs, SMB());
    // Macroblock i gets its own stretch of the flat arrays: with 3 columns, i = 4 lies at column
    // 1, row 1, its vectors start at 64, its reference indices at 16 and its counts at 96.
    // Resizing those arrays later would leave these pointers dangling.
    for (int i = 0; i < mbs; ++i) {
      SMB& mb = records_[i];
      memset(&mb, 0, sizeof mb);
      mb.iMbIdx = i;
      mb.iMbCol = static_cast<int16_t>(i % cols);
      mb.iMbRow = static_cast<int16_t>(i / cols);
      mb.uiMbType = MB_TYPE_16x16;
      mb.sMv = &mvs_[16 * i];
      mb.pRefIndex = &refs_[4 * i];
      mb.pNonZeroCount = &counts_[24 * i];
      mb.uiLumaQp = mb.uiChromaQp = 30;
    }
    for (int p = 0; p < 3; ++p) {
      // The stride is the plane width, with no border around the samples, so a filter that steps
      // outside the picture leaves the row or the buffer.
      const int width = p == 0 ? 16 * cols : 8 * cols, height = p == 0 ? 16 * rows : 8 * rows;
      planes_[p].assign(static_cast<size_t>(width) * height, 128);
      picture_.pData[p] = planes_[p].data();
      picture_.iLineSize[p] = width;
    }
    memset(&layer_, 0, sizeof layer_);
    layer_.iMbWidth = cols;
    layer_.iMbHeight = rows;
    layer_.sMbDataP = records_.data();
    layer_.pDecPic = &picture_;
    layer_.sSliceEncCtx.uiSegMode = SM_FIXEDSLCNUM_SLICE;
    layer_.sSliceEncCtx.iMbCols = static_cast<int16_t>(cols);
    layer_.sSliceEncCtx.iMbRows = static_cast<int16_t>(rows);
    layer_.sSliceEncCtx.iMbTotal = mbs;
    layer_.sSliceEncCtx.pOverallMbMap = map_.data();
    // Has to follow the wiring above: it writes through map_ and records_ and into layer_.
    SetSlices({mbs});
    memset(&funcs_, 0, sizeof funcs_);
    WelsInitDeblockingFuncs(&funcs_, word);
    memset(&context_, 0, sizeof context_);
    context_.pFuncList = &funcs_;
  }

  // Slices of the given macroblock counts, in raster order, with one set of
  // filter values.
  void SetSlices(const std::vector<int>& counts, uint8_t idc = 0, int8_t alpha = 0, int8_t beta = 0) {
    slices_.assign(counts.size(), SSlice());
    pointers_.clear();
    int first = 0;
    for (size_t s = 0; s < counts.size(); ++s) {
      SSlice& slice = slices_[s];
      memset(&slice, 0, sizeof slice);
      slice.sSliceHeaderExt.sSliceHeader.iFirstMbInSlice = first;
      SetFilter(&slice, idc, alpha, beta);
      // Counts {3, 5} on a 4x2 layer put macroblocks 0 to 2 in slice 0 and 3 to 7 in slice 1. The
      // counts may not add up to more than the layer holds, as the writes are unchecked;
      // macroblocks left over keep their former slice id.
      for (int i = first; i < first + counts[s]; ++i) {
        map_[i] = static_cast<uint16_t>(s);
        records_[i].uiSliceId = static_cast<uint16_t>(s);
      }
      first += counts[s];
    }
    // A second pass, so that the flags are set only after the slice ids of the new cut are in
    // place.
    for (SMB& record : records_) SetMbNeighbourFlags(&layer_, &record, cols_, record.uiSliceId);
    for (SSlice& slice : slices_) pointers_.push_back(&slice);
    layer_.ppSliceInLayer = pointers_.data();
    layer_.sSliceEncCtx.iSliceTotal = static_cast<int32_t>(counts.size());
  }
  static void SetFilter(SSlice* slice, uint8_t idc, int8_t alpha, int8_t beta) {
    SWelsSliceHeader& header = slice->sSliceHeaderExt.sSliceHeader;
    header.uiDisableDeblockingFilterIdc = idc;
    header.iSliceAlphaC0Offset = alpha;
    header.iSliceBetaOffset = beta;
  }

  SMB& mb(int i) { return records_[i]; }
  uint8_t* plane(int p) { return planes_[p].data(); }
  std::vector<uint8_t> Samples() const {
    std::vector<uint8_t> all;
    for (const auto& p : planes_) all.insert(all.end(), p.begin(), p.end());
    return all;
  }
  int cols() const { return cols_; }
  int rows() const { return rows_; }
  SDqLayer* layer() { return &layer_; }
  SEncoderFuncList* funcs() { return &funcs_; }
  sWelsEncCtx* context() { return &context_; }
  SSlice* slice(int s) { return &slices_[s]; }
  // Writing here changes neither uiSliceId nor the neighbour flags in the records; SetSlices sets
  // them together.
  std::vector<uint16_t>& map() { return map_; }

 private:
  int cols_, rows_;
  std::vector<SMVUnitXY> mvs_;
  std::vector<int8_t> refs_;
  std::vector<int8_t> counts_;
  std::vector<uint16_t> map_;
  std::vector<SMB> records_;
  std::vector<uint8_t> planes_[3];
  std::vector<SSlice> slices_;
  std::vector<SSlice*> pointers_;
  SPicture picture_ = {};
  SDqLayer layer_;
  SEncoderFuncList funcs_;
  sWelsEncCtx context_;
};

}  // namespace wels_test

#endif  // CODEC_ENCODER_LAYER_TEST_SUPPORT_H_

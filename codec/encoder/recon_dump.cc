/*
 * Writes the visible part of a reconstructed picture to a file as raw planes, luma first and then
 * the two chroma planes at half its width and height. The layer's sequence parameter set supplies
 * the cropping. The caller gets no result back, so an unusable argument, a failed open or a short
 * write just ends the dump.
 */
#include "codec/encoder/recon_dump.h"

#include <stdio.h>

#include "codec/common/utils.h"
#include "codec/encoder/param_sets.h"
#include "codec/encoder/picture.h"

namespace wels {
namespace {

constexpr int32_t kHighestDumpedLayer = 3;

struct SDumpArea {
  int32_t left;  // in luma samples
  int32_t top;
  int32_t width;
  int32_t height;
};

SDumpArea VisibleArea(const SPicture& picture, const SeqParamSet& sps) {
  // Crop offsets count two luma samples each, so a 1088-line picture with iCropBottom 4 shows 1080
  // lines.
  if (!sps.bFrameCropping) return {0, 0, picture.iWidthInPixel, picture.iHeightInPixel};
  return {2 * sps.iCropLeft, 2 * sps.iCropTop, picture.iWidthInPixel - 2 * (sps.iCropLeft + sps.iCropRight),
          picture.iHeightInPixel - 2 * (sps.iCropTop + sps.iCropBottom)};
}

bool WritePlane(FILE* file, const uint8_t* plane, int32_t stride, int32_t left, int32_t top, int32_t width,
                int32_t height) {
  const uint8_t* row = plane + static_cast<intptr_t>(top) * stride + left;
  for (int32_t y = 0; y < height; ++y, row += stride)
    if (WelsFileWrite(row, 1, width, file) < width) return false;
  return true;
}

}  // namespace

void DumpReconstructedPicture(const SPicture* picture, const char* file_name, int32_t layer, bool append,
                              const SeqParamSet* sps, const SubsetSeqParamSet* subset_sps, bool simulcast) {
  if (picture == nullptr || file_name == nullptr || layer < 0 || layer > kHighestDumpedLayer) return;
  // Layers above 0 take their cropping from the subset set, except in simulcast, where each layer
  // has a plain one.
  const SeqParamSet* crop = (layer == 0 || simulcast) ? sps : (subset_sps != nullptr ? &subset_sps->sSps : nullptr);
  if (crop == nullptr) return;
  char default_name[16];
  if (file_name[0] == '\0') {
    WelsFormatText(default_name, sizeof(default_name), "rec%d.yuv", layer);
    file_name = default_name;
  }
  // Mode r+b needs an existing file, so appending does not create one; wb empties what was there.
  FILE* file = WelsFileOpen(file_name, append ? "r+b" : "wb");
  if (file == nullptr) return;
  if (append) WelsFileSeek(file, 0, SEEK_END);
  const SDumpArea luma = VisibleArea(*picture, *crop);
  // An empty area writes nothing, and a failed plane stops those after it.
  bool written = luma.width > 0 && luma.height > 0 &&
                 WritePlane(file, picture->pData[0], picture->iLineSize[0], luma.left, luma.top, luma.width,
                            luma.height);
  for (int plane = 1; plane < 3 && written; ++plane)
    written = WritePlane(file, picture->pData[plane], picture->iLineSize[plane], luma.left / 2, luma.top / 2,
                         luma.width / 2, luma.height / 2);
  WelsFileClose(file);
}

}  // namespace wels

/*
 * Builds and tears down the memory behind an SPicture. AllocPicture makes a zeroed record and
 * hands it to ReallocPicture, which has AllocBuffers fill it from the sizes PictureGeometryOf
 * computes. A failed step leaves what was already taken in the record's fields, so FreePicture can
 * give it all back. Blocks go back through the CMemoryAlign passed in, which therefore has to be
 * the one they came from.
 */
#include "codec/encoder/picture.h"

#include <stdint.h>
#include <string.h>

#include "codec/common/memory_align.h"
#include "codec/encoder/screen_feature_storage.h"

namespace wels {
namespace {

constexpr int32_t kLumaPadding = 32;
constexpr int32_t kChromaPadding = 16;
constexpr uint8_t kFillSample = 128;

// The allocator counts in 32 bits: a larger block is refused, never truncated.
void* Alloc(CMemoryAlign* memory, size_t size, const char* tag, bool zeroed) {
  // Without this test a size of 4294967296 would become 0 in the cast below.
  if (size > UINT32_MAX) return nullptr;
  const uint32_t len = static_cast<uint32_t>(size);
  return zeroed ? memory->AllocAlignedZeroed(len, tag) : memory->AllocAligned(len, tag);
}

// Takes the pointer by reference so that the record's own field becomes null and a later release
// does not see the old address.
template <typename T>
void Release(CMemoryAlign* memory, T*& block, const char* tag) {
  memory->FreeAligned(block, tag);
  block = nullptr;
}

// Everything but the record: buffers, planes and strides; false when memory
// ran out (the caller releases what was taken).
bool AllocBuffers(CMemoryAlign* memory, SPicture* picture, int32_t width, int32_t height, bool need_mb_info,
                  int32_t feature_mode, bool need_sub_pel) {
  const SPictureGeometry g = PictureGeometryOf(width, height);
  // Not zeroed, because the memset below writes every byte, padding included.
  picture->pBuffer = static_cast<uint8_t*>(Alloc(memory, g.uiBufferSize, "pPic->pBuffer", false));
  if (picture->pBuffer == nullptr) return false;
  picture->iLineSize[0] = g.iLumaStride;
  picture->iLineSize[1] = g.iChromaStride;
  picture->iLineSize[2] = g.iChromaStride;
  picture->pData[0] = picture->pBuffer + g.uiLumaOffset;
  picture->pData[1] = picture->pBuffer + g.uiChromaOffset;
  picture->pData[2] = picture->pData[1] + g.uiChromaSize;
  PrefaultForWrite(picture->pBuffer, g.uiBufferSize);
  memset(picture->pBuffer, kFillSample, g.uiBufferSize);

  if (need_sub_pel) {
    // Keeps 3 * L from wrapping before Alloc can check it. With a 32-bit size_t, L = 1500000000
    // would wrap to 205032704 and pass as a small request.
    if (g.uiLumaSize > SIZE_MAX / 3) return false;
    picture->pSubPelBuf = static_cast<uint8_t*>(Alloc(memory, 3 * g.uiLumaSize, "pPic->pSubPelBuf", false));
    if (picture->pSubPelBuf == nullptr) return false;
    picture->pRefPlanes[0] = picture->pData[0];
    for (int32_t i = 1; i <= 3; ++i) {
      // Adding the luma offset makes one x, y index with iLineSize[0] valid in all four planes.
      // For 64x48, L is 14336 and the offset 4128, so plane 2 starts at byte 18464.
      picture->pRefPlanes[i] = picture->pSubPelBuf + (i - 1) * g.uiLumaSize + g.uiLumaOffset;
    }
  }

  if (need_mb_info) {
    const size_t n = static_cast<size_t>(g.iMbCount);
    picture->uiRefMbType = static_cast<uint32_t*>(Alloc(memory, 4 * n, "pPic->uiRefMbType", true));
    if (picture->uiRefMbType == nullptr) return false;
    picture->pRefMbQp = static_cast<uint8_t*>(Alloc(memory, n, "pPic->pRefMbQp", true));
    if (picture->pRefMbQp == nullptr) return false;
    picture->sMvList = static_cast<SMVUnitXY*>(Alloc(memory, 4 * n, "pPic->sMvList", true));
    if (picture->sMvList == nullptr) return false;
    picture->pMbSkipSad = static_cast<int32_t*>(Alloc(memory, 4 * n, "pPic->pMbSkipSad", true));
    if (picture->pMbSkipSad == nullptr) return false;
  }

  if (feature_mode == 0) {
    picture->pScreenBlockFeatureStorage = nullptr;
    return true;
  }
  // Stored in the record before its contents are requested, so a failure of that request still
  // lets ReleaseSideInformation find it.
  picture->pScreenBlockFeatureStorage = static_cast<SScreenBlockFeatureStorage*>(
      memory->AllocAlignedZeroed(sizeof(SScreenBlockFeatureStorage), "pScreenBlockFeatureStorage"));
  if (picture->pScreenBlockFeatureStorage == nullptr) return false;
  return RequestScreenBlockFeatureStorage(memory, width, height, feature_mode,
                                          picture->pScreenBlockFeatureStorage) == 0;
}

void ReleaseBuffers(CMemoryAlign* memory, SPicture* picture) {
  Release(memory, picture->pBuffer, "pPic->pBuffer");
  Release(memory, picture->pSubPelBuf, "pPic->pSubPelBuf");
  // These entries point into the two blocks just released and own nothing, so they are cleared,
  // not freed.
  memset(picture->pRefPlanes, 0, sizeof(picture->pRefPlanes));
}

void ReleaseSideInformation(CMemoryAlign* memory, SPicture* picture) {
  Release(memory, picture->uiRefMbType, "pPic->uiRefMbType");
  Release(memory, picture->pRefMbQp, "pPic->pRefMbQp");
  Release(memory, picture->sMvList, "pPic->sMvList");
  Release(memory, picture->pMbSkipSad, "pPic->pMbSkipSad");
  if (picture->pScreenBlockFeatureStorage != nullptr) {
    // The storage's contents go first, while the record that leads to them still exists.
    ReleaseScreenBlockFeatureStorage(memory, picture->pScreenBlockFeatureStorage);
    Release(memory, picture->pScreenBlockFeatureStorage, "pPic->pScreenBlockFeatureStorage");
  }
}

}  // namespace

SPictureGeometry PictureGeometryOf(int32_t width, int32_t height) {
  SPictureGeometry g;
  const int32_t aligned_width = (width + 15) & ~15;
  const int32_t aligned_height = (height + 15) & ~15;
  // Width 64 gives (64 + 64 + 31) & ~31 = 128. As the padded width is a multiple of 16, the chroma
  // stride below comes out as exactly half of this one.
  g.iLumaStride = (aligned_width + 2 * kLumaPadding + 31) & ~31;
  g.iChromaStride = (((aligned_width + 2 * kLumaPadding) >> 1) + 15) & ~15;
  // Widened to size_t here so the size products are not computed in 32-bit int.
  const size_t luma_rows = static_cast<size_t>(aligned_height) + 2 * kLumaPadding;
  g.uiLumaSize = static_cast<size_t>(g.iLumaStride) * luma_rows;
  g.uiChromaSize = static_cast<size_t>(g.iChromaStride) * (luma_rows >> 1);
  g.uiBufferSize = g.uiLumaSize + 2 * g.uiChromaSize;
  g.uiLumaOffset = static_cast<size_t>(kLumaPadding) * g.iLumaStride + kLumaPadding;
  // Skips the luma plane, then 16 rows and 16 columns: 14336 + 16 * 64 + 16 = 15376 for 64x48. V
  // has the same layout, so it begins uiChromaSize bytes after U.
  g.uiChromaOffset = g.uiLumaSize + static_cast<size_t>(kChromaPadding) * g.iChromaStride + kChromaPadding;
  // Partial macroblocks count as whole ones: 1920x1080 gives 68 * 120 = 8160.
  g.iMbCount = ((height + 15) >> 4) * ((width + 15) >> 4);
  return g;
}

SPicture* AllocPicture(CMemoryAlign* memory, int32_t width, int32_t height, bool need_mb_info, int32_t feature_mode,
                       bool need_sub_pel) {
  SPicture* picture = static_cast<SPicture*>(memory->AllocAlignedZeroed(sizeof(SPicture), "pPic"));
  if (picture == nullptr) return nullptr;
  picture->iFrameNum = -1;
  picture->iMarkFrameNum = -1;
  picture->iLongTermPicNum = -1;
  return ReallocPicture(memory, picture, width, height, need_mb_info, feature_mode, need_sub_pel);
}

SPicture* ReallocPicture(CMemoryAlign* memory, SPicture* picture, int32_t width, int32_t height, bool need_mb_info,
                         int32_t feature_mode, bool need_sub_pel) {
  if (picture == nullptr) return nullptr;
  if (!AllocBuffers(memory, picture, width, height, need_mb_info, feature_mode, need_sub_pel)) {
    // Clears only the local copy of the pointer; the caller's own still holds the freed address,
    // so the returned null must replace it.
    FreePicture(memory, &picture);
    return nullptr;
  }
  // The size as requested, not rounded up to 16, and written only once every allocation has
  // succeeded.
  picture->iWidthInPixel = width;
  picture->iHeightInPixel = height;
  return picture;
}

void FreePictureBuffers(CMemoryAlign* memory, SPicture* picture) {
  if (picture == nullptr) return;
  ReleaseBuffers(memory, picture);
  ReleaseSideInformation(memory, picture);
}

void FreePicture(CMemoryAlign* memory, SPicture** picture) {
  if (picture == nullptr || *picture == nullptr) return;
  SPicture* p = *picture;
  ReleaseBuffers(memory, p);
  memset(p->pData, 0, sizeof(p->pData));
  memset(p->iLineSize, 0, sizeof(p->iLineSize));
  p->iWidthInPixel = 0;
  p->iHeightInPixel = 0;
  p->iFrameNum = -1;
  p->iMarkFrameNum = -1;
  p->iLongTermPicNum = -1;
  p->bIsLongRef = false;
  p->uiRecieveConfirmed = 0;
  p->bSubPelPlanesReady = false;
  ReleaseSideInformation(memory, p);
  memory->FreeAligned(p, "pPic");
  *picture = nullptr;
}

}  // namespace wels

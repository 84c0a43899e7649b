#ifndef CODEC_ENCODER_PICTURE_H_
#define CODEC_ENCODER_PICTURE_H_

// A picture the encoder holds (reconstruction, reference or pre-processing
// picture): one padded YUV 4:2:0 buffer and, for references, per-macroblock
// side information, optional half-sample planes and, for screen content, a
// block feature storage.
//
// Geometry for a w x h picture: W = w rounded up to 16, H likewise; luma
// stride S = W + 64 rounded up to 32, luma size L = S * (H + 64); chroma
// stride Sc = (W + 64) / 2 rounded up to 16, chroma size K = Sc * (H + 64) / 2.
// The buffer holds L + 2K bytes with 32 rows and columns of luma padding and
// 16 of chroma padding; each half-sample plane is laid out like the luma.

#include <stddef.h>
#include <stdint.h>

#include "codec/encoder/motion_vector.h"

namespace wels {

class CMemoryAlign;
struct SScreenBlockFeatureStorage;

struct SPicture {
  uint8_t* pBuffer;       // Y, U, V with their padding
  uint8_t* pData[3];      // first visible sample of each plane
  uint8_t* pRefPlanes[4];  // [0] the luma plane, [1..3] the half-sample planes or null
  uint8_t* pSubPelBuf;    // the three half-sample planes
  int32_t iLineSize[3];
  int32_t iWidthInPixel;
  int32_t iHeightInPixel;
  int32_t iPictureType;
  int32_t iPoc;
  int32_t iFrameNum;  // -1 when unset

  // Per macroblock, read when the picture is a reference.
  uint32_t* uiRefMbType;
  uint8_t* pRefMbQp;
  int32_t* pMbSkipSad;
  SMVUnitXY* sMvList;

  // Reference state, kept across a re-allocation.
  int32_t iMarkFrameNum;    // -1 when unset
  int32_t iLongTermPicNum;  // -1 when unset
  bool bUsedAsRef;
  bool bIsLongRef;
  bool bIsSceneLTR;
  uint8_t uiRecieveConfirmed;  // 0 none; 1 and 2 from long-term feedback
  uint8_t uiTemporalId;
  uint8_t uiSpatialId;
  bool bSubPelPlanesReady;  // the half-sample planes hold this picture's interpolation
  int32_t iFrameAverageQp;

  SScreenBlockFeatureStorage* pScreenBlockFeatureStorage;  // or null
};

// The byte sizes of a picture's planes.
struct SPictureGeometry {
  int32_t iLumaStride;
  int32_t iChromaStride;
  size_t uiLumaSize;    // L
  size_t uiChromaSize;  // K
  size_t uiBufferSize;  // L + 2K
  size_t uiLumaOffset;  // where Y begins in the buffer
  size_t uiChromaOffset;  // where U begins
  int32_t iMbCount;
};
SPictureGeometry PictureGeometryOf(int32_t width, int32_t height);

// A new picture, every sample 128 and every per-macroblock entry 0; null
// when memory runs out (nothing is kept then). `feature_mode` 0: no feature
// storage.
SPicture* AllocPicture(CMemoryAlign* memory, int32_t width, int32_t height, bool need_mb_info, int32_t feature_mode,
                       bool need_sub_pel);
// The same allocation into a record whose buffers FreePictureBuffers
// released; the reference state stays. On failure the record itself is
// freed and null returned: callers replace their pointer with the result.
SPicture* ReallocPicture(CMemoryAlign* memory, SPicture* picture, int32_t width, int32_t height, bool need_mb_info,
                         int32_t feature_mode, bool need_sub_pel);
// Releases every buffer but keeps the record, its geometry and its reference
// state. Null is ignored.
void FreePictureBuffers(CMemoryAlign* memory, SPicture* picture);
// Releases every buffer and the record; *picture is null afterwards. Null
// pointers are ignored.
void FreePicture(CMemoryAlign* memory, SPicture** picture);

}  // namespace wels

#endif  // CODEC_ENCODER_PICTURE_H_

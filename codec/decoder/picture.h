#ifndef CODEC_DECODER_PICTURE_H_
#define CODEC_DECODER_PICTURE_H_

// A decoded picture with its padded planes, and the decoder's buffer of them.
// For W x H pixels the luma stride is W + 64 and the rows H + 64, each rounded
// up to 32; the visible planes lie 32 (luma) and 16 (chroma) samples in.

#include <stdint.h>

#include "codec/common/memory_align.h"

namespace wels {

struct Picture {
  uint8_t* pBuffer[3];  // only pBuffer[0] owns memory; null when parsing only
  uint8_t* pPlane[3];   // first visible sample of each plane
  int32_t iStride[3];
  int32_t iPlaneCount;  // 3
  int32_t iWidth;       // multiples of 16
  int32_t iHeight;
  int32_t iPoc;
  bool bUsedAsRef;
  bool bIsLongRef;
  bool bAvailable;
  bool bComplete;  // false for a substitute made by concealment
  uint8_t uiTemporalId;  // 255 when unset
  uint8_t uiSpatialId;
  uint8_t uiQualityId;
  int32_t iFrameNum;     // -1 when unset
  int32_t iLongTermIdx;  // -1 when not long-term
  int32_t iSpsId;        // -1 when unset
  int32_t iPpsId;
  // Access-unit decoding and concealment.
  uint64_t uiTimeStamp;
  bool bIdr;
  bool bNewSeqBegin;
  int32_t iMbEcedNum;
  int32_t iMbEcedPropNum;
  int32_t iMbNum;
  int32_t iRefConcealedMbCount;
};
typedef Picture* PPicture;

struct PicBuff {
  PPicture* ppPic;  // iCapacity pictures
  int32_t iCapacity;
  int32_t iCurrentIdx;  // the picture last handed out
};
typedef PicBuff* PPicBuff;

struct SDecoderContext;

// A picture of width x height pixels, planes filled with 128 (no planes when
// parsing only); null when an allocation fails.
PPicture CreatePicture(SDecoderContext* ctx, int32_t width, int32_t height);
// Null is ignored.
void DestroyPicture(PPicture pic, CMemoryAlign* memory);
void FreePicturePlanes(PPicture pic, CMemoryAlign* memory);
// New planes for a new size on the same record, its reference state kept;
// on failure the record is destroyed and null returned.
PPicture ReallocPicturePlanes(SDecoderContext* ctx, PPicture pic, int32_t width, int32_t height);

// The next picture that is neither a reference nor missing, searched round
// from the one after the last handed out; null when all are references.
PPicture PrefetchPic(PPicBuff buf);

}  // namespace wels

#endif  // CODEC_DECODER_PICTURE_H_

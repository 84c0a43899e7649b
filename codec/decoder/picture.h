#ifndef CODEC_DECODER_PICTURE_H_
#define CODEC_DECODER_PICTURE_H_

// A decoded picture with its padded planes, and the decoder's buffer of them.
// For W x H pixels the luma stride is W + 64 and the rows H + 64, each rounded
// up to 32; the visible planes lie 32 (luma) and 16 (chroma) samples in.

#include <stdint.h>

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

}  // namespace wels

#endif  // CODEC_DECODER_PICTURE_H_

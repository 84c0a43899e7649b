/*
 * Creates, resizes and frees picture records and picks the next free one from the decoder's
 * buffer. The three planes share one block owned by pBuffer[0], so freeing that pointer frees them
 * all. A failed allocation ends with the record destroyed and null returned, so a caller must drop
 * its old pointer after a failed resize.
 */
#include "codec/decoder/picture.h"

#include <string.h>

#include "codec/decoder/decoder_context.h"

namespace wels {

namespace {

constexpr uint8_t kBlankSample = 128;

// Gives the record planes of width x height, all samples 128; false when the
// block cannot be had.
bool MakePlanes(SDecoderContext* ctx, PPicture pic, int32_t width, int32_t height) {
  // Width 176 gives 271 & ~31 = 256, which is 176 + 64 = 240 rounded up to a multiple of 32.
  const int32_t stride = (width + 95) & ~31;
  const int32_t rows = (height + 95) & ~31;
  pic->iStride[0] = stride;
  pic->iStride[1] = pic->iStride[2] = stride / 2;
  if (!ctx->pParam->bParseOnly) {
    const uint32_t luma = static_cast<uint32_t>(stride) * rows;
    const uint32_t chroma = static_cast<uint32_t>(stride / 2) * (rows / 2);
    uint8_t* block = static_cast<uint8_t*>(ctx->pAllocator->AllocAligned(luma + 2 * chroma, "_pic->buffer[0]"));
    if (block == nullptr) return false;
    memset(block, kBlankSample, luma + 2 * chroma);
    pic->pBuffer[0] = block;
    pic->pBuffer[1] = block + luma;
    pic->pBuffer[2] = pic->pBuffer[1] + chroma;
    // Skips 32 rows and 32 samples, so motion vectors may point a little outside the picture.
    pic->pPlane[0] = pic->pBuffer[0] + 32 * stride + 32;
    pic->pPlane[1] = pic->pBuffer[1] + 16 * (stride / 2) + 16;
    pic->pPlane[2] = pic->pBuffer[2] + 16 * (stride / 2) + 16;
  }
  pic->iPlaneCount = 3;
  pic->iWidth = width;
  pic->iHeight = height;
  return true;
}

}  // namespace

PPicture CreatePicture(SDecoderContext* ctx, int32_t width, int32_t height) {
  // Zeroed memory matters: if the planes fail, DestroyPicture reads pBuffer[0], which must not be
  // garbage.
  PPicture pic = static_cast<PPicture>(ctx->pAllocator->AllocAlignedZeroed(sizeof(Picture), "PPicture"));
  if (pic == nullptr) return nullptr;
  if (!MakePlanes(ctx, pic, width, height)) {
    DestroyPicture(pic, ctx->pAllocator);
    return nullptr;
  }
  pic->iFrameNum = -1;
  pic->bAvailable = true;
  return pic;
}

void FreePicturePlanes(PPicture pic, CMemoryAlign* memory) {
  if (pic == nullptr) return;
  memory->FreeAligned(pic->pBuffer[0], "pPic->pBuffer[0]");
  // Without the nulls, a failed resize would free the old block a second time through
  // DestroyPicture.
  for (int i = 0; i < 3; ++i) pic->pBuffer[i] = pic->pPlane[i] = nullptr;
}

void DestroyPicture(PPicture pic, CMemoryAlign* memory) {
  if (pic == nullptr) return;
  FreePicturePlanes(pic, memory);
  memory->FreeAligned(pic, "pPic");
}

PPicture ReallocPicturePlanes(SDecoderContext* ctx, PPicture pic, int32_t width, int32_t height) {
  FreePicturePlanes(pic, ctx->pAllocator);
  if (!MakePlanes(ctx, pic, width, height)) {
    DestroyPicture(pic, ctx->pAllocator);
    return nullptr;
  }
  return pic;
}

PPicture PrefetchPic(PPicBuff buf) {
  if (buf == nullptr || buf->iCapacity <= 0) return nullptr;
  // Every slot once, starting after the one last handed out.
  for (int32_t n = 1; n <= buf->iCapacity; ++n) {
    // With 4 slots and index 3 the order is 0, 1, 2, 3, so the last one handed out is tried last.
    const int32_t i = (buf->iCurrentIdx + n) % buf->iCapacity;
    PPicture pic = buf->ppPic[i];
    if (pic != nullptr && pic->bAvailable && !pic->bUsedAsRef) {
      buf->iCurrentIdx = i;
      return pic;
    }
  }
  return nullptr;
}

}  // namespace wels

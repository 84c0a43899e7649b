/*
 * Checks how pictures are laid out, filled, freed and re-allocated, using real allocations. Each
 * test makes its own CMemoryAlign, allocates through it and expects zero usage once its pictures
 * are freed, so a leaked plane or array shows as a non-zero count. A re-allocation calls
 * FreePictureBuffers first, then ReallocPicture on the same record, and its result replaces the
 * old pointer even when it is null. The last two tests drive refusals, one by a size beyond the
 * allocator's range and one by a heap that fails after a chosen number of allocations.
 */
#include "codec/encoder/picture.h"

#include <stdint.h>

#include "codec/common/memory_align.h"
#include "codec/encoder/screen_feature_storage.h"
#include "codec/test_support/failing_heap.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

// The size is in bytes whatever the array's element type, so callers multiply by the element size
// themselves. An empty range counts as a match.
bool AllBytesAre(const void* data, size_t size, uint8_t value) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    if (p[i] != value) return false;
  }
  return true;
}

TEST(PictureTest, GeometryOfTheBuffer) {
  // The expected values fit dimensions rounded up to 16, a 32-sample margin on each side and a
  // luma stride rounded up to 32. For 176x144, 176 + 64 = 240 gives stride 256, and 256 * (144 +
  // 64) = 53248 luma bytes. For 1366, the width first becomes 1376, and 1376 + 64 = 1440 is
  // already a multiple of 32.
  const struct {
    int32_t width, height;
    int32_t luma_stride, chroma_stride;
    size_t luma_size, chroma_size, luma_offset;
    int32_t mbs;
  } kCases[] = {
      {176, 144, 256, 128, 53248, 13312, 8224, 99},
      {1280, 720, 1344, 672, 1344 * 784, 672 * 392, 32 * 1344 + 32, 3600},
      {1366, 768, 1440, 720, 1440 * 832, 720 * 416, 32 * 1440 + 32, 4128},  // W 1376
      {16, 16, 96, 48, 96 * 80, 48 * 40, 32 * 96 + 32, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const SPictureGeometry g = PictureGeometryOf(c.width, c.height);
    EXPECT_EQ(c.luma_stride, g.iLumaStride);
    EXPECT_EQ(c.chroma_stride, g.iChromaStride);
    EXPECT_EQ(c.luma_size, g.uiLumaSize);
    EXPECT_EQ(c.chroma_size, g.uiChromaSize);
    EXPECT_EQ(c.luma_size + 2 * c.chroma_size, g.uiBufferSize);
    EXPECT_EQ(c.mbs, g.iMbCount);

    CMemoryAlign memory(16);
    SPicture* picture = AllocPicture(&memory, c.width, c.height, true, 0, true);
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(c.luma_offset, static_cast<size_t>(picture->pData[0] - picture->pBuffer));
    // Chroma has half the luma margin, 16 rows and 16 columns, and its first plane follows the
    // whole luma plane. For 176x144 that is 53248 + 16 * 128 + 16 = 55312.
    EXPECT_EQ(c.luma_size + 16 * c.chroma_stride + 16, static_cast<size_t>(picture->pData[1] - picture->pBuffer));
    EXPECT_EQ(c.chroma_size, static_cast<size_t>(picture->pData[2] - picture->pData[1]));
    EXPECT_EQ(c.luma_stride, picture->iLineSize[0]);
    EXPECT_EQ(c.chroma_stride, picture->iLineSize[1]);
    EXPECT_EQ(c.chroma_stride, picture->iLineSize[2]);
    EXPECT_EQ(picture->pData[0], picture->pRefPlanes[0]);
    // The three half-sample planes lie back to back in pSubPelBuf, each with the size and margins
    // of the luma plane. For 176x144 they start at 8224, 61472 and 114720.
    for (int32_t i = 1; i <= 3; ++i) {
      EXPECT_EQ((i - 1) * c.luma_size + c.luma_offset,
                static_cast<size_t>(picture->pRefPlanes[i] - picture->pSubPelBuf));
    }
    EXPECT_EQ(c.width, picture->iWidthInPixel);
    EXPECT_EQ(c.height, picture->iHeightInPixel);
    FreePicture(&memory, &picture);
    EXPECT_EQ(nullptr, picture);
    EXPECT_EQ(0u, memory.GetMemoryUsage());
  }
}

TEST(PictureTest, NewPictureIsGreyWithEmptyMacroblockInformation) {
  CMemoryAlign memory(64);
  SPicture* picture = AllocPicture(&memory, 176, 144, true, 0, false);
  ASSERT_NE(nullptr, picture);
  // 79872 is the whole buffer for 176x144: 53248 luma bytes plus two chroma planes of 13312.
  EXPECT_TRUE(AllBytesAre(picture->pBuffer, 79872, 128)) << "padding included";
  // 176x144 holds 11 x 9 = 99 macroblocks. The type, motion vector and SAD arrays are checked at
  // four bytes per macroblock, the QP array at one.
  EXPECT_TRUE(AllBytesAre(picture->uiRefMbType, 4 * 99, 0));
  EXPECT_TRUE(AllBytesAre(picture->pRefMbQp, 99, 0));
  EXPECT_TRUE(AllBytesAre(picture->sMvList, 4 * 99, 0));
  EXPECT_TRUE(AllBytesAre(picture->pMbSkipSad, 4 * 99, 0));
  EXPECT_EQ(-1, picture->iFrameNum);
  EXPECT_EQ(-1, picture->iMarkFrameNum);
  EXPECT_EQ(-1, picture->iLongTermPicNum);
  EXPECT_FALSE(picture->bIsLongRef);
  EXPECT_EQ(0, picture->uiRecieveConfirmed);
  EXPECT_EQ(nullptr, picture->pSubPelBuf) << "no sub-pel refinement, no half-sample planes";
  for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(nullptr, picture->pRefPlanes[i]);
  EXPECT_EQ(nullptr, picture->pScreenBlockFeatureStorage);
  // The alignment given to CMemoryAlign, 64 here, must reach the start of the sample buffer.
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(picture->pBuffer) % 64);
  FreePicture(&memory, &picture);

  // A pre-processing picture carries no side information.
  picture = AllocPicture(&memory, 176, 144, false, 0, false);
  ASSERT_NE(nullptr, picture);
  EXPECT_EQ(nullptr, picture->uiRefMbType);
  EXPECT_EQ(nullptr, picture->sMvList);
  FreePicture(&memory, &picture);
  EXPECT_EQ(0u, memory.GetMemoryUsage());
}

TEST(PictureTest, ScreenFeatureStorageIsSizedForItsBlocks) {
  CMemoryAlign memory(16);
  SPicture* picture = AllocPicture(&memory, 64, 48, true, kScreenFeatureMode, false);
  ASSERT_NE(nullptr, picture);
  // The storage belongs to the picture: FreePicture releases it too, which the zero usage below
  // confirms, so this pointer must not be read after that call.
  const SScreenBlockFeatureStorage* storage = picture->pScreenBlockFeatureStorage;
  ASSERT_NE(nullptr, storage);
  EXPECT_EQ(0, storage->bIs16x16);
  EXPECT_EQ(16321, storage->iActualListSize);
  EXPECT_EQ(0, storage->uiModeHigh);
  EXPECT_NE(nullptr, storage->pLocationPointer);
  FreePicture(&memory, &picture);
  EXPECT_EQ(0u, memory.GetMemoryUsage());

  // 8x8 blocks together with the refused bit: no picture.
  EXPECT_EQ(nullptr, AllocPicture(&memory, 64, 48, true, 0x404, false));
  EXPECT_EQ(0u, memory.GetMemoryUsage());
}

TEST(PictureTest, ReallocationKeepsTheReferenceState) {
  CMemoryAlign memory(16);
  SPicture* picture = AllocPicture(&memory, 176, 144, true, 0, true);
  ASSERT_NE(nullptr, picture);
  // The numbers differ from one another and from the -1 of a new picture, so a field that is reset
  // or mixed up with another during the re-allocation shows.
  picture->iFrameNum = 7;
  picture->iMarkFrameNum = 5;
  picture->iLongTermPicNum = 1;
  picture->bIsLongRef = true;
  picture->bUsedAsRef = true;
  picture->uiRecieveConfirmed = 2;
  picture->iPoc = 14;
  // Only the buffers go: the record stays allocated with its plane and array pointers null, ready
  // for ReallocPicture.
  FreePictureBuffers(&memory, picture);
  EXPECT_EQ(nullptr, picture->pBuffer);
  EXPECT_EQ(nullptr, picture->uiRefMbType);
  EXPECT_EQ(nullptr, picture->pRefPlanes[0]);
  // The new size and the dropped sub-pel request differ from the first allocation, so the checks
  // below separate what follows the arguments (planes, strides, arrays) from what stays with the
  // record (frame numbers and reference flags).
  picture = ReallocPicture(&memory, picture, 1280, 720, true, 0, false);
  ASSERT_NE(nullptr, picture);
  EXPECT_EQ(1280, picture->iWidthInPixel);
  EXPECT_EQ(1344, picture->iLineSize[0]);
  EXPECT_EQ(nullptr, picture->pSubPelBuf);
  EXPECT_TRUE(AllBytesAre(picture->pBuffer, PictureGeometryOf(1280, 720).uiBufferSize, 128));
  EXPECT_TRUE(AllBytesAre(picture->sMvList, 4 * 3600, 0));
  EXPECT_EQ(7, picture->iFrameNum);
  EXPECT_EQ(5, picture->iMarkFrameNum);
  EXPECT_EQ(1, picture->iLongTermPicNum);
  EXPECT_TRUE(picture->bIsLongRef);
  EXPECT_TRUE(picture->bUsedAsRef);
  EXPECT_EQ(2, picture->uiRecieveConfirmed);
  EXPECT_EQ(14, picture->iPoc);
  FreePicture(&memory, &picture);
  EXPECT_EQ(0u, memory.GetMemoryUsage());
  // The first FreePicture set the pointer to null, so this repeats the call on an already freed
  // picture. A null address and a null record are accepted as well.
  FreePicture(&memory, &picture);  // null: ignored
  FreePicture(&memory, nullptr);
  FreePictureBuffers(&memory, nullptr);
}

// A picture whose buffer passes what the allocator counts (4 GiB) is refused,
// not allocated at a wrapped, smaller size; a re-allocation refused so frees
// the record (in every build: no failing heap needed).
TEST(PictureTest, BufferBeyondTheAllocatorsRangeIsRefused) {
  CMemoryAlign memory(16);
  // The margins make this 65600 * 65600 * 3 / 2 = 6455040000 bytes. The geometry must report that
  // size unwrapped, or the refusal expected below could not be based on it.
  EXPECT_GT(PictureGeometryOf(65536, 65536).uiBufferSize, size_t{UINT32_MAX});
  EXPECT_EQ(nullptr, AllocPicture(&memory, 65536, 65536, true, 0, true));
  EXPECT_EQ(0u, memory.GetMemoryUsage());
  SPicture* picture = AllocPicture(&memory, 176, 144, true, 0, true);
  ASSERT_NE(nullptr, picture);
  FreePictureBuffers(&memory, picture);
  // The result must overwrite the old pointer, because the record it named has been freed when
  // null comes back.
  picture = ReallocPicture(&memory, picture, 65536, 65536, true, 0, true);
  EXPECT_EQ(nullptr, picture);
  EXPECT_EQ(0u, memory.GetMemoryUsage()) << "the record went with the buffers";
}

// Every allocation in turn fails: nothing is kept, and a failed
// re-allocation frees the record, so its caller must take the null result.
TEST(PictureTest, ExhaustedHeapAtEveryStepKeepsNothing) {
  if (!wels_test::ScopedFailingHeap::Available()) GTEST_SKIP() << "sanitizer malloc";
  // Each round lets one more allocation succeed than the last, so the failure point moves through
  // AllocPicture step by step. The loop ends with the first round in which nothing was refused,
  // the one complete allocation.
  for (int32_t successes = 0;; ++successes) {
    CMemoryAlign memory(16);
    SPicture* picture = nullptr;
    int32_t refused = 0;
    {
      // The failing heap is confined to this block so that the expectations and their messages,
      // which may allocate, run on the normal heap. The refusal count has to be read before the
      // object goes.
      wels_test::ScopedFailingHeap heap(successes);
      picture = AllocPicture(&memory, 64, 48, true, kScreenFeatureMode, true);
      refused = heap.refused();
    }
    if (refused == 0) {
      ASSERT_NE(nullptr, picture);
      // One record, one buffer, one set of half-sample planes, four arrays, the storage and at
      // least one array of its own make nine. A lower count would mean that some step was not
      // exercised.
      EXPECT_GE(successes, 9) << "record, buffer, half-sample planes, four arrays, storage and its arrays";
      FreePicture(&memory, &picture);
      EXPECT_EQ(0u, memory.GetMemoryUsage());
      break;
    }
    EXPECT_EQ(nullptr, picture) << "malloc " << successes + 1 << " failed";
    EXPECT_EQ(0u, memory.GetMemoryUsage()) << "malloc " << successes + 1 << " failed";
  }
  // The record already exists here, so a full re-allocation needs at least eight of those nine
  // allocations. With 0 to 7 successes, each round must therefore fail somewhere.
  for (int32_t successes = 0; successes < 8; ++successes) {
    CMemoryAlign memory(16);
    SPicture* picture = AllocPicture(&memory, 64, 48, true, kScreenFeatureMode, true);
    ASSERT_NE(nullptr, picture);
    FreePictureBuffers(&memory, picture);
    {
      wels_test::ScopedFailingHeap heap(successes);
      picture = ReallocPicture(&memory, picture, 128, 96, true, kScreenFeatureMode, true);
    }
    EXPECT_EQ(nullptr, picture) << "malloc " << successes + 1 << " failed";
    EXPECT_EQ(0u, memory.GetMemoryUsage()) << "the record went with the buffers";
  }
}

}  // namespace
}  // namespace wels

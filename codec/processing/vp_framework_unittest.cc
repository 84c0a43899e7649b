/*
 * Tests the framework through its public calls and through the entry points that create and
 * destroy it as an object or a function table. A method word is decoded to an id and the pictures
 * are checked before a method runs, so the first tests pin those two steps with tables of cases.
 * The later ones cover null records, the caller's own records, the header VpMalloc writes before a
 * buffer, and two threads sharing one framework. Each test builds what it uses, so no framework
 * state passes from one to the next.
 */
#include "codec/processing/vp_framework.h"

#include <string.h>

#include <thread>

#include "codec/processing/video_processing.h"
#include "codec/processing/vp_memory.h"
#include "codec/processing/vp_params.h"
#include "codec/processing/vp_test_pictures.h"
#include "gtest/gtest.h"

namespace WelsVP {
namespace {

using vp_test::TestPicture;

TEST(VpFrameworkTest, MethodWordsDecodeByTheirLowByte) {
  // Only the low byte counts: 0x10D keeps 0x0D = 13 and 0x7f05 keeps 5, while 200 is above 16 and
  // so becomes 17.
  const struct {
    int32_t word, id;
  } cases[] = {{0, 1}, {1, 1}, {5, 5}, {16, 16}, {17, 17}, {0x111, 17}, {0x10D, 13}, {200, 17}, {0x7f05, 5}};
  for (const auto& c : cases)
    EXPECT_EQ(CVpFrameWork::DecodeMethod(c.word), c.id) << c.word;
  int32_t result = kVpFailed;
  CVpFrameWork vp(1, &result);
  EXPECT_EQ(result, kVpSuccess);
  int32_t record = 0;
  EXPECT_EQ(vp.Process(0, nullptr, nullptr), kVpNotSupported);  // id 0 acts as 1: no method
  EXPECT_EQ(vp.Set(0, &record), kVpSuccess);
  EXPECT_EQ(vp.Get(0, &record), kVpSuccess);
  TestPicture a(64, 64), b(64, 64);
  VpPicture pa = a.Vp(), pb = b.Vp();
  EXPECT_EQ(vp.Process(kVpMethodNone, &pa, &pb), kVpNotSupported);
  // 0x10D is the NrSharp filter, 0x111 and 200 the Bide filter.
  const struct {
    int32_t word, id;
  } filters[] = {{0x10D, kVpMethodPxfNrsharp}, {0x111, kVpMethodPxfBide}, {200, kVpMethodPxfBide}};
  for (const auto& f : filters) {
    // The same seed gives both pictures the same samples, so equal results show that the word and
    // the id reached the same filter.
    TestPicture by_word(64, 64), by_id(64, 64);
    by_word.Randomise(9);
    by_id.Randomise(9);
    const std::vector<uint8_t> before = by_id.Samples(0);
    VpPicture w = by_word.Vp(), i = by_id.Vp();
    EXPECT_EQ(vp.Process(f.word, &w, nullptr), kVpSuccess) << f.word;
    EXPECT_EQ(vp.Process(f.id, &i, nullptr), kVpSuccess) << f.word;
    EXPECT_EQ(by_word.Samples(0), by_id.Samples(0)) << f.word;
    // Without this, a filter that changed nothing would pass the comparison above.
    EXPECT_NE(before, by_id.Samples(0)) << f.word;
  }
}

TEST(VpFrameworkTest, PictureRules) {
  // One byte is enough even for a 4096x2304 record: the rules look at the record's fields, and no
  // case here gets as far as reading samples.
  static uint8_t plane[1];
  auto picture = [](int32_t w, int32_t h, int32_t stride, int32_t format) {
    VpPicture p = {};
    p.pPixel[0] = plane;
    p.iStride[0] = stride;
    p.sRect = VpRect{0, 0, w, h};
    p.eFormat = format;
    return p;
  };
  const VpPicture empty = {};
  VpPicture off_top = picture(64, 64, 64, 23);
  off_top.sRect.iRectTop = 64;
  VpPicture off_left = picture(64, 64, 64, 23);
  off_left.sRect.iRectLeft = 64;
  // Several cases sit on either side of a limit: at width 4096, 2304 rows pass and 2305 do not,
  // and width 65 fails on a stride of 64. An empty record is skipped, so the other one decides
  // alone. Id 1 accepts format 2, which id 5 refuses.
  const struct {
    const char* name;
    int32_t method;
    VpPicture src, second;
    bool valid;
  } cases[] = {
      {"two empty records", 5, empty, empty, true},
      {"4096x2304", 5, picture(4096, 2304, 4096, 23), empty, true},
      {"4096x2305", 5, picture(4096, 2305, 4096, 23), empty, false},
      {"width above the stride", 5, picture(65, 16, 64, 23), empty, false},
      {"zero height", 5, picture(64, 0, 64, 23), empty, false},
      {"top at the height", 5, off_top, empty, false},
      {"left at the width", 5, off_left, empty, false},
      {"format 24 beside 23", 5, picture(64, 64, 64, 24), picture(64, 64, 64, 23), false},
      {"format 24 alone", 5, picture(64, 64, 64, 24), empty, true},
      {"format 2", 5, picture(64, 64, 64, 2), empty, false},
      {"format 2 for id 1", 1, picture(64, 64, 64, 2), empty, true},
      {"second above the size", 5, picture(64, 64, 64, 23), picture(4096, 2305, 4096, 23), false},
      {"second alone is checked", 5, empty, picture(65, 16, 64, 23), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CVpFrameWork::CheckValid(c.method, c.src, c.second), c.valid) << c.name;
  int32_t result;
  CVpFrameWork vp(1, &result);
  VpPicture too_wide = picture(65, 16, 64, 23);
  EXPECT_EQ(vp.Process(kVpMethodDownsampling, &too_wide, nullptr), kVpInvalidParam);
}

TEST(VpFrameworkTest, VersionWordsPickTheForm) {
  void* handle = nullptr;
  EXPECT_EQ(CreateVideoProcessInterface(&handle, 0), kVpInvalidParam);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(CreateVideoProcessInterface(nullptr, kVpVersionObject), kVpInvalidParam);

  ASSERT_EQ(CreateVideoProcessInterface(&handle, 0x8101), kVpSuccess);
  IWelsVP* object = static_cast<IWelsVP*>(handle);
  ASSERT_NE(dynamic_cast<CVpFrameWork*>(object), nullptr);
  EXPECT_EQ(object->Process(kVpMethodNone, nullptr, nullptr), kVpNotSupported);
  // The word need not repeat the one used to create; 0x8000 alone names the object form that
  // 0x8101 asked for.
  EXPECT_EQ(DestroyVideoProcessInterface(handle, 0x8000), kVpSuccess);

  ASSERT_EQ(CreateVideoProcessInterface(&handle, 0x0001), kVpSuccess);
  VpFunctionTable* table = static_cast<VpFunctionTable*>(handle);
  ASSERT_NE(dynamic_cast<CVpFrameWork*>(static_cast<IWelsVP*>(table->pCtx)), nullptr);
  int32_t record = 0;
  EXPECT_EQ(table->Process(table->pCtx, kVpMethodNone, nullptr, nullptr), kVpNotSupported);
  EXPECT_EQ(table->Set(table->pCtx, kVpMethodScrollDetection, nullptr), kVpInvalidParam);
  // Every entry refuses a null object.
  EXPECT_EQ(table->Init(nullptr, 5, nullptr), kVpInvalidParam);
  EXPECT_EQ(table->Uninit(nullptr, 5), kVpInvalidParam);
  EXPECT_EQ(table->Flush(nullptr, 5), kVpInvalidParam);
  EXPECT_EQ(table->Process(nullptr, 5, nullptr, nullptr), kVpInvalidParam);
  EXPECT_EQ(table->Get(nullptr, 5, &record), kVpInvalidParam);
  EXPECT_EQ(table->Set(nullptr, 5, &record), kVpInvalidParam);
  EXPECT_EQ(table->SpecialFeature(nullptr, 5, nullptr, nullptr), kVpInvalidParam);
  // The handle is the table here, not the object, so the word must name the table form again.
  EXPECT_EQ(DestroyVideoProcessInterface(handle, 0x0001), kVpSuccess);

  EXPECT_EQ(DestroyVideoProcessInterface(nullptr, 0x8000), kVpSuccess);
  EXPECT_EQ(DestroyVideoProcessInterface(nullptr, 0x0001), kVpSuccess);
  // Null is accepted only with a word that names a form; 0 names none.
  EXPECT_EQ(DestroyVideoProcessInterface(nullptr, 0), kVpInvalidParam);
}

TEST(VpFrameworkTest, NullRecordsAndTheRotationsMissingAngle) {
  int32_t result;
  CVpFrameWork vp(1, &result);
  for (int32_t id = 2; id <= kVpMethodCount; ++id) {
    EXPECT_EQ(vp.Set(id, nullptr), kVpInvalidParam) << id;
    EXPECT_EQ(vp.Get(id, nullptr), kVpInvalidParam) << id;
    EXPECT_EQ(vp.Init(id, nullptr), kVpSuccess) << id;
    EXPECT_EQ(vp.Flush(id), kVpSuccess) << id;
    EXPECT_EQ(vp.SpecialFeature(id, nullptr, nullptr), kVpSuccess) << id;
  }
  // The framework hands the rotation 0 as its angle.
  TestPicture src(64, 64), dst(64, 64);
  VpPicture from = src.Vp(), to = dst.Vp();
  EXPECT_EQ(vp.Process(kVpMethodImageRotating, &from, &to), kVpNotSupported);
}

TEST(VpFrameworkTest, TheCallersRecordsStayAsTheyWere) {
  int32_t result;
  CVpFrameWork vp(1, &result);
  // A flat source of 90 stays 90 under any averaging, while the target starts at 0, so a 90 there
  // must come from the scaling.
  TestPicture src(1280, 720, 90), dst(300, 170);
  VpPicture from = src.Vp(), to = dst.Vp();
  const VpPicture from_before = from, to_before = to;
  ASSERT_EQ(vp.Process(kVpMethodDownsampling, &from, &to), kVpSuccess);
  EXPECT_EQ(memcmp(&from, &from_before, sizeof(from)), 0);
  EXPECT_EQ(memcmp(&to, &to_before, sizeof(to)), 0);
  EXPECT_EQ(dst.At(0, 299, 169), 90);
}

TEST(VpFrameworkTest, VpMallocKeepsBlockAndLengthBeforeAZeroedAlignedArea) {
  for (uint32_t size : {1u, 12u, 100u, 4096u}) {
    uint8_t* p = static_cast<uint8_t*>(VpMalloc(size));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    uint8_t* block;
    int32_t length;
    // With 8-byte pointers the header is 12 bytes, the block address at p - 12 and the length at p
    // - 4. As p is a multiple of 16, p - 12 is not 8-byte aligned, hence memcpy.
    memcpy(&block, p - 12, sizeof(block));
    memcpy(&length, p - 4, sizeof(length));
    EXPECT_EQ(length, static_cast<int32_t>(size));
    EXPECT_GE(p - block, 12);
    // Rounding up to 16 adds at most 15 bytes to the 12 of the header: a block at 16n + 4 gives
    // 12, one at 16n + 5 gives 27.
    EXPECT_LT(p - block, 12 + 16);
    for (uint32_t i = 0; i < size; ++i)
      ASSERT_EQ(p[i], 0) << i;
    VpFree(p);
  }
  VpFree(nullptr);
}

// One framework driven from two threads: the mutex serialises the methods
// (the sanitizer builds check the state is never shared unguarded).
TEST(VpFrameworkTest, TwoThreadsShareOneFramework) {
  int32_t result;
  CVpFrameWork vp(1, &result);
  auto run = [&vp](uint32_t seed, int* wrong) {
    TestPicture cur(320, 240), ref(320, 240), small(160, 120);
    cur.Randomise(seed);
    ref.Randomise(seed);
    for (int i = 0; i < 20; ++i) {
      VpPicture a = cur.Vp(), b = ref.Vp(), c = small.Vp();
      SceneChangeReport report = {};
      // The lock covers one call at a time, so the other thread may get in between Set, Process
      // and Get.
      vp.Set(kVpMethodSceneChangeVideo, &report);
      vp.Process(kVpMethodSceneChangeVideo, &a, &b);
      vp.Get(kVpMethodSceneChangeVideo, &report);
      // Either thread's pictures are identical pairs: similar whoever ran last.
      *wrong += report.eSceneChangeIdc != kSceneChangeSimilar;
      *wrong += vp.Process(kVpMethodDownsampling, &a, &c) != kVpSuccess;
    }
  };
  // Each thread counts in its own slot, and the sum is read after both joins, so the counters need
  // no lock.
  int wrong[2] = {};
  std::thread first(run, 1, &wrong[0]), second(run, 2, &wrong[1]);
  first.join();
  second.join();
  EXPECT_EQ(wrong[0] + wrong[1], 0);
}

}  // namespace
}  // namespace WelsVP

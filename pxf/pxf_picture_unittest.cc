/*
 * Compares the chroma conversions with pictures made by ffmpeg, then drives the filters' flat
 * entries with null handles, bad sizes and mixed formats. A global test environment renders the
 * reference pictures once before the tests, and the test that needs them skips when ffmpeg is
 * missing. The other tests build tiny pictures by hand, and mostly prefill the destination with a
 * marker value so that an unwanted write shows as a changed byte.
 */
#include "pxf/pxf_picture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pxf/ans.h"
#include "pxf/bide.h"
#include "pxf/cas.h"
#include "pxf/eq.h"
#include "pxf/nrsharp.h"
#include "pxf/pxf_api.h"
#include "test/support/scoped_temp_dir.h"

namespace pxf {
namespace {

using Bytes = std::vector<uint8_t>;

// testsrc2 at 64 x 48 in ffmpeg's yuv420p, nv12 and nv21, made before any
// test runs: the CPU-model runs execute under an emulator, where a fork from
// a process whose filter threads already run fails now and then.
class FfmpegPictures : public ::testing::Environment {
 public:
  // Null until SetUp has run to its end, so a missing ffmpeg reads as "no pictures" instead of
  // three empty ones.
  static const Bytes* pictures() { return made_ ? pictures_ : nullptr; }

  void SetUp() override {
    // Leaves made_ false, which turns the comparison test into a skip, not a failure.
    if (system("command -v ffmpeg >/dev/null 2>&1") != 0) return;
    kiv_test::ScopedTempDir dir("pxf_copier");
    // The order matches the values of kPxfFormatI420, kPxfFormatNv12 and kPxfFormatNv21 (0, 1, 2),
    // so an index into pictures_ also serves as the format argument.
    const char* formats[3] = {"yuv420p", "nv12", "nv21"};
    for (int i = 0; i < 3; ++i) {
      const std::string out = dir.File(std::string(formats[i]) + ".yuv");
      std::string log;
      // A failed command is reported but does not stop the loop, and made_ still becomes true; the
      // size assertion in the comparison test then stops on the short picture.
      EXPECT_EQ(0, kiv_test::RunCommand({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                         "testsrc2=size=64x48", "-frames:v", "1", "-pix_fmt", formats[i],
                                         "-f", "rawvideo", out},
                                        &log))
          << log;
      const std::string bytes = kiv_test::ScopedTempDir::ReadFile(out);
      pictures_[i] = Bytes(bytes.begin(), bytes.end());
    }
    made_ = true;
  }

 private:
  static Bytes pictures_[3];
  static bool made_;
};
Bytes FfmpegPictures::pictures_[3];
bool FfmpegPictures::made_ = false;
::testing::Environment* const kFfmpegPictures = ::testing::AddGlobalTestEnvironment(new FfmpegPictures);

TEST(PxfPlaneCopierTest, SixConversionsMatchFfmpegsPlanes) {
  const Bytes* pictures = FfmpegPictures::pictures();
  if (pictures == nullptr) GTEST_SKIP() << "ffmpeg missing";
  // 3072 luma bytes, so each whole picture has 4608 bytes and its chroma the last 1536.
  const int luma = 64 * 48;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(static_cast<size_t>(luma * 3 / 2), pictures[i].size());
  for (int from = 0; from < 3; ++from) {
    for (int to = 0; to < 3; ++to) {
      // A fresh fill for every pair keeps one conversion's result from passing for the next. The
      // nine pairs are the six conversions plus three plain copies, where from equals to.
      Bytes chroma(luma / 2, 0xee);
      pxf_copy_chroma(pictures[from].data() + luma, 64, 48, from, chroma.data(), to);
      EXPECT_TRUE(std::equal(chroma.begin(), chroma.end(), pictures[to].begin() + luma)) << from << " -> " << to;
    }
  }
}

TEST(PxfPlaneCopierTest, SwapsInPlaceAndLeavesUnknownPairsAlone) {
  Bytes nv12 = {1, 2, 3, 4};  // a 4 x 2 picture's two chroma pairs
  pxf_copy_chroma(nv12.data(), 4, 2, kPxfFormatNv12, nv12.data(), kPxfFormatNv21);
  EXPECT_EQ((Bytes{2, 1, 4, 3}), nv12);
  // 3 and -1 would hit real cases if only the switch key were looked at: NV12 to 3 gives 1 * 3 + 3
  // = 6, the key of NV21 to I420, and NV12 to -1 gives 2, the key of I420 to NV21.
  for (int unknown : {3, -1, 7}) {
    Bytes dst(4, 9);
    pxf_copy_chroma(nv12.data(), 4, 2, unknown, dst.data(), kPxfFormatI420);
    pxf_copy_chroma(nv12.data(), 4, 2, kPxfFormatNv12, dst.data(), unknown);
    EXPECT_EQ(Bytes(4, 9), dst) << unknown;
  }
}

// The flat interface's entries over every filter of this library.
TEST(PxfFlatInterfaceTest, NullHandleAnswersTwoAndTouchesNothing) {
  // 96 bytes is one whole 8 x 8 picture: 64 of luma and 32 of chroma.
  Bytes src(96, 7);
  Bytes dst(96, 9);
  EXPECT_EQ(kPxfNullHandle, pxf_cas_config(nullptr, 1, 1, 0.5f));
  EXPECT_EQ(kPxfNullHandle, pxf_cas_process(nullptr, src.data(), 0, dst.data(), 0, 8, 8));
  EXPECT_EQ(kPxfNullHandle, pxf_cas_process_luma(nullptr, src.data(), 8, dst.data(), 8, 8, 8));
  EXPECT_EQ(kPxfNullHandle, pxf_bide_config(nullptr, 1, 1));
  EXPECT_EQ(kPxfNullHandle, pxf_bide_process(nullptr, src.data(), 0, dst.data(), 0, 8, 8));
  EXPECT_EQ(kPxfNullHandle, pxf_bide_process_luma(nullptr, src.data(), 8, dst.data(), 8, 8, 8));
  EXPECT_EQ(kPxfNullHandle, pxf_bide_process_chroma(nullptr, src.data(), 8, dst.data(), 8, 8, 8));
  EXPECT_EQ(kPxfNullHandle, pxf_nrsharp_config(nullptr, 1, 0.8f, 1.0f));
  EXPECT_EQ(kPxfNullHandle, pxf_nrsharp_process(nullptr, src.data(), 0, dst.data(), 0, 8, 8));
  EXPECT_EQ(kPxfNullHandle, pxf_nrsharp_process_luma(nullptr, src.data(), 8, dst.data(), 8, 8, 8));
  EXPECT_EQ(kPxfNullHandle, pxf_ans_config(nullptr, 2, 1, 7, 0.8f));
  EXPECT_EQ(kPxfNullHandle, pxf_ans_process(nullptr, src.data(), 0, dst.data(), 0, 8, 8));
  EXPECT_EQ(kPxfNullHandle, pxf_ans_process_luma(nullptr, src.data(), 8, dst.data(), 8, 8, 8));
  EXPECT_EQ(kPxfNullHandle, pxf_eq_config(nullptr, 1, 1.0, 0.0));
  EXPECT_EQ(kPxfNullHandle, pxf_eq_process(nullptr, src.data(), 0, dst.data(), 0, 8, 8));
  EXPECT_EQ(kPxfNullHandle, pxf_eq_process_luma(nullptr, src.data(), 8, dst.data(), 8, 8, 8));
  // Freeing a null handle has to be harmless; a crash here fails the test.
  pxf_cas_free(nullptr);
  pxf_bide_free(nullptr);
  pxf_nrsharp_free(nullptr);
  pxf_ans_free(nullptr);
  pxf_eq_free(nullptr);
  EXPECT_EQ(Bytes(96, 9), dst);
}

// The whole-picture entry of each filter that moves chroma unfiltered.
struct PictureEntry {
  const char* name;
  // Arguments in order: source, source format, destination, destination format, width, height.
  std::function<int(const uint8_t*, int, uint8_t*, int, int, int)> process;
};

TEST(PxfFlatInterfaceTest, WholePictureChromaFollowsTheFormats) {
  Cas* cas = pxf_cas_create(1, 1, 0.85f);
  Ans* ans = pxf_ans_create(2, 1, 7, 0.8f);
  Eq* eq = pxf_eq_create(1, 1.0, 0.0);
  NrSharp* nrsharp = pxf_nrsharp_create(1, 0.8f, 1.0f);
  // The lambdas capture the handles by reference, so the frees have to stay behind the loop.
  const PictureEntry entries[] = {
      {"cas", [&](const uint8_t* s, int sf, uint8_t* d, int df, int w, int h) {
         return pxf_cas_process(cas, s, sf, d, df, w, h);
       }},
      {"ans", [&](const uint8_t* s, int sf, uint8_t* d, int df, int w, int h) {
         return pxf_ans_process(ans, s, sf, d, df, w, h);
       }},
      {"eq", [&](const uint8_t* s, int sf, uint8_t* d, int df, int w, int h) {
         return pxf_eq_process(eq, s, sf, d, df, w, h);
       }},
      {"nrsharp", [&](const uint8_t* s, int sf, uint8_t* d, int df, int w, int h) {
         return pxf_nrsharp_process(nrsharp, s, sf, d, df, w, h);
       }},
  };
  for (const PictureEntry& entry : entries) {
    // NV12 into NV21 at 4 x 2: both pairs swapped.
    Bytes src = {10, 20, 30, 40, 50, 60, 70, 80, 1, 2, 3, 4};
    // Luma takes bytes 0 to 7 and chroma 8 to 11. Only the chroma is compared, since the filter
    // may change the luma.
    Bytes dst(12, 0);
    EXPECT_EQ(kPxfOk, entry.process(src.data(), kPxfFormatNv12, dst.data(), kPxfFormatNv21, 4, 2)) << entry.name;
    EXPECT_EQ((Bytes{2, 1, 4, 3}), Bytes(dst.begin() + 8, dst.end())) << entry.name;
    // I420 into I420 copies exactly (w * h) / 2 chroma bytes.
    Bytes big_src(6 * 4 + 12 + 4, 77);
    // 24 luma bytes, 12 chroma bytes and 4 guard bytes at the end that must keep their 5.
    Bytes big_dst(big_src.size(), 5);
    EXPECT_EQ(kPxfOk, entry.process(big_src.data(), kPxfFormatI420, big_dst.data(), kPxfFormatI420, 6, 4))
        << entry.name;
    EXPECT_EQ(Bytes(12, 77), Bytes(big_dst.begin() + 24, big_dst.begin() + 36)) << entry.name;
    EXPECT_EQ(Bytes(4, 5), Bytes(big_dst.begin() + 36, big_dst.end())) << entry.name;
    // Format 3 leaves the destination chroma.
    Bytes kept(12, 5);
    // An unknown source format is no error: the call still answers kPxfOk, and only the chroma
    // bytes are checked for staying at 5.
    EXPECT_EQ(kPxfOk, entry.process(src.data(), 3, kept.data(), kPxfFormatI420, 4, 2)) << entry.name;
    EXPECT_EQ(Bytes(4, 5), Bytes(kept.begin() + 8, kept.end())) << entry.name;
  }
  pxf_nrsharp_free(nrsharp);
  pxf_eq_free(eq);
  pxf_ans_free(ans);
  pxf_cas_free(cas);
}

TEST(PxfFlatInterfaceTest, BadPicturesAndSizesWriteNothing) {
  Cas* cas = pxf_cas_create(1, 1, 0.85f);
  Bide* bide = pxf_bide_create(7, 1);
  Bytes src(64 * 3 / 2, 100);
  Bytes dst(src.size(), 9);
  EXPECT_EQ(kPxfInvalidPlanes, pxf_cas_process(cas, nullptr, 0, dst.data(), 0, 8, 8));
  EXPECT_EQ(kPxfInvalidPlanes, pxf_cas_process(cas, src.data(), 0, nullptr, 0, 8, 8));
  EXPECT_EQ(kPxfInvalidPlanes, pxf_bide_process(bide, nullptr, 0, dst.data(), 0, 8, 8));
  EXPECT_EQ(kPxfInvalidPlanes, pxf_bide_process(bide, src.data(), 0, nullptr, 0, 8, 8));
  struct Size {
    // The expected column is the plain result code: 1 is kPxfInvalidPlanes, 0 is kPxfOk.
    int stride, width, height, expected;
  };
  // A negative size passes a stride check on its own and would make every
  // copy huge; zero sizes are valid and empty.
  const Size sizes[] = {{8, -8, 8, 1}, {-8, -8, 8, 1}, {8, 8, -1, 1}, {4, 8, 8, 1}, {8, 0, 8, 0}, {8, 8, 0, 0}};
  // The row {8, -8, 8} is the one a bare stride test lets through, as 8 is not below -8; {4, 8, 8}
  // is the plain case of a stride too short.
  for (const Size& s : sizes) {
    EXPECT_EQ(s.expected, pxf_cas_process_luma(cas, src.data(), s.stride, dst.data(), s.stride, s.width, s.height));
    EXPECT_EQ(s.expected, pxf_bide_process_luma(bide, src.data(), s.stride, dst.data(), s.stride, s.width, s.height));
    EXPECT_EQ(s.expected, pxf_bide_process_chroma(bide, src.data(), s.stride, dst.data(), s.stride, s.width, s.height));
    // The whole-picture entries take no stride and use the width for it, so only the three rows
    // where both agree apply. The differing formats 0 and 1 ask for a chroma conversion, which
    // must not write either.
    if (s.width == s.stride) {
      EXPECT_EQ(s.expected, pxf_cas_process(cas, src.data(), 0, dst.data(), 1, s.width, s.height));
      EXPECT_EQ(s.expected, pxf_bide_process(bide, src.data(), 0, dst.data(), 1, s.width, s.height));
    }
  }
  // One check covers all the calls above, as dst is never refilled; a single stray byte from any
  // of them shows here.
  EXPECT_EQ(Bytes(src.size(), 9), dst);
  // A null picture writes nothing, chroma included: Eq answers 0, the
  // filters with work buffers 1.
  Ans* ans = pxf_ans_create(2, 1, 7, 0.8f);
  Eq* eq = pxf_eq_create(1, 1.0, 0.0);
  NrSharp* nrsharp = pxf_nrsharp_create(1, 0.8f, 1.0f);
  EXPECT_EQ(kPxfInvalidPlanes, pxf_ans_process(ans, nullptr, 0, dst.data(), 1, 8, 8));
  EXPECT_EQ(kPxfInvalidPlanes, pxf_nrsharp_process(nrsharp, src.data(), 0, nullptr, 1, 8, 8));
  EXPECT_EQ(kPxfOk, pxf_eq_process(eq, nullptr, 0, dst.data(), 1, 8, 8));
  for (const Size& s : sizes) {
    EXPECT_EQ(s.expected, pxf_ans_process_luma(ans, src.data(), s.stride, dst.data(), s.stride, s.width, s.height));
    EXPECT_EQ(s.expected, pxf_eq_process_luma(eq, src.data(), s.stride, dst.data(), s.stride, s.width, s.height));
    EXPECT_EQ(s.expected,
              pxf_nrsharp_process_luma(nrsharp, src.data(), s.stride, dst.data(), s.stride, s.width, s.height));
  }
  // dst still holds the 9s from the first half, so this covers the three filters added since.
  EXPECT_EQ(Bytes(src.size(), 9), dst);
  pxf_nrsharp_free(nrsharp);
  pxf_eq_free(eq);
  pxf_ans_free(ans);
  pxf_bide_free(bide);
  pxf_cas_free(cas);
}

}  // namespace
}  // namespace pxf

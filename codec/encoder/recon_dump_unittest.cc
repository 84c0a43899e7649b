/*
 * Checks the dump by comparing the bytes of the written file with the same area cut out of a
 * synthetic picture. TestPicture builds the padded planes and also yields the expected bytes,
 * while Cropped supplies the parameter sets. The cases cover appending and restarting a file,
 * cropping at each edge, the choice between the two parameter sets, and the calls that must leave
 * no file behind. Each test writes into its own temporary directory, and the first also has
 * ffprobe and ffmpeg read the result where they are installed.
 */
#include "codec/encoder/recon_dump.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "codec/encoder/param_sets.h"
#include "codec/encoder/picture.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"

namespace wels {
namespace {

// A picture whose planes carry a padded stride and a distinct value per
// plane, row and column, so a wrong offset or stride shows in the bytes.
class TestPicture {
 public:
  TestPicture(int32_t width, int32_t height, int32_t seed) {
    const int32_t pad = 32;
    for (int plane = 0; plane < 3; ++plane) {
      const int32_t w = plane ? width / 2 : width, h = plane ? height / 2 : height;
      stride_[plane] = w + 2 * pad;
      planes_[plane].assign(static_cast<size_t>(stride_[plane]) * (h + 2 * pad), 0xee);
      // The sum is cut to 8 bits. With seed 1, plane 1, x 2 and y 4 it is 1 + 50 + 12 + 2 = 65.
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          At(plane, x, y) = static_cast<uint8_t>(seed + plane * 50 + y * 3 + x);
      // pData points past the padding into planes_, so these vectors must not be resized
      // afterwards, and a copy of the object would still point at the first one's planes.
      picture_.pData[plane] = &At(plane, 0, 0);
      picture_.iLineSize[plane] = stride_[plane];
    }
    picture_.iWidthInPixel = width;
    picture_.iHeightInPixel = height;
  }
  // Coordinates count from the visible corner; -32 reaches the first padding sample. The pad here
  // must equal the constructor's.
  uint8_t& At(int plane, int32_t x, int32_t y) {
    const int32_t pad = 32;
    return planes_[plane][static_cast<size_t>(y + pad) * stride_[plane] + pad + x];
  }
  const SPicture* get() const { return &picture_; }
  // The bytes of the visible area, planar.
  std::string Visible(int32_t left, int32_t top, int32_t width, int32_t height) {
    std::string out;
    for (int plane = 0; plane < 3; ++plane) {
      const int32_t s = plane ? 2 : 1;
      // Chroma bounds are halved with integer division, so callers pass even offsets and sizes to
      // keep the three planes on the same area.
      for (int32_t y = top / s; y < (top + height) / s; ++y)
        for (int32_t x = left / s; x < (left + width) / s; ++x) out += static_cast<char>(At(plane, x, y));
    }
    return out;
  }

 private:
  std::vector<uint8_t> planes_[3];
  int32_t stride_[3];
  SPicture picture_{};
};

// The offsets are in units of two luma samples, as 4:2:0 cropping counts them: a bottom value of 4
// removes 8 lines.
SeqParamSet Cropped(int16_t left, int16_t right, int16_t top, int16_t bottom) {
  SeqParamSet sps{};
  sps.bFrameCropping = true;
  sps.iCropLeft = left;
  sps.iCropRight = right;
  sps.iCropTop = top;
  sps.iCropBottom = bottom;
  return sps;
}

TEST(ReconDumpTest, CroppedPicturesAppendedAndReadByFfmpeg) {
  kiv_test::ScopedTempDir dir;
  const std::string path = dir.File("layer0.yuv");
  const SeqParamSet sps = Cropped(0, 0, 0, 4);
  // Seeds 1 and 9 make the two pictures differ at every sample, so a swapped or repeated picture
  // cannot pass.
  TestPicture first(1920, 1088, 1), second(1920, 1088, 9);
  DumpReconstructedPicture(first.get(), path.c_str(), 0, false, &sps, nullptr, false);
  const std::string one = dir.Read("layer0.yuv");
  // 1088 lines less 8 leave 1080, so one picture takes 2073600 luma and 1036800 chroma bytes.
  ASSERT_EQ(1920u * 1080 + 2u * 960 * 540, one.size());
  EXPECT_TRUE(one == first.Visible(0, 0, 1920, 1080));
  DumpReconstructedPicture(second.get(), path.c_str(), 0, true, &sps, nullptr, false);
  EXPECT_TRUE(dir.Read("layer0.yuv") == one + second.Visible(0, 0, 1920, 1080));
  // A new run without append starts the file again.
  DumpReconstructedPicture(second.get(), path.c_str(), 0, false, &sps, nullptr, false);
  EXPECT_TRUE(dir.Read("layer0.yuv") == second.Visible(0, 0, 1920, 1080));
  // The file now holds the second picture followed by the first, the order the frame check below
  // relies on.
  DumpReconstructedPicture(first.get(), path.c_str(), 0, true, &sps, nullptr, false);

  // The skip leaves the test here; the byte comparisons above have already run without the tools.
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg not installed";
  const std::string probe =
      kiv_test::RunTool({"ffprobe", "-v", "error", "-f", "rawvideo", "-pixel_format", "yuv420p", "-video_size",
                         "1920x1080", "-count_frames", "-select_streams", "v:0", "-show_entries",
                         "stream=nb_read_frames", "-of", "csv=p=0", path});
  EXPECT_EQ("2", probe.substr(0, probe.find_first_of("\r\n"))) << probe;
  // ffmpeg's second frame is the first picture's visible area.
  const std::string frame = dir.File("frame2.yuv");
  // The filter counts frames from 0, so n equal to 1 is the second one. The backslash keeps the
  // comma inside the expression instead of ending the filter.
  kiv_test::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-video_size",
                     "1920x1080", "-i", path, "-vf", "select=eq(n\\,1)", "-f", "rawvideo", "-pix_fmt", "yuv420p",
                     frame});
  EXPECT_TRUE(dir.Read("frame2.yuv") == first.Visible(0, 0, 1920, 1080));
}

TEST(ReconDumpTest, CroppingOffsetsOfEveryEdge) {
  kiv_test::ScopedTempDir dir;
  const std::string path = dir.File("crop.yuv");
  const SeqParamSet sps = Cropped(2, 1, 3, 2);
  TestPicture picture(64, 48, 5);
  DumpReconstructedPicture(picture.get(), path.c_str(), 0, false, &sps, nullptr, false);
  // Left 2 and top 3 become 4 and 6 luma samples; both edges together take 2 * (2 + 1) = 6 columns
  // and 2 * (3 + 2) = 10 rows.
  EXPECT_TRUE(dir.Read("crop.yuv") == picture.Visible(4, 6, 64 - 6, 48 - 10));
}

TEST(ReconDumpTest, UpperLayersTakeTheSubsetSpsUnlessSimulcast) {
  kiv_test::ScopedTempDir dir;
  const std::string path = dir.File("layer1.yuv");
  const SeqParamSet sps = Cropped(0, 0, 0, 4);
  SubsetSeqParamSet subset{};
  // The two sets crop differently, 32 lines here against 24 from sps, so the file shows which one
  // was used.
  subset.sSps = Cropped(0, 0, 0, 0);
  TestPicture picture(32, 32, 2);
  DumpReconstructedPicture(picture.get(), path.c_str(), 1, false, &sps, &subset, false);
  EXPECT_TRUE(dir.Read("layer1.yuv") == picture.Visible(0, 0, 32, 32));
  DumpReconstructedPicture(picture.get(), path.c_str(), 1, false, &sps, &subset, true);
  EXPECT_TRUE(dir.Read("layer1.yuv") == picture.Visible(0, 0, 32, 24));
}

TEST(ReconDumpTest, EmptyNameAndSkippedPictures) {
  kiv_test::ScopedTempDir dir;
  char previous[4096];
  ASSERT_NE(nullptr, getcwd(previous, sizeof(previous)));
  // An empty name yields a relative path, so the working directory has to be the temporary one
  // during these calls. It belongs to the whole process and is put back before the checks.
  ASSERT_EQ(0, chdir(dir.path().c_str()));
  const SeqParamSet sps{};
  TestPicture picture(16, 16, 3);
  DumpReconstructedPicture(picture.get(), "", 2, false, &sps, nullptr, true);
  DumpReconstructedPicture(picture.get(), "", 4, false, &sps, nullptr, true);   // above layer 3
  DumpReconstructedPicture(nullptr, "", 1, false, &sps, nullptr, true);         // no picture
  DumpReconstructedPicture(picture.get(), nullptr, 1, false, &sps, nullptr, true);  // no name
  DumpReconstructedPicture(picture.get(), "", 3, true, &sps, nullptr, true);  // append to a missing file
  ASSERT_EQ(0, chdir(previous));
  EXPECT_TRUE(dir.Read("rec2.yuv") == picture.Visible(0, 0, 16, 16));
  // An append must not create its file, hence rec3.yuv is expected to be absent too.
  for (const char* missing : {"rec4.yuv", "rec1.yuv", "rec3.yuv"})
    EXPECT_EQ(-1, access(dir.File(missing).c_str(), F_OK)) << missing;
  // A file in a directory that does not exist is skipped.
  DumpReconstructedPicture(picture.get(), dir.File("none/rec.yuv").c_str(), 0, false, &sps, nullptr, false);
}

}  // namespace
}  // namespace wels

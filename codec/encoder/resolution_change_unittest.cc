// A running encoder switched to a new picture size through its option: the
// pictures after the change stay P pictures predicted from the rescaled
// references, and our decoder (which takes the size from the PPS) decodes
// the whole stream to the reconstruction; sizes the encoder cannot take are
// refused with nothing changed.

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "codec/api/codec_api.h"
#include "codec/api/codec_app_def.h"
#include "codec/api/codec_def.h"
#include "codec/test_support/failing_heap.h"
#include "gtest/gtest.h"
#include "test/support/video_tools.h"

namespace wels {
namespace {

// Fixture whose helpers share one growing stream: Encode appends the coded bytes to stream_,
// Change switches the size between two Encode calls, and DecodeAndCompare decodes everything
// gathered so far. A test may therefore mix sizes freely, and the final comparison still covers
// its pictures from the first one on.
class ResolutionChangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip leaves SetUp before the directory and the encoder exist. GoogleTest still runs
    // TearDown, which is why that method tests both members.
    if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg or x264 missing";
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char dir_template[] = "/tmp/kiv_resolution_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir_template));
    dir_ = dir_template;
    ASSERT_EQ(0, WelsCreateEncoder(&encoder_));
    SWelsEncParamExt p;
    encoder_->GetDefaultParams(&p);
    p.iPicWidth = p.sSpatialLayers[0].iVideoWidth = 640;
    p.iPicHeight = p.sSpatialLayers[0].iVideoHeight = 360;
    p.fMaxFrameRate = p.sSpatialLayers[0].fFrameRate = 30;
    p.iTargetBitrate = p.sSpatialLayers[0].iSpatialBitrate = 1500000;
    p.iRCMode = RC_BITRATE_MODE;
    // The tests read one frame type per picture sent, so rate control must not drop pictures.
    p.bEnableFrameSkip = false;
    p.bEnableRCC = true;
    p.bEnableReconDump = true;
    ASSERT_EQ(0, encoder_->InitializeExt(&p));
    const std::string recon = dir_ + "/recon.yuv";
    SReconDumpFile dump = {0, recon.c_str()};
    ASSERT_EQ(0, encoder_->SetOption(ENCODER_OPTION_RECON_DUMP_FILE, &dump));
  }
  void TearDown() override {
    if (encoder_ != nullptr) {
      encoder_->Uninitialize();
      WelsDestroyEncoder(encoder_);
    }
    if (!dir_.empty()) system(("rm -rf " + dir_).c_str());
  }

  // `frames` pictures of a moving pattern at width x height, coded; their
  // frame types.
  std::vector<int> Encode(int width, int height, int frames) {
    const std::string path = dir_ + "/source.yuv";
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // The trim starts at the number of pictures already coded, so the pattern moves on across a
    // size change: after 8 pictures at 640x360, the next call starts at pattern frame 8 in the new
    // size.
    kiv_test::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                       "testsrc2=size=" + size + ":rate=30", "-vf", "trim=start_frame=" + std::to_string(coded_),
                       "-frames:v", std::to_string(frames), "-pix_fmt", "yuv420p", "-f", "rawvideo", "-y", path});
    std::vector<uint8_t> source = kiv_test::ReadFileBytes(path);
    // I420 takes one and a half bytes per pixel: 640x360 gives 345600. The cast comes first so
    // that the whole product is computed as size_t.
    const size_t frame_bytes = static_cast<size_t>(width) * height * 3 / 2;
    EXPECT_EQ(frame_bytes * frames, source.size());
    std::vector<int> types;
    // The size check above does not stop the test, so the loop has its own bound and never reads
    // past a source file that came out short.
    for (int f = 0; f < frames && (f + 1) * frame_bytes <= source.size(); ++f) {
      SWelsSourcePicture pic = {};
      pic.iColorFormat = videoFormatI420;
      pic.iPicWidth = width;
      pic.iPicHeight = height;
      pic.pData[0] = source.data() + frame_bytes * f;
      // The three planes follow each other without padding: at 640x360, U starts at byte 230400
      // and V at byte 288000.
      pic.pData[1] = pic.pData[0] + width * height;
      pic.pData[2] = pic.pData[1] + width * height / 4;
      pic.iStride[0] = width;
      pic.iStride[1] = pic.iStride[2] = width / 2;
      // About 33 ms per picture at 30 pictures a second. The count runs on over Encode calls, so
      // time keeps rising through a size change.
      pic.uiTimeStamp = coded_ * 33;
      SWelsFrameBsInfo out = {};
      EXPECT_EQ(0, encoder_->EncodeFrame(&pic, &out)) << "picture " << coded_;
      for (int l = 0; l < out.iLayerNum; ++l) {
        const SLayerBsInfo& layer = out.sLayerInfo[l];
        int n = 0;
        // The NAL units of a layer lie back to back from pBsBuf, so the sum of their lengths is
        // the layer's byte count.
        for (int k = 0; k < layer.iNalCount; ++k) n += layer.pNalLengthInByte[k];
        stream_.insert(stream_.end(), layer.pBsBuf, layer.pBsBuf + n);
      }
      types.push_back(out.eFrameType);
      ++coded_;
    }
    return types;
  }
  int Change(int width, int height) {
    SResolution size = {width, height};
    return encoder_->SetOption(ENCODER_OPTION_RESOLUTION_CHANGE, &size);
  }
  // Asks the encoder for its current parameters, which shows whether a refused change left the old
  // width in place.
  int PictureWidth() {
    SWelsEncParamExt p;
    encoder_->GetOption(ENCODER_OPTION_SVC_ENCODE_PARAM_EXT, &p);
    return p.iPicWidth;
  }
  // Our decoder's pictures of the stream so far equal the reconstruction
  // dump, byte for byte; its per-picture lines.
  std::string DecodeAndCompare() {
    const std::string stream = dir_ + "/ours.264", decoded = dir_ + "/decoded.yuv", log = dir_ + "/decode.log";
    EXPECT_TRUE(kiv_test::WriteFileBytes(stream, stream_));
    // The decoder's error output goes to the log file, which is where the returned per-picture
    // lines come from.
    const int raw = system((std::string(KIV_H264_DECODE) + " --resolution-change " + stream + " " + decoded + " 2>" + log).c_str());
    const std::vector<uint8_t> log_bytes = kiv_test::ReadFileBytes(log);
    const std::string lines(log_bytes.begin(), log_bytes.end());
    EXPECT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << lines;
    const std::vector<uint8_t> ours = kiv_test::ReadFileBytes(decoded);
    const std::vector<uint8_t> recon = kiv_test::ReadFileBytes(dir_ + "/recon.yuv");
    EXPECT_EQ(recon.size(), ours.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print buffer contents; the line
    // above already reports differing sizes.
    EXPECT_TRUE(recon == ours);
    return lines;
  }

  ISVCEncoder* encoder_ = nullptr;
  std::string dir_;
  std::vector<uint8_t> stream_;
  // Pictures coded over all Encode calls; it sets both the pattern's start frame and the
  // timestamps.
  int coded_ = 0;
};

TEST_F(ResolutionChangeTest, BeforeTheFirstPictureNothingChanges) {
  EXPECT_NE(0, Change(1280, 720));
  EXPECT_EQ(640, PictureWidth());
  const std::vector<int> types = Encode(640, 360, 3);
  EXPECT_EQ(videoFrameTypeIDR, types[0]);
  DecodeAndCompare();
}

TEST_F(ResolutionChangeTest, PPicturesAfterTheChangeDecodeToTheReconstruction) {
  Encode(640, 360, 8);
  ASSERT_EQ(0, Change(1280, 720));
  EXPECT_EQ(1280, PictureWidth());
  std::vector<int> types = Encode(1280, 720, 8);
  for (int type : types) EXPECT_EQ(videoFrameTypeP, type);
  // Not a multiple of 16: coded at 1088 rows, cropped to 1080 by the PPS.
  ASSERT_EQ(0, Change(1920, 1080));
  types = Encode(1920, 1080, 8);
  for (int type : types) EXPECT_EQ(videoFrameTypeP, type);
  const std::string lines = DecodeAndCompare();
  // The decoder's lines count pictures from 0: 8 pictures precede the first change and 16 the
  // second, so these are the first pictures at each new size.
  EXPECT_NE(std::string::npos, lines.find("8 1280x720 P")) << lines;
  EXPECT_NE(std::string::npos, lines.find("16 1920x1080 P")) << lines;
}

TEST_F(ResolutionChangeTest, SizesTheEncoderCannotTakeAreRefused) {
  Encode(640, 360, 2);
  // 4096x2306 needs 256 x 145 = 37120 macroblocks, above the 36864 of H.264 level 5.2. The product
  // of the two 0x40000000 sides is 0 in 32 bits, so a size check done in 32-bit arithmetic would
  // miss it.
  const struct {
    int width, height;
  } refused[] = {{8, 360}, {640, 14}, {4096, 2306}, {0x40000000, 0x40000000}, {-640, 360}};
  for (const auto& size : refused) {
    EXPECT_NE(0, Change(size.width, size.height)) << size.width << "x" << size.height;
    EXPECT_EQ(640, PictureWidth());
  }
  // Coding on after the refusals shows that they left the references and the stream state usable.
  Encode(640, 360, 2);
  DecodeAndCompare();
}

// Each allocation of the change fails in turn: the change answers non-zero
// and the encoder still tears down without a leak or a stale picture.
TEST(ResolutionChangeFailureTest, AFailedAllocationEndsTheChangeAndLeavesATeardown) {
  if (!wels_test::ScopedFailingHeap::Available()) GTEST_SKIP() << "the heap cannot fail in this build";
  std::vector<uint8_t> picture(64 * 48 * 3 / 2, 90);
  // Each round builds a fresh encoder and lets one more allocation succeed than the last. The loop
  // ends with the first round in which the heap refused nothing.
  for (int32_t successes = 0;; ++successes) {
    ASSERT_LT(successes, 2000);
    ISVCEncoder* encoder = nullptr;
    ASSERT_EQ(0, WelsCreateEncoder(&encoder));
    SWelsEncParamExt p;
    encoder->GetDefaultParams(&p);
    p.iPicWidth = p.sSpatialLayers[0].iVideoWidth = 64;
    p.iPicHeight = p.sSpatialLayers[0].iVideoHeight = 48;
    p.iTargetBitrate = p.sSpatialLayers[0].iSpatialBitrate = 200000;
    p.bEnableRCC = true;
    int level = WELS_LOG_QUIET;
    encoder->SetOption(ENCODER_OPTION_TRACE_LEVEL, &level);
    ASSERT_EQ(0, encoder->InitializeExt(&p));
    SWelsSourcePicture pic = {};
    pic.iColorFormat = videoFormatI420;
    pic.iPicWidth = 64;
    pic.iPicHeight = 48;
    pic.pData[0] = picture.data();
    pic.pData[1] = pic.pData[0] + 64 * 48;
    pic.pData[2] = pic.pData[1] + 32 * 24;
    pic.iStride[0] = 64;
    pic.iStride[1] = pic.iStride[2] = 32;
    // The change is refused before the first picture, so pictures are coded first to reach its
    // allocations.
    for (int f = 0; f < 2; ++f) {
      SWelsFrameBsInfo out = {};
      pic.uiTimeStamp = f * 33;
      ASSERT_EQ(0, encoder->EncodeFrame(&pic, &out));
    }
    int result;
    int32_t refused;
    {
      // The failing heap lives only in this block, so the checks and the teardown below run with
      // normal allocation; its count is read before it goes.
      wels_test::ScopedFailingHeap heap(successes);
      SResolution size = {96, 72};
      result = encoder->SetOption(ENCODER_OPTION_RESOLUTION_CHANGE, &size);
      refused = heap.refused();
    }
    if (refused != 0) EXPECT_NE(0, result) << "allocation " << successes;
    encoder->Uninitialize();
    WelsDestroyEncoder(encoder);
    if (refused == 0) {
      EXPECT_EQ(0, result);
      EXPECT_GT(successes, 10);  // the change allocates pictures and buffers
      break;
    }
  }
}

}  // namespace
}  // namespace wels

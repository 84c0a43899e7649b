// P pictures through the public encoder with the library's defaults (rate
// control at 600 kbit/s), with CAVLC and with CABAC: a moving source becomes
// an IDR and P pictures that ffmpeg decodes without complaint, close to the
// source, near the rate.

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "codec/api/codec_api.h"
#include "codec/api/codec_app_def.h"
#include "codec/api/codec_def.h"
#include "gtest/gtest.h"
#include "test/support/video_tools.h"

namespace wels {
namespace {

class InterPicturesTest : public ::testing::TestWithParam<int> {};

TEST_P(InterPicturesTest, DefaultEncoderCodesAMovingSourceAsPPictures) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg or x264 missing";
  char dir_template[] = "/tmp/enc_inter_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir_template));
  const std::string dir = dir_template;
  constexpr int kWidth = 352, kHeight = 288, kFrames = 30;
  const std::string source_path = dir + "/source.yuv";
  kiv_test::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                     "testsrc2=size=1280x720:rate=30,crop=352:288:x='3*n':y='2*n'", "-frames:v",
                     std::to_string(kFrames), "-pix_fmt", "yuv420p", "-f", "rawvideo", "-y", source_path});
  std::vector<uint8_t> source = kiv_test::ReadFileBytes(source_path);
  const size_t frame_bytes = kWidth * kHeight * 3 / 2;
  ASSERT_EQ(frame_bytes * kFrames, source.size());

  ISVCEncoder* encoder = nullptr;
  ASSERT_EQ(0, WelsCreateEncoder(&encoder));
  SWelsEncParamExt p;
  encoder->GetDefaultParams(&p);
  p.iPicWidth = kWidth;
  p.iPicHeight = kHeight;
  p.fMaxFrameRate = 30;
  p.iTargetBitrate = 600000;
  p.sSpatialLayers[0].iVideoWidth = kWidth;
  p.sSpatialLayers[0].iVideoHeight = kHeight;
  p.sSpatialLayers[0].fFrameRate = 30;
  p.sSpatialLayers[0].iSpatialBitrate = 600000;
  p.iEntropyCodingModeFlag = GetParam();
  ASSERT_EQ(0, encoder->InitializeExt(&p));
  std::vector<uint8_t> stream;
  int64_t idr_bytes = 0, p_bytes = 0;
  int p_frames = 0;
  for (int f = 0; f < kFrames; ++f) {
    SWelsSourcePicture pic = {};
    pic.iColorFormat = videoFormatI420;
    pic.iPicWidth = kWidth;
    pic.iPicHeight = kHeight;
    uint8_t* base = source.data() + frame_bytes * f;
    pic.pData[0] = base;
    pic.pData[1] = base + kWidth * kHeight;
    pic.pData[2] = pic.pData[1] + kWidth * kHeight / 4;
    pic.iStride[0] = kWidth;
    pic.iStride[1] = pic.iStride[2] = kWidth / 2;
    pic.uiTimeStamp = f * 33;
    SWelsFrameBsInfo out = {};
    ASSERT_EQ(0, encoder->EncodeFrame(&pic, &out)) << "frame " << f;
    ASSERT_EQ(f == 0 ? videoFrameTypeIDR : videoFrameTypeP, out.eFrameType) << "frame " << f;
    int64_t bytes = 0;
    for (int l = 0; l < out.iLayerNum; ++l) {
      const SLayerBsInfo& layer = out.sLayerInfo[l];
      int n = 0;
      for (int k = 0; k < layer.iNalCount; ++k) n += layer.pNalLengthInByte[k];
      stream.insert(stream.end(), layer.pBsBuf, layer.pBsBuf + n);
      if (layer.uiLayerType == 1) bytes += n;
    }
    if (f == 0) {
      idr_bytes = bytes;
    } else {
      p_bytes += bytes;
      ++p_frames;
    }
  }
  encoder->Uninitialize();
  WelsDestroyEncoder(encoder);
  const std::string stream_path = dir + "/ours.264";
  ASSERT_TRUE(kiv_test::WriteFileBytes(stream_path, stream));

  EXPECT_EQ("", kiv_test::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "h264", "-i", stream_path, "-f",
                                   "null", "-"}));
  EXPECT_EQ(static_cast<size_t>(kFrames), kiv_test::FrameMd5(stream_path, {"-f", "h264"}).size());
  const std::string stats = dir + "/psnr.txt";
  kiv_test::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "h264", "-i", stream_path, "-f", "rawvideo",
                     "-pix_fmt", "yuv420p", "-s", "352x288", "-i", source_path, "-lavfi", "psnr=stats_file=" + stats,
                     "-f", "null", "-"});
  const std::vector<uint8_t> text = kiv_test::ReadFileBytes(stats);
  const std::string all(text.begin(), text.end());
  int rows = 0;
  for (size_t at = all.find("psnr_y:"); at != std::string::npos; at = all.find("psnr_y:", at + 1), ++rows)
    EXPECT_GT(atof(all.c_str() + at + 7), 28.0) << "frame " << rows;
  EXPECT_EQ(kFrames, rows);
  // The rate control spends its budget on the P pictures too.
  ASSERT_GT(p_frames, 0);
  const double kbps = 8.0 * (idr_bytes + p_bytes) * 30 / kFrames / 1000;
  EXPECT_GT(kbps, 150);
  EXPECT_LT(kbps, 900);
  printf("IDR %lld bytes, P %lld bytes on average, %.0f kbit/s\n", static_cast<long long>(idr_bytes),
         static_cast<long long>(p_bytes / p_frames), kbps);
  kiv_test::RunTool({"rm", "-rf", dir});
}

INSTANTIATE_TEST_SUITE_P(EntropyModes, InterPicturesTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param ? "Cabac" : "Cavlc"; });

}  // namespace
}  // namespace wels

// P pictures through the public encoder with the library's defaults (rate
// control at 600 kbit/s), with CAVLC and with CABAC: a moving source becomes
// an IDR and P pictures that ffmpeg decodes without complaint, close to the
// source, near the rate. Screen content the same way.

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

// The encoder's defaults for a width x height source at 30 fps and 600 kbit/s.
SWelsEncParamExt InterfaceDefaults(int width, int height) {
  SWelsEncParamExt p;
  ISVCEncoder* encoder = nullptr;
  EXPECT_EQ(0, WelsCreateEncoder(&encoder));
  encoder->GetDefaultParams(&p);
  WelsDestroyEncoder(encoder);
  p.iPicWidth = width;
  p.iPicHeight = height;
  p.fMaxFrameRate = 30;
  p.iTargetBitrate = 600000;
  p.sSpatialLayers[0].iVideoWidth = width;
  p.sSpatialLayers[0].iVideoHeight = height;
  p.sSpatialLayers[0].fFrameRate = 30;
  p.sSpatialLayers[0].iSpatialBitrate = 600000;
  return p;
}

// What the public encoder made of a source: the stream, and per picture its
// type and the bytes of its coded layers.
struct Coded {
  std::vector<uint8_t> stream;
  std::vector<int> types;
  std::vector<int64_t> bytes;
  int64_t p_bytes = 0;  // of every picture after the first
};

void EncodeThroughTheInterface(const SWelsEncParamExt& p, const std::vector<uint8_t>& source, int frames,
                               Coded* coded) {
  const int width = p.iPicWidth, height = p.iPicHeight;
  const size_t frame_bytes = static_cast<size_t>(width) * height * 3 / 2;
  ASSERT_EQ(frame_bytes * frames, source.size());
  ISVCEncoder* encoder = nullptr;
  ASSERT_EQ(0, WelsCreateEncoder(&encoder));
  ASSERT_EQ(0, encoder->InitializeExt(&p));
  for (int f = 0; f < frames; ++f) {
    SWelsSourcePicture pic = {};
    pic.iColorFormat = videoFormatI420;
    pic.iPicWidth = width;
    pic.iPicHeight = height;
    uint8_t* base = const_cast<uint8_t*>(source.data()) + frame_bytes * f;
    pic.pData[0] = base;
    pic.pData[1] = base + width * height;
    pic.pData[2] = pic.pData[1] + width * height / 4;
    pic.iStride[0] = width;
    pic.iStride[1] = pic.iStride[2] = width / 2;
    pic.uiTimeStamp = f * 33;
    SWelsFrameBsInfo out = {};
    ASSERT_EQ(0, encoder->EncodeFrame(&pic, &out)) << "frame " << f;
    int64_t bytes = 0;
    for (int l = 0; l < out.iLayerNum; ++l) {
      const SLayerBsInfo& layer = out.sLayerInfo[l];
      int n = 0;
      for (int k = 0; k < layer.iNalCount; ++k) n += layer.pNalLengthInByte[k];
      coded->stream.insert(coded->stream.end(), layer.pBsBuf, layer.pBsBuf + n);
      if (layer.uiLayerType == 1) bytes += n;
    }
    ASSERT_EQ(f == 0 ? videoFrameTypeIDR : videoFrameTypeP, out.eFrameType) << "frame " << f;
    coded->types.push_back(out.eFrameType);
    coded->bytes.push_back(bytes);
    if (f > 0) coded->p_bytes += bytes;
  }
  encoder->Uninitialize();
  WelsDestroyEncoder(encoder);
}

// ffmpeg's luma PSNR of each decoded picture of the stream against the source.
std::vector<double> LumaPsnr(const std::string& stream_path, const std::string& source_path, int width, int height,
                             const std::string& dir) {
  const std::string stats = dir + "/psnr.txt";
  kiv_test::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "h264", "-i", stream_path, "-f", "rawvideo",
                     "-pix_fmt", "yuv420p", "-s", std::to_string(width) + "x" + std::to_string(height), "-i",
                     source_path, "-lavfi", "psnr=stats_file=" + stats, "-f", "null", "-"});
  const std::vector<uint8_t> text = kiv_test::ReadFileBytes(stats);
  const std::string all(text.begin(), text.end());
  std::vector<double> psnr;
  for (size_t at = all.find("psnr_y:"); at != std::string::npos; at = all.find("psnr_y:", at + 1))
    psnr.push_back(atof(all.c_str() + at + 7));
  return psnr;
}

// The stream written to stream_path decodes without a complaint, every
// picture at least min_psnr dB from the source.
void CheckDecoded(const Coded& coded, const std::string& stream_path, const std::string& source_path, int width,
                  int height, double min_psnr) {
  ASSERT_TRUE(kiv_test::WriteFileBytes(stream_path, coded.stream));
  EXPECT_EQ("", kiv_test::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "h264", "-i", stream_path, "-f",
                                   "null", "-"}));
  const std::string dir = stream_path.substr(0, stream_path.rfind('/'));
  const std::vector<double> psnr = LumaPsnr(stream_path, source_path, width, height, dir);
  EXPECT_EQ(coded.types.size(), psnr.size());
  for (size_t f = 0; f < psnr.size(); ++f) EXPECT_GT(psnr[f], min_psnr) << "frame " << f;
}

// A source made by ffmpeg from a lavfi graph, in a fresh directory.
std::vector<uint8_t> MakeSource(const std::string& dir, const std::string& graph, int frames) {
  kiv_test::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", graph, "-frames:v",
                     std::to_string(frames), "-pix_fmt", "yuv420p", "-f", "rawvideo", "-y", dir + "/source.yuv"});
  return kiv_test::ReadFileBytes(dir + "/source.yuv");
}

class InterPicturesTest : public ::testing::TestWithParam<int> {};

TEST_P(InterPicturesTest, DefaultEncoderCodesAMovingSourceAsPPictures) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg or x264 missing";
  char dir_template[] = "/tmp/enc_inter_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir_template));
  const std::string dir = dir_template;
  constexpr int kWidth = 352, kHeight = 288, kFrames = 30;
  constexpr double kMinPsnr = 28.0;
  const std::vector<uint8_t> source =
      MakeSource(dir, "testsrc2=size=1280x720:rate=30,crop=352:288:x='3*n':y='2*n'", kFrames);

  SWelsEncParamExt p = InterfaceDefaults(kWidth, kHeight);
  p.iEntropyCodingModeFlag = GetParam();
  Coded coded;
  ASSERT_NO_FATAL_FAILURE(EncodeThroughTheInterface(p, source, kFrames, &coded));
  const int64_t p_bytes = coded.p_bytes;
  const std::string stream_path = dir + "/ours.264";
  ASSERT_NO_FATAL_FAILURE(CheckDecoded(coded, stream_path, dir + "/source.yuv", kWidth, kHeight, kMinPsnr));
  EXPECT_EQ(static_cast<size_t>(kFrames), kiv_test::FrameMd5(stream_path, {"-f", "h264"}).size());
  // The rate control spends its budget on the P pictures too.
  const double kbps = 8.0 * (coded.bytes[0] + p_bytes) * 30 / kFrames / 1000;
  EXPECT_GT(kbps, 150);
  EXPECT_LT(kbps, 900);
  printf("IDR %lld bytes, P %lld bytes on average, %.0f kbit/s\n", static_cast<long long>(coded.bytes[0]),
         static_cast<long long>(p_bytes / (kFrames - 1)), kbps);
  kiv_test::RunTool({"rm", "-rf", dir});
}

INSTANTIATE_TEST_SUITE_P(EntropyModes, InterPicturesTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param ? "Cabac" : "Cavlc"; });

// Screen content: a still picture moved over a flat background codes as an
// IDR and P pictures a fraction of its size, decoded close to the source.
TEST(ScreenPicturesTest, StillRegionsBecomeSmallPPictures) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg or x264 missing";
  char dir_template[] = "/tmp/enc_screen_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir_template));
  const std::string dir = dir_template;
  constexpr int kWidth = 352, kHeight = 288, kFrames = 20;
  constexpr double kMinPsnr = 30.0;
  const std::vector<uint8_t> source =
      MakeSource(dir,
                 "color=c=0x303030:s=352x288:r=30[b];testsrc2=s=160x120:r=30,trim=end_frame=1,"
                 "loop=loop=-1:size=1[w];[b][w]overlay=x='16+8*n':y='8+5*n'",
                 kFrames);

  SWelsEncParamExt p = InterfaceDefaults(kWidth, kHeight);
  p.iUsageType = SCREEN_CONTENT_REAL_TIME;
  Coded coded;
  ASSERT_NO_FATAL_FAILURE(EncodeThroughTheInterface(p, source, kFrames, &coded));
  const int64_t p_bytes = coded.p_bytes;
  const std::string stream_path = dir + "/ours.264";
  ASSERT_NO_FATAL_FAILURE(CheckDecoded(coded, stream_path, dir + "/source.yuv", kWidth, kHeight, kMinPsnr));
  const int64_t p_average = p_bytes / (kFrames - 1);
  EXPECT_LT(p_average * 5, coded.bytes[0]) << "IDR " << coded.bytes[0] << " bytes, P " << p_average;
  printf("IDR %lld bytes, P %lld bytes on average\n", static_cast<long long>(coded.bytes[0]),
         static_cast<long long>(p_average));
  kiv_test::RunTool({"rm", "-rf", dir});
}

}  // namespace
}  // namespace wels

#ifndef CODEC_PROCESSING_VP_TEST_PICTURES_H_
#define CODEC_PROCESSING_VP_TEST_PICTURES_H_

// Pictures for the framework's tests: 4:2:0 planes with a margin on every
// side (the encoder's and decoder's planes have one), seeded contents, and
// gray pictures made by ffmpeg.

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "codec/processing/video_processing.h"
#include "codec/processing/vp_params.h"

namespace vp_test {

class TestPicture {
 public:
  static constexpr int32_t kMargin = 32;

  TestPicture(int32_t width, int32_t height, uint8_t fill = 0) : width_(width), height_(height) {
    for (int p = 0; p < 3; ++p) {
      const int32_t w = p ? width / 2 : width, h = p ? height / 2 : height;
      stride_[p] = w + 2 * kMargin;
      planes_[p].assign(static_cast<size_t>(stride_[p]) * (h + 2 * kMargin), p ? 128 : fill);
    }
    if (fill != 0)
      Fill(0, fill);
  }

  uint8_t* Plane(int p) { return planes_[p].data() + kMargin * stride_[p] + kMargin; }
  uint8_t& At(int p, int32_t x, int32_t y) { return Plane(p)[static_cast<intptr_t>(y) * stride_[p] + x]; }
  int32_t Stride(int p) const { return stride_[p]; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t PlaneWidth(int p) const { return p ? width_ / 2 : width_; }
  int32_t PlaneHeight(int p) const { return p ? height_ / 2 : height_; }

  // Every sample of the plane, margins included.
  const std::vector<uint8_t>& Samples(int p) const { return planes_[p]; }
  void Fill(int p, uint8_t value) { memset(planes_[p].data(), value, planes_[p].size()); }
  void Randomise(uint32_t seed) {
    std::mt19937 random(seed);
    for (auto& plane : planes_)
      for (uint8_t& v : plane)
        v = static_cast<uint8_t>(random());
  }
  // Row-major samples of width x height into the luma plane.
  void SetLuma(const std::vector<uint8_t>& samples) {
    for (int32_t y = 0; y < height_; ++y)
      memcpy(Plane(0) + static_cast<intptr_t>(y) * stride_[0], samples.data() + static_cast<size_t>(y) * width_,
             width_);
  }

  WelsVP::VpPicture Vp() {
    WelsVP::VpPicture p = {};
    for (int i = 0; i < 3; ++i) {
      p.pPixel[i] = Plane(i);
      p.iStride[i] = stride_[i];
    }
    p.iSizeInBits = 8;
    p.sRect = WelsVP::VpRect{0, 0, width_, height_};
    p.eFormat = WelsVP::kVpFormatI420;
    return p;
  }

 private:
  int32_t width_, height_;
  int32_t stride_[3];
  std::vector<uint8_t> planes_[3];
};

// The arrays of a VaaCalcInfo for `mbs` macroblocks, each filled with a
// marker value so untouched entries show.
struct VaaArrays {
  explicit VaaArrays(int32_t mbs)
      : sad(4 * mbs, -7),
        ssd(mbs, -7),
        sum(mbs, -7),
        square_sum(mbs, -7),
        sd(4 * mbs, -7),
        mad(4 * mbs, 0xee),
        lambda(mbs, -7.0f),
        delta_qp(mbs, -7.0f),
        intra8x8(4 * mbs, -7),
        intra16x16(mbs, -7),
        mbtree(mbs, -7.0f) {
    info.sad8x8 = sad.data();
    info.pSsd16x16 = ssd.data();
    info.pSum16x16 = sum.data();
    info.pSumOfSquare16x16 = square_sum.data();
    info.pSumOfDiff8x8 = sd.data();
    info.pMad8x8 = mad.data();
    info.pLambdaFactor = lambda.data();
    info.pDeltaQp = delta_qp.data();
    info.pIntraSad8x8 = intra8x8.data();
    info.intrasad8x8 = intra16x16.data();
    info.pMbtreeQp = mbtree.data();
  }
  std::vector<int32_t> sad, ssd, sum, square_sum, sd;
  std::vector<uint8_t> mad;
  std::vector<float> lambda, delta_qp;
  std::vector<int32_t> intra8x8, intra16x16;
  std::vector<float> mbtree;
  WelsVP::VaaCalcInfo info = {};
};

inline bool HaveFfmpeg() { return system("command -v ffmpeg >/dev/null 2>&1") == 0; }

// The standard output of a shell command; empty when it fails.
inline std::vector<uint8_t> CommandOutput(const std::string& command) {
  std::vector<uint8_t> out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    return out;
  uint8_t chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), pipe)) > 0)
    out.insert(out.end(), chunk, chunk + n);
  if (pclose(pipe) != 0)
    out.clear();
  return out;
}

// `frames` gray pictures of `size` ("1280x720") from an ffmpeg lavfi graph,
// concatenated; empty when ffmpeg fails.
inline std::vector<uint8_t> FfmpegGray(const std::string& graph, const std::string& size, int frames) {
  return CommandOutput("ffmpeg -loglevel error -f lavfi -i '" + graph + "' -frames:v " + std::to_string(frames) +
                       " -s " + size + " -pix_fmt gray -f rawvideo -");
}

// One picture of an ffmpeg lavfi graph in `pix_fmt`, at the graph's size.
inline std::vector<uint8_t> FfmpegPicture(const std::string& graph, const std::string& pix_fmt) {
  return CommandOutput("ffmpeg -loglevel error -f lavfi -i '" + graph + "' -frames:v 1 -pix_fmt " + pix_fmt +
                       " -f rawvideo -");
}

}  // namespace vp_test

#endif  // CODEC_PROCESSING_VP_TEST_PICTURES_H_

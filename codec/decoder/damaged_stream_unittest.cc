// Streams damaged on the way in, through DecodeFrameNoDelay under
// concealment methods 0 and 2: access units cut at each NAL unit and at
// random bytes, bits flipped (here and by ffmpeg's noise filter), units
// dropped or repeated. Nothing may crash,
// every picture out has the stream's size, the decoder holds no more than
// its caps allow and frees all it took at the end, and the IDR picture after the damage decodes as in the undamaged stream.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "codec/decoder/test_frame_md5.h"
#include "codec/decoder/test_memory_bound.h"
#include "codec/decoder/wels_decoder.h"
#include "codec/decoder/x264_stream.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

typedef std::vector<uint8_t> Bytes;

constexpr int kSide = 64;
constexpr int kFrames = 12;
constexpr size_t kCleanIdr = 8;  // IDR every fourth picture: the damage stays before this one

// The usage the decoder reports after freeing its memory.
void KeepUsage(void* context, int, const char* text) {
  static const char kTag[] = "verify memory usage (";
  const char* at = strstr(text, kTag);
  if (at != nullptr) *static_cast<long*>(context) = atol(at + sizeof(kTag) - 1);
}

struct Decoded {
  std::map<uint64_t, std::string> md5;  // by input access unit
  bool sizes_ok = true;
  int64_t peak_usage = 0;
  int64_t usage_bound = 0;
  long usage_after = -1;
};

Decoded DecodeUnits(const std::vector<Bytes>& units, int method) {
  Decoded out;
  CWelsDecoder decoder;
  int level = WELS_LOG_INFO;
  decoder.SetOption(DECODER_OPTION_TRACE_LEVEL, &level);
  WelsTraceCallback sink = &KeepUsage;
  decoder.SetOption(DECODER_OPTION_TRACE_CALLBACK, &sink);
  void* usage = &out.usage_after;
  decoder.SetOption(DECODER_OPTION_TRACE_CALLBACK_CONTEXT, &usage);
  SDecodingParam param = {};
  param.eErrorConMethod = method;
  param.uiTargetDqLayer = 255;
  if (decoder.Initialize(&param) != 0) return out;
  out.usage_bound = wels_test::DecoderMemoryBound(decoder.MemoryUsage(), false);
  auto keep = [&out](unsigned char* const* planes, const SWelsDecBufferInfo& info) {
    if (info.iBufferStatus != 1) return;
    out.sizes_ok &= info.iWidth == kSide && info.iHeight == kSide;
    out.md5[info.uiOutYuvTimeStamp] = wels_test::FrameMd5(planes, info);
  };
  for (size_t i = 0; i < units.size(); ++i) {
    unsigned char* planes[3] = {nullptr, nullptr, nullptr};
    SWelsDecBufferInfo info = {};
    info.uiInBsTimeStamp = i;
    decoder.DecodeFrameNoDelay(units[i].data(), static_cast<int>(units[i].size()), planes, &info);
    keep(planes, info);
    out.peak_usage = std::max(out.peak_usage, decoder.MemoryUsage());
  }
  // The flush: a picture kept back for concealment comes out.
  unsigned char* planes[3] = {nullptr, nullptr, nullptr};
  SWelsDecBufferInfo info = {};
  decoder.DecodeFrameNoDelay(nullptr, 0, planes, &info);
  keep(planes, info);
  decoder.Uninitialize();
  return out;
}

// The damaged variants of a stream's access units; the last IDR and the
// units after it stay whole.
std::vector<std::vector<Bytes>> Damaged(const std::vector<Bytes>& units) {
  std::vector<std::vector<Bytes>> variants;
  std::mt19937 random(99);
  for (size_t a = 0; a < kCleanIdr; ++a) {
    const std::vector<Bytes> chunks = wels_test::NalChunks(units[a]);
    Bytes head;
    for (const Bytes& chunk : chunks) {
      std::vector<Bytes> cut = units;
      cut[a] = head;  // ends before this unit
      variants.push_back(cut);
      cut[a].insert(cut[a].end(), chunk.begin(), chunk.begin() + chunk.size() / 2);
      variants.push_back(cut);  // ends inside it
      head.insert(head.end(), chunk.begin(), chunk.end());
    }
    for (int i = 0; i < 4; ++i) {
      std::vector<Bytes> cut = units;
      cut[a].resize(random() % units[a].size());
      variants.push_back(cut);
    }
    std::vector<Bytes> flipped = units;
    for (size_t byte = 5 + random() % 40; byte < flipped[a].size(); byte += 20 + random() % 60) {
      flipped[a][byte] ^= static_cast<uint8_t>(1u << (random() % 8));
    }
    variants.push_back(flipped);
    std::vector<Bytes> dropped = units;
    dropped.erase(dropped.begin() + a);
    variants.push_back(dropped);
    std::vector<Bytes> repeated = units;
    repeated.insert(repeated.begin() + a, units[a]);
    variants.push_back(repeated);
  }
  // ffmpeg's noise filter over the units before the last IDR.
  char dir_template[] = "/tmp/damaged_noise_XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  FILE* head = fopen((dir + "/head.264").c_str(), "wb");
  if (head == nullptr) return variants;
  for (size_t a = 0; a < kCleanIdr; ++a) fwrite(units[a].data(), 1, units[a].size(), head);
  fclose(head);
  for (int amount : {30, 200}) {
    const std::string out = dir + "/noise" + std::to_string(amount) + ".264";
    wels_test::Run("ffmpeg -loglevel quiet -y -f h264 -i " + dir + "/head.264 -c copy -bsf:v noise=amount=" +
                   std::to_string(amount) + " -f h264 " + out);
    const Bytes noised = wels_test::ReadFile(out);
    if (noised.empty()) {
      ADD_FAILURE() << "ffmpeg's noise filter wrote nothing";
      continue;
    }
    std::vector<Bytes> variant = wels_test::AccessUnits(noised);
    variant.insert(variant.end(), units.begin() + kCleanIdr, units.end());
    variants.push_back(variant);
  }
  wels_test::Run("rm -rf " + dir);
  return variants;
}

TEST(DamagedStreams, NeverCrashAndTheNextIdrDecodesWhole) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  const char* profiles[] = {"--profile baseline", "--profile main --slices 2 --weightp 2",
                            "--profile high --8x8dct --ref 3 --partitions all"};
  for (const char* profile : profiles) {
    const std::string options =
        std::string(profile) + " --bframes 0 --keyint 4 --min-keyint 4 --no-scenecut --qp 20";
    wels_test::X264Stream stream(options, "64x64", kFrames);
    ASSERT_FALSE(stream.bytes().empty()) << options;
    const std::vector<Bytes> units = wels_test::AccessUnits(stream.bytes());
    ASSERT_EQ(static_cast<size_t>(kFrames), units.size()) << options;
    const Decoded clean = DecodeUnits(units, ERROR_CON_DISABLE);
    ASSERT_EQ(static_cast<size_t>(kFrames), clean.md5.size()) << options;
    int variant = 0;
    for (const std::vector<Bytes>& damaged : Damaged(units)) {
      // A dropped or repeated unit moves the tail one place.
      const int64_t shift = static_cast<int64_t>(damaged.size()) - static_cast<int64_t>(units.size());
      for (int method : {ERROR_CON_DISABLE, ERROR_CON_SLICE_COPY}) {
        const Decoded got = DecodeUnits(damaged, method);
        const std::string where = options + " variant " + std::to_string(variant) + " method " +
                                  std::to_string(method);
        EXPECT_TRUE(got.sizes_ok) << where;
        EXPECT_LE(got.peak_usage, got.usage_bound) << where;
        EXPECT_EQ(0, got.usage_after) << where;
        for (size_t i = kCleanIdr; i < units.size(); ++i) {
          const auto it = got.md5.find(static_cast<uint64_t>(static_cast<int64_t>(i) + shift));
          if (it == got.md5.end()) {
            ADD_FAILURE() << where << ": picture " << i << " not shown";
            continue;
          }
          EXPECT_EQ(clean.md5.at(i), it->second) << where << ": picture " << i;
        }
      }
      ++variant;
    }
  }
}

}  // namespace
}  // namespace wels

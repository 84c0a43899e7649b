#ifndef BENCH_CODEC_ENCODER_LAVFI_SOURCE_H_
#define BENCH_CODEC_ENCODER_LAVFI_SOURCE_H_

// The raw I420 frames of an ffmpeg lavfi graph, made once into a temporary
// directory, and the bytes an encode call put out.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "codec/api/codec_app_def.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"

namespace wels {

struct SLavfiSource {
  SLavfiSource(const std::string& graph, int width, int height, int frame_count)
      : frame_bytes(static_cast<size_t>(width) * height * 3 / 2), frames(frame_count) {
    kiv_test::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", graph, "-frames:v",
                       std::to_string(frames), "-pix_fmt", "yuv420p", "-f", "rawvideo", "-y", yuv});
    bytes = kiv_test::ReadFileBytes(yuv);
  }
  bool ok() const { return bytes.size() == frame_bytes * frames; }
  uint8_t* Frame(int f) { return bytes.data() + frame_bytes * f; }

  kiv_test::ScopedTempDir dir;
  std::string yuv = dir.File("source.yuv");
  size_t frame_bytes;
  int frames;
  std::vector<uint8_t> bytes;
};

// The NAL units of every layer of `info` appended to `out`: their bytes.
inline size_t AppendFrameBytes(const SWelsFrameBsInfo& info, std::vector<uint8_t>* out) {
  size_t total = 0;
  for (int l = 0; l < info.iLayerNum; ++l) {
    const SLayerBsInfo& layer = info.sLayerInfo[l];
    size_t n = 0;
    for (int k = 0; k < layer.iNalCount; ++k) n += static_cast<size_t>(layer.pNalLengthInByte[k]);
    out->insert(out->end(), layer.pBsBuf, layer.pBsBuf + n);
    total += n;
  }
  return total;
}

}  // namespace wels

#endif  // BENCH_CODEC_ENCODER_LAVFI_SOURCE_H_

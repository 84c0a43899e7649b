#ifndef CODEC_DECODER_TEST_FRAME_MD5_H_
#define CODEC_DECODER_TEST_FRAME_MD5_H_

// Decoding an Annex B stream access unit by access unit through
// DecodeFrameNoDelay, with the MD5 of every output picture as ffmpeg's
// framemd5 muxer writes it (yuv420p planes; ffmpeg shows a 4:0:0 stream as
// yuv420p with grey chroma).

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/decoder/nal_unit.h"
#include "codec/decoder/wels_decoder.h"
#include "test/support/ffmpeg_raw_video.h"

namespace wels_test {

// [begin, end) byte ranges of the stream's access units: a picture's slices
// with the units before them; a slice with first_mb_in_slice 0 starts one.
inline std::vector<std::pair<size_t, size_t>> AccessUnitRanges(const std::vector<uint8_t>& stream) {
  std::vector<size_t> starts;  // offsets of the start codes
  for (size_t i = 0; i + 3 <= stream.size(); ++i) {
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
      starts.push_back(i > 0 && stream[i - 1] == 0 ? i - 1 : i);
      i += 2;
    }
  }
  std::vector<std::pair<size_t, size_t>> units;
  size_t begin = 0;
  bool has_slice = false;
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t header = starts[k] + (stream[starts[k] + 2] == 1 ? 3 : 4);
    if (header >= stream.size()) break;
    const int type = stream[header] & 0x1f;
    const bool slice = type == 1 || type == 5;
    const bool first_slice = slice && header + 1 < stream.size() && (stream[header + 1] & 0x80) != 0;
    if (has_slice && (!slice || first_slice)) {
      units.emplace_back(begin, starts[k]);
      begin = starts[k];
      has_slice = false;
    }
    has_slice = has_slice || slice;
  }
  if (begin < stream.size()) units.emplace_back(begin, stream.size());
  return units;
}

struct DecodedStream {
  std::vector<std::string> md5;
  std::vector<int32_t> states;  // DecodeFrameNoDelay's result per access unit
  bool chroma_grey = true;      // every chroma sample 128
};

// The md5 of an output picture's I420 samples, as ffmpeg's framemd5 takes it.
inline std::string FrameMd5(unsigned char* const* planes, const wels::SWelsDecBufferInfo& info) {
  std::string frame;
  for (int p = 0; p < 3; ++p) {
    const int w = p == 0 ? info.iWidth : info.iWidth / 2;
    const int h = p == 0 ? info.iHeight : info.iHeight / 2;
    const int stride = info.iStride[p == 0 ? 0 : 1];
    for (int r = 0; r < h; ++r) frame.append(reinterpret_cast<const char*>(planes[p] + r * stride), w);
  }
  return kiv_test::Md5Hex(frame);
}

// Decodes the stream access unit by access unit under the CPU word `cpu`
// (host: the detected one) with the slice stage `stage` (null: the
// decoder's own) and the concealment method (the H.264 decoder wrapper's is
// 2): the result of each unit, and each output picture handed to
// on_picture(planes, info). Empty when the decoder cannot start.
// With `screen_content` the decoder takes the encoder's intra block copy
// (its screen-content switch).
template <typename OnPicture>
std::vector<int32_t> DecodeAccessUnits(const std::vector<uint8_t>& stream, bool host_cpu, uint32_t cpu,
                                       const wels::SSliceStage* stage, OnPicture on_picture,
                                       int concealment = 0, bool screen_content = false) {
  std::unique_ptr<wels::ScopedCpuFeatureOverrideForTesting> word;
  if (!host_cpu) word.reset(new wels::ScopedCpuFeatureOverrideForTesting(cpu));
  wels::CWelsDecoder decoder;
  decoder.SetSliceStage(stage);
  wels::SDecodingParam param = {};
  param.uiTargetDqLayer = 255;
  param.eErrorConMethod = concealment;
  param.bScreenContentMode = screen_content;
  std::vector<int32_t> states;
  if (decoder.Initialize(&param) != 0) return states;
  for (const auto& range : AccessUnitRanges(stream)) {
    unsigned char* planes[3] = {nullptr, nullptr, nullptr};
    wels::SWelsDecBufferInfo info = {};
    states.push_back(decoder.DecodeFrameNoDelay(stream.data() + range.first,
                                                static_cast<int>(range.second - range.first), planes, &info));
    if (info.iBufferStatus == 1) on_picture(planes, info);
  }
  return states;
}

// The stream decoded under the CPU word `cpu` (host: the detected one) and
// the concealment method.
inline DecodedStream DecodeStream(const std::vector<uint8_t>& stream, bool host_cpu, uint32_t cpu = 0,
                                  int concealment = 0, bool screen_content = false) {
  DecodedStream out;
  out.states = DecodeAccessUnits(
      stream, host_cpu, cpu, nullptr,
      [&](unsigned char* const* planes, const wels::SWelsDecBufferInfo& info) {
    for (int p = 1; p < 3; ++p) {
      for (int r = 0; r < info.iHeight / 2; ++r) {
        for (int c = 0; c < info.iWidth / 2; ++c) out.chroma_grey &= planes[p][r * info.iStride[1] + c] == 128;
      }
    }
    out.md5.push_back(FrameMd5(planes, info));
      },
      concealment, screen_content);
  return out;
}

}  // namespace wels_test

#endif  // CODEC_DECODER_TEST_FRAME_MD5_H_

#ifndef CODEC_ENCODER_CORE_RUN_TEST_SUPPORT_H_
#define CODEC_ENCODER_CORE_RUN_TEST_SUPPORT_H_

// Whole frames through the encoder core for tests: an ffmpeg test pattern
// as the source, the stream and the reconstruction dump in a temporary
// directory, and ffmpeg's view of them.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "codec/api/codec_app_def.h"
#include "codec/api/codec_def.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_lifecycle.h"
#include "codec/encoder/frame_driver.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/skip_decision_test_support.h"
#include "codec/encoder/source_picture_test_support.h"
#include "codec/encoder/svc_encoder.h"
#include "test/support/video_tools.h"

namespace wels_test {

using namespace wels;

// The frames of one run: what each call answered and put out.
struct SFrameResult {
  int32_t iResult;
  int eFrameType;
  std::vector<SLayerBsInfo> sLayers;  // copies; their pointers are stale after the run
  float fPsnrY;
  std::vector<std::vector<int>> nal_lengths;  // per layer
  std::vector<uint8_t> bytes;                 // every layer's NAL units
};

// ffmpeg's PSNR-Y of each picture of an H.264 stream, decoded with
// -xerror, against the I420 picture of `size` in the same place of `source`;
// `stats` is the file ffmpeg writes them to.
inline std::vector<double> FfmpegStreamPsnrY(const std::string& stream, const std::string& source,
                                             const std::string& size, const std::string& stats) {
  kiv_test::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-xerror", "-f", "h264", "-i", stream, "-f",
                     "rawvideo", "-pix_fmt", "yuv420p", "-s", size, "-i", source, "-lavfi", "psnr=stats_file=" + stats,
                     "-f", "null", "-"});
  std::vector<double> values;
  const std::vector<uint8_t> text = kiv_test::ReadFileBytes(stats);
  const std::string all(text.begin(), text.end());
  for (size_t at = all.find("psnr_y:"); at != std::string::npos; at = all.find("psnr_y:", at + 1))
    values.push_back(atof(all.c_str() + at + 7));
  return values;
}

// An encoder core over a temporary directory: the source pattern made by
// ffmpeg, the stream and the reconstruction dump written there.
class CoreRun {
 public:
  CoreRun() {
    char dir[] = "/tmp/enc_frames_XXXXXX";
    if (mkdtemp(dir) != nullptr) dir_ = dir;
  }
  ~CoreRun() {
    if (!dir_.empty()) kiv_test::RunTool({"rm", "-rf", dir_});
  }

  static SWelsEncParamExt Defaults(int width, int height) {
    SWelsEncParamExt p;
    FillDefaultParams(&p);
    p.iPicWidth = width;
    p.iPicHeight = height;
    p.iTargetBitrate = 500000;
    p.iRCMode = RC_OFF_MODE;
    p.fMaxFrameRate = 30;
    p.sSpatialLayers[0].iVideoWidth = width;
    p.sSpatialLayers[0].iVideoHeight = height;
    p.sSpatialLayers[0].fFrameRate = 30;
    p.sSpatialLayers[0].iSpatialBitrate = 500000;
    return p;
  }
  // The defaults at a fixed QP with a complexity mode and a slice layout:
  // without adaptive quantisation, which moves a P picture's QP.
  static SWelsEncParamExt Coded(int width, int height, int qp, int complexity, int slice_mode, int slices) {
    SWelsEncParamExt p = Defaults(width, height);
    p.bEnableAdaptiveQuant = false;
    p.sSpatialLayers[0].iDLayerQp = qp;
    p.iComplexityMode = static_cast<ECOMPLEXITY_MODE>(complexity);
    p.sSpatialLayers[0].sSliceArgument.uiSliceMode = static_cast<SliceModeEnum>(slice_mode);
    p.sSpatialLayers[0].sSliceArgument.uiSliceNum = slices;
    return p;
  }

  // Encodes `frames` pictures of the lavfi graph `pattern` (its size
  // appended unless it names its own) at the source size, by default the
  // layer's; false when a step failed.
  bool Encode(const SWelsEncParamExt& ext, const std::string& pattern, int frames, bool dump = true) {
    width_ = ext.sSpatialLayers[0].iVideoWidth;
    height_ = ext.sSpatialLayers[0].iVideoHeight;
    const int src_w = source_width > 0 ? source_width : width_;
    const int src_h = source_height > 0 ? source_height : height_;
    const std::string size = std::to_string(src_w) + "x" + std::to_string(src_h);
    const std::string graph = pattern.find('=') != std::string::npos ? pattern : pattern + "=size=" + size + ":rate=30";
    const std::string source_path = dir_ + "/source.yuv";
    const std::string made =
        kiv_test::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", graph, "-frames:v",
                           std::to_string(frames), "-pix_fmt", "yuv420p", "-f", "rawvideo", "-y", source_path});
    const std::vector<uint8_t> source = kiv_test::ReadFileBytes(source_path);
    const size_t frame_bytes = static_cast<size_t>(src_w) * src_h * 3 / 2;
    if (source.size() != frame_bytes * frames) {
      error = "the source has " + std::to_string(source.size()) + " bytes; ffmpeg said: " + made;
      return false;
    }

    SWelsSvcCodingParam param;
    memset(&param, 0, sizeof param);
    TranslateParamExt(ext, &param);
    param.bEnableReconDump = dump;
    snprintf(param.sLayerInternals[0].sRecFileName, sizeof param.sLayerInternals[0].sRecFileName, "%s/rec.yuv",
             dir_.c_str());
    sWelsEncCtx* context = nullptr;
    services_.decision = inter_decision;
    if (WelsInitEncoderExt(&context, &param, log.context(), nullptr, &services_) != 0) return false;
    if (after_init != nullptr) after_init(context);
    for (int f = 0; f < frames; ++f) {
      uint8_t* base = const_cast<uint8_t*>(source.data()) + frame_bytes * f;
      SWelsSourcePicture pic = I420Picture(base, src_w, src_h, f * 33);
      if (f == force_idr_at) ForceCodingIDR(context, 0);
      if (before_frame) before_frame(context, f);
      SWelsFrameBsInfo out = {};
      SFrameResult result{WelsEncoderEncodeExt(context, &out, &pic), out.eFrameType, {}, 0, {}, {}};
      for (int l = 0; l < out.iLayerNum; ++l) {
        const SLayerBsInfo& layer = out.sLayerInfo[l];
        int bytes = 0;
        for (int n = 0; n < layer.iNalCount; ++n) bytes += layer.pNalLengthInByte[n];
        stream_.insert(stream_.end(), layer.pBsBuf, layer.pBsBuf + bytes);
        result.bytes.insert(result.bytes.end(), layer.pBsBuf, layer.pBsBuf + bytes);
        result.sLayers.push_back(layer);
        result.nal_lengths.emplace_back(layer.pNalLengthInByte, layer.pNalLengthInByte + layer.iNalCount);
        if (layer.uiLayerType == 1) result.fPsnrY = layer.rPsnr[0];
      }
      results.push_back(result);
      if (stop_at_failure && result.iResult != 0) break;
      // The interface class keeps the output time stamp for the next call.
      context->sCoreState.iLastTimeStamp = out.uiTimeStamp;
    }
    WelsUninitEncoderExt(&context);
    return kiv_test::WriteFileBytes(StreamPath(), stream_);
  }

  std::string Size() const { return std::to_string(width_) + "x" + std::to_string(height_); }
  std::string StreamPath() const { return dir_ + "/ours.264"; }
  std::string SourcePath() const { return dir_ + "/source.yuv"; }
  std::vector<std::string> Decoded() const { return kiv_test::FrameMd5(StreamPath(), {"-f", "h264"}); }
  std::vector<std::string> Dumped() const {
    return kiv_test::FrameMd5(dir_ + "/rec.yuv", {"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", Size()});
  }
  // ffmpeg's error lines while decoding the stream.
  std::string DecodeErrors() const {
    return kiv_test::RunTool(
        {"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "h264", "-i", StreamPath(), "-f", "null", "-"});
  }
  // ffmpeg's per-frame PSNR-Y of the decoded stream against the source.
  std::vector<double> FfmpegPsnrY() const {
    return FfmpegStreamPsnrY(StreamPath(), SourcePath(), Size(), dir_ + "/psnr.txt");
  }

  wels_test::LogRecorder log;
  std::vector<SFrameResult> results;
  int force_idr_at = -1;
  int source_width = 0;  // 0: the layer's size
  int source_height = 0;
  bool stop_at_failure = false;
  PInterMdFunc inter_decision = SkipAtZeroVector;
  void (*after_init)(sWelsEncCtx* context) = nullptr;  // to script the rate control
  // Runs before each frame's encode call, e.g. to hand in receiver feedback.
  std::function<void(sWelsEncCtx* context, int frame)> before_frame;
  std::string error;  // why Encode failed before the encoder ran

 private:
  SkipDecisionServices services_;
  std::string dir_;
  std::vector<uint8_t> stream_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace wels_test

#endif  // CODEC_ENCODER_CORE_RUN_TEST_SUPPORT_H_

#ifndef CODEC_ENCODER_PARAM_TEST_SUPPORT_H_
#define CODEC_ENCODER_PARAM_TEST_SUPPORT_H_

// Test helpers of the coding parameters (header only, for the tests and the
// fuzzer): the caller's default record and a log context keeping every line.

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <mutex>
#include <string>
#include <vector>

#include "codec/common/trace.h"
#include "codec/encoder/encoder_lifecycle.h"
#include "codec/encoder/encoder_services.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/svc_encoder.h"

namespace wels_test {

// The encoder interface's defaults with one camera layer of width x height
// at `fps`, a GOP of one, bitrate rate control at `bitrate`, and the
// temporal settings the encoder class derives for them.
inline wels::SWelsSvcCodingParam DefaultCodingParam(int width = 640, int height = 480, float fps = 30.0f,
                                                    int bitrate = 1000000) {
  wels::SWelsSvcCodingParam p;
  memset(&p, 0, sizeof(p));
  wels::FillDefaultParams(&p);
  p.iPicWidth = width;
  p.iPicHeight = height;
  p.iTargetBitrate = bitrate;
  p.iRCMode = wels::RC_BITRATE_MODE;
  p.fMaxFrameRate = fps;
  p.sSpatialLayers[0].iVideoWidth = width;
  p.sSpatialLayers[0].iVideoHeight = height;
  p.sSpatialLayers[0].fFrameRate = fps;
  p.sSpatialLayers[0].iSpatialBitrate = bitrate;
  for (wels::SSpatialLayerInternal& internal : p.sLayerInternals) {
    internal.fInputFrameRate = fps;
    internal.fOutputFrameRate = fps;
    internal.iActualWidth = width;
    internal.iActualHeight = height;
  }
  p.uiGopSize = 1;
  return p;
}

// An encoder core from the caller's record through the interface class's
// translation and this build's services; null when initialisation failed.
inline wels::sWelsEncCtx* OpenEncoderCore(const wels::SWelsEncParamExt& ext, wels::SLogContext* log) {
  wels::SWelsSvcCodingParam param;
  memset(&param, 0, sizeof param);
  wels::TranslateParamExt(ext, &param);
  wels::sWelsEncCtx* context = nullptr;
  if (wels::WelsInitEncoderExt(&context, &param, log, nullptr, wels::DefaultEncoderServices()) != 0) return nullptr;
  return context;
}

struct LoggedLine {
  int level;
  std::string text;  // without the prefix and the level word
};

class LogRecorder {
 public:
  LogRecorder() : context_{&LogRecorder::Capture, this, nullptr} {}
  LogRecorder(const LogRecorder&) = delete;
  LogRecorder& operator=(const LogRecorder&) = delete;

  wels::SLogContext* context() { return &context_; }
  const std::vector<LoggedLine>& lines() const { return lines_; }
  void Clear() { lines_.clear(); }
  // A line of that level with exactly that text.
  bool Has(int level, const std::string& text) const {
    for (const LoggedLine& line : lines_) {
      if (line.level == level && line.text == text) return true;
    }
    return false;
  }
  bool AnyContains(const std::string& part) const {
    for (const LoggedLine& line : lines_) {
      if (line.text.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::string Dump() const {
    std::string out;
    for (const LoggedLine& line : lines_) out += std::to_string(line.level) + " " + line.text + "\n";
    return out;
  }

 private:
  static void Capture(void* recorder, int32_t level, const char* format, va_list args) {
    char text[wels::kMaxLogLineBytes];
    vsnprintf(text, sizeof(text), format, args);
    std::string line = text;
    // "[OpenH264] this = 0x..., Warning:" and the message.
    const size_t comma = line.find(", ");
    const size_t colon = comma == std::string::npos ? std::string::npos : line.find(':', comma);
    if (colon != std::string::npos) line = line.substr(colon + 1);
    // Slice tasks log from the pool's threads.
    LogRecorder* self = static_cast<LogRecorder*>(recorder);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->lines_.push_back({level, line});
  }

  wels::SLogContext context_;
  std::mutex mutex_;  // guards lines_ while an encoder runs
  std::vector<LoggedLine> lines_;
};

}  // namespace wels_test

#endif  // CODEC_ENCODER_PARAM_TEST_SUPPORT_H_

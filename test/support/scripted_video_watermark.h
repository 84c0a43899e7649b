/*
 * Replaces the watermark drawers made by the factory with ones that log their calls and paint a
 * plain rectangle. The drawers of one installation share a script: a test sets the results in it
 * and reads back what was decoded, configured and drawn. Since each drawer holds the script by
 * shared_ptr, a drawer that outlives the installer can still use it.
 */
#ifndef TEST_SUPPORT_SCRIPTED_VIDEO_WATERMARK_H_
#define TEST_SUPPORT_SCRIPTED_VIDEO_WATERMARK_H_

#include <stdint.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ua/video_process/video_watermark.h"
#include "webrtc/rtc_base/mutex.h"

namespace kiv_test {

// What every scripted drawer of a test saw, and how it answers.
struct WatermarkScript {
  // Guards the fields below, which the drawers use under it; a test must take it too while drawers
  // may be running.
  rtc::Mutex mutex;
  int decode_result = 0;
  bool draw_result = true;
  std::vector<std::string> decoded;  // the paths or the image bytes
  std::vector<EffectConfig> configs;
  int drawn = 0;
  int drawn_preview = 0;
};

// A watermark drawer that decodes nothing and draws the landscape
// rectangle (pixels, or fractions of the frame when normalised) as luma
// 235, mirrored for the preview.
class ScriptedVideoWaterMark : public VideoWaterMarkImp {
 public:
  static constexpr uint8_t kLuma = 235;

  explicit ScriptedVideoWaterMark(std::shared_ptr<WatermarkScript> script)
      : script_(std::move(script)) {}

  int DecodePNG(const std::string& path, float) override {
    rtc::MutexLock lock(&script_->mutex);
    script_->decoded.push_back(path);
    return script_->decode_result;
  }
  int DecodePNG(const uint8_t* bytes, int length, float) override {
    rtc::MutexLock lock(&script_->mutex);
    script_->decoded.push_back(std::string(reinterpret_cast<const char*>(bytes), length));
    return script_->decode_result;
  }
  void SetConfig(const EffectConfig& config) override {
    rtc::MutexLock lock(&script_->mutex);
    script_->configs.push_back(config);
    config_ = config;
  }
  bool ProcessFrame(bool preview, const I420Planes& frame) override {
    rtc::MutexLock lock(&script_->mutex);
    // Counted before the result is looked at, so refused draws count too.
    ++(preview ? script_->drawn_preview : script_->drawn);
    if (!script_->draw_result) return false;
    // Normalised values are scaled by the frame: at a width of 640, l_x 0.25 and l_w 0.25 give x
    // 160 and w 160, and the preview mirrors x to 640 - 160 - 160 = 320.
    const float sx = config_.normalized ? frame.width : 1.0f;
    const float sy = config_.normalized ? frame.height : 1.0f;
    const int w = static_cast<int>(config_.l_w * sx);
    const int h = static_cast<int>(config_.l_h * sy);
    int x = static_cast<int>(config_.l_x * sx);
    const int y = static_cast<int>(config_.l_y * sy);
    if (preview) x = frame.width - x - w;
    // The bounds are clamped to the frame, so a rectangle partly outside it is cut off at the
    // edge.
    for (int row = std::max(0, y); row < std::min(frame.height, y + h); ++row)
      for (int col = std::max(0, x); col < std::min(frame.width, x + w); ++col)
        frame.planes[0][row * frame.strides[0] + col] = kLuma;
    return true;
  }

 private:
  const std::shared_ptr<WatermarkScript> script_;
  EffectConfig config_;
};

// Installs scripted drawers for its lifetime.
class ScopedScriptedWatermarks {
 public:
  ScopedScriptedWatermarks() : script(std::make_shared<WatermarkScript>()) {
    std::shared_ptr<WatermarkScript> shared = script;
    SetVideoWaterMarkFactoryForTesting([shared] {
      return std::unique_ptr<VideoWaterMarkImp>(new ScriptedVideoWaterMark(shared));
    });
  }
  ~ScopedScriptedWatermarks() { SetVideoWaterMarkFactoryForTesting(nullptr); }

  const std::shared_ptr<WatermarkScript> script;
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_SCRIPTED_VIDEO_WATERMARK_H_

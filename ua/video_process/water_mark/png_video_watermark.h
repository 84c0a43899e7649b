#ifndef UA_VIDEO_PROCESS_WATER_MARK_PNG_VIDEO_WATERMARK_H_
#define UA_VIDEO_PROCESS_WATER_MARK_PNG_VIDEO_WATERMARK_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "ua/video_process/video_watermark.h"
#include "ua/video_process/water_mark/png_image.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// The PNG watermark of one source: the decoded image is placed by the
// configuration's landscape rectangle (fractions of the frame or pixels,
// times the scale), scaled once per frame size and configuration,
// optionally mirrored, and alpha-blended into the region of each I420
// frame under it, in place. Decoding runs outside the lock; installing the
// image, the configuration and the drawing run under it.
class PngVideoWaterMark : public VideoWaterMarkImp {
 public:
  PngVideoWaterMark();
  ~PngVideoWaterMark() override;

  // 0, or -1 keeping the image installed before. Alpha in [0, 1) scales
  // every alpha byte (truncating); any other alpha keeps the image's.
  int DecodePNG(const std::string& path, float alpha) override;
  int DecodePNG(const uint8_t* bytes, int length, float alpha) override;
  void SetConfig(const EffectConfig& config) override;
  // True when drawn; the frame is untouched otherwise.
  bool ProcessFrame(bool mirror, const I420Planes& frame) override;

 private:
  int Install(int decoded, PngImage image, float alpha);
  // Recomputes the placement for a new configuration, image or frame size;
  // false when the rectangle comes out below one pixel.
  bool Place(int32_t frame_width, int32_t frame_height) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // At most one of the two drawing errors per second.
  void RateLimitedError(const char* text) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  rtc::Mutex mutex_;
  EffectConfig config_ RTC_GUARDED_BY(mutex_);
  PngImage image_ RTC_GUARDED_BY(mutex_);
  bool dirty_ RTC_GUARDED_BY(mutex_) = true;
  int32_t placed_width_ RTC_GUARDED_BY(mutex_) = 0;
  int32_t placed_height_ RTC_GUARDED_BY(mutex_) = 0;
  // The placed image: ARGB (B, G, R, A bytes) of w x h at (x, y).
  std::vector<uint8_t> argb_ RTC_GUARDED_BY(mutex_);
  std::vector<uint8_t> mirrored_ RTC_GUARDED_BY(mutex_);
  float x_ RTC_GUARDED_BY(mutex_) = 0;
  float y_ RTC_GUARDED_BY(mutex_) = 0;
  int32_t w_ RTC_GUARDED_BY(mutex_) = 0;
  int32_t h_ RTC_GUARDED_BY(mutex_) = 0;
  // The frame region, converted, blended and converted back; reused.
  std::vector<uint8_t> region_i420_ RTC_GUARDED_BY(mutex_);
  std::vector<uint8_t> region_argb_ RTC_GUARDED_BY(mutex_);
  int64_t last_error_log_ms_ RTC_GUARDED_BY(mutex_) = 0;
};

#endif  // UA_VIDEO_PROCESS_WATER_MARK_PNG_VIDEO_WATERMARK_H_

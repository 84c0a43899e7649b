/*
 * Turns the SDK's beauty and watermark calls into EffectConfig records and hands them to the
 * controls it gets from the VideoProcessContainer singleton. Nothing is kept between calls: each
 * one asks for its control again and holds it by shared_ptr until it returns. The watermark calls
 * choose their stream through StreamKey and log before they look up the control, so a call is
 * logged even when no control exists.
 */
#include "ua/api/sdk_impl/modules/sdk_video_effect_ctl.h"

#include <string.h>

#include "ua/video_process/video_process_container.h"
#include "webrtc/rtc_base/logging.h"

#define EFFECT_CTL_LOG RTC_LOG_TAG(LS_INFO, "PAAS_KIVSDK", "KivSDKInterfaceImpl")

namespace sdk_video_effect_ctl {
namespace {

constexpr float kSmoothRatio = 0.8f;

// Adding and clearing both build their key here, so a clear addresses the same stream as the add.
// There is no error case: 2 or -1 gives the camera key.
VideoStreamKey StreamKey(int source_type) {
  VideoStreamKey key;
  key.is_screen = source_type == 1 ? 1 : 0;
  return key;
}

// The image bytes as the log shows them: up to the first zero byte, never
// past the length.
std::string LoggedImage(const uint8_t* image, int length) {
  // A negative length must be caught here, since the cast to size_t would turn it into a huge
  // count.
  if (!image || length <= 0) return std::string();
  // The bytes need not end in a zero, so the search is bounded by the length. A PNG has its first
  // zero at index 8, right after the signature, so just those 8 bytes are logged.
  const void* zero = memchr(image, 0, static_cast<size_t>(length));
  const size_t shown = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - image)
                            : static_cast<size_t>(length);
  return std::string(reinterpret_cast<const char*>(image), shown);
}

}  // namespace

// Sends a complete record each time, so enabling, whitening and smoothness change together. The
// levels are not range-checked here, and -1 also means that the container has no beauty control.
int SetBeautyEffect(bool enabled, float whitening, float smoothness) {
  std::shared_ptr<BeautyFilterControl> beauty = VideoProcessContainer::Instance()->beauty_control();
  if (!beauty) return -1;
  EffectConfig record;
  record.enabled = enabled;
  record.whitening = whitening;
  record.smoothness = smoothness;
  record.smooth_ratio = kSmoothRatio;
  return beauty->UpdateBeautyConfig(record);
}

int AddVideoWatermark(int source_type, const std::string& url, const uint8_t* image, int length,
                      const SdkWatermarkConfig& config) {
  const VideoStreamKey key = StreamKey(source_type);
  EffectConfig record;
  record.enabled = true;
  record.visible_in_preview = config.visible_in_preview;
  record.url = url;
  // A non-empty url wins and the image bytes are then ignored. With neither given, the record
  // still goes on without a source, and the control's answer decides.
  if (url.empty() && image && length > 0) record.image_data.assign(image, image + length);
  record.alpha = config.alpha;
  record.normalized = config.normalized;
  record.scale = 1.0f;
  // Both rectangles are passed on as given, together with the normalized flag; nothing is
  // converted or checked here.
  record.p_x = config.portrait_x;
  record.p_y = config.portrait_y;
  record.p_w = config.portrait_w;
  record.p_h = config.portrait_h;
  record.l_x = config.landscape_x;
  record.l_y = config.landscape_y;
  record.l_w = config.landscape_w;
  record.l_h = config.landscape_h;
  if (url.empty()) {
    EFFECT_CTL_LOG << "AddVideoWatermark  is_screen: " << static_cast<int>(key.is_screen)
                   << " visibleInPreview: " << config.visible_in_preview
                   << " imageData: " << LoggedImage(image, length) << " imageLength: " << length
                   << " alpha: " << config.alpha << " p_x: " << record.p_x
                   << " p_y: " << record.p_y << " p_w: " << record.p_w << " p_h: " << record.p_h
                   << " l_x: " << record.l_x << " l_y: " << record.l_y << " l_w: " << record.l_w
                   << " l_h: " << record.l_h;
  } else {
    EFFECT_CTL_LOG << "AddVideoWatermark  is_screen: " << static_cast<int>(key.is_screen)
                   << " visibleInPreview: " << config.visible_in_preview << " url: " << url
                   << " p_x: " << record.p_x << " p_y: " << record.p_y << " p_w: " << record.p_w
                   << " p_h: " << record.p_h << " l_x: " << record.l_x << " l_y: " << record.l_y
                   << " l_w: " << record.l_w << " l_h: " << record.l_h;
  }
  std::shared_ptr<WaterMarkControl> watermark =
      VideoProcessContainer::Instance()->watermark_control();
  return watermark ? watermark->AddWaterMark(key, record) : -1;
}

int ClearVideoWatermark(int source_type) {
  const VideoStreamKey key = StreamKey(source_type);
  EFFECT_CTL_LOG << "ClearVideoWatermark  is_screen: " << static_cast<int>(key.is_screen);
  std::shared_ptr<WaterMarkControl> watermark =
      VideoProcessContainer::Instance()->watermark_control();
  // Without a control there is nothing to clear, so this counts as success, whereas adding returns
  // -1.
  return watermark ? watermark->ClearVideoWatermark(key) : 0;
}

}  // namespace sdk_video_effect_ctl

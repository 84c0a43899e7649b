#include "ua/video_process/video_watermark.h"

#include <utility>

#include "ua/video_process/water_mark/png_video_watermark.h"
#include "webrtc/rtc_base/mutex.h"

namespace {

rtc::Mutex g_factory_mutex;
std::function<std::unique_ptr<VideoWaterMarkImp>()> g_factory RTC_GUARDED_BY(g_factory_mutex);

}  // namespace

std::unique_ptr<VideoWaterMarkImp> CreateVideoWaterMark() {
  {
    rtc::MutexLock lock(&g_factory_mutex);
    if (g_factory) return g_factory();
  }
  return std::unique_ptr<VideoWaterMarkImp>(new PngVideoWaterMark());
}

void SetVideoWaterMarkFactoryForTesting(std::function<std::unique_ptr<VideoWaterMarkImp>()> factory) {
  rtc::MutexLock lock(&g_factory_mutex);
  g_factory = std::move(factory);
}

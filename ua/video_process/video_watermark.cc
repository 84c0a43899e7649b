#include "ua/video_process/video_watermark.h"

#include <utility>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/mutex.h"

namespace {

rtc::Mutex g_factory_mutex;
std::function<std::unique_ptr<VideoWaterMarkImp>()> g_factory RTC_GUARDED_BY(g_factory_mutex);

// Stands in for the PNG watermark drawer until it is built: every image
// fails to load, so no watermark is ever drawn.
class UnavailableWaterMark : public VideoWaterMarkImp {
 public:
  int DecodePNG(const std::string&, float) override { return Refuse(); }
  int DecodePNG(const uint8_t*, int, float) override { return Refuse(); }
  void SetConfig(const EffectConfig&) override {}
  bool ProcessFrame(bool, const I420Planes&) override { return false; }

 private:
  static int Refuse() {
    RTC_LOG_TAG(LS_ERROR, "PAAS_KIVSDK", "VideoWaterMarkImp")
        << "DecodePNG---not available yet: no PNG watermark drawer in this build";
    return -1;
  }
};

}  // namespace

std::unique_ptr<VideoWaterMarkImp> CreateVideoWaterMark() {
  {
    rtc::MutexLock lock(&g_factory_mutex);
    if (g_factory) return g_factory();
  }
  return std::unique_ptr<VideoWaterMarkImp>(new UnavailableWaterMark());
}

void SetVideoWaterMarkFactoryForTesting(std::function<std::unique_ptr<VideoWaterMarkImp>()> factory) {
  rtc::MutexLock lock(&g_factory_mutex);
  g_factory = std::move(factory);
}

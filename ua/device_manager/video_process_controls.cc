#include "ua/device_manager/video_process_controls.h"

#include "ua/video_process/video_effect.h"
#include "ua/video_process/video_effect_manager.h"
#include "ua/video_process/video_process_container.h"
#include "webrtc/rtc_base/logging.h"

#define FILTER_LOG(sev) RTC_LOG_TAG(sev, "PAAS_DM", "ExternalFilterControl")

int ExternalFilterControl::UpdateFilter(const ExternalFilterUpdate& update) {
  FILTER_LOG(LS_INFO) << "UpdateFilter";
  EffectConfig config;
  config.kind = EffectConfig::kExternalFilter;
  config.enabled = update.detect_on;
  config.filter = update.detect_on ? update.detect_observer : nullptr;
  const VideoStreamKey camera;  // the local camera: empty call id, not a screen
  FILTER_LOG(LS_INFO) << "UpdateFilter";
  {
    rtc::MutexLock lock(&mutex_);
    current_ = update;
  }
  std::shared_ptr<VideoEffectManager> effects = VideoProcessContainer::Instance()->effect_manager();
  std::shared_ptr<VideoEffect> effect = effects ? effects->FindEffectIter(camera) : nullptr;
  if (!update.detect_on) {
    if (effect) effect->RemoveConfigs(EffectConfig::kExternalFilter);
    return 0;
  }
  if (!effect) return -1;
  EffectConfig existing;
  if (effect->FindConfig(EffectConfig::kExternalFilter, &existing)) return effect->UpdateEffect(config);
  return effect->AddOrUpdate(config);
}

ExternalFilterUpdate ExternalFilterControl::current() {
  rtc::MutexLock lock(&mutex_);
  return current_;
}

#include "ua/video_process/video_process_container.h"

VideoProcessContainer* VideoProcessContainer::Instance() {
  static VideoProcessContainer* const instance = new VideoProcessContainer();
  return instance;
}

void VideoProcessContainer::Create() {
  rtc::MutexLock lock(&mutex_);
  if (!effect_manager_) effect_manager_ = std::make_shared<VideoEffectManager>();
  // The controls keep the manager alive as long as they live.
  if (!beauty_control_) {
    std::shared_ptr<VideoEffectManager> effects = effect_manager_;
    beauty_control_ = std::shared_ptr<BeautyFilterControl>(
        new BeautyFilterControl(effects.get()), [effects](BeautyFilterControl* c) { delete c; });
  }
  if (!observer_list_) observer_list_ = std::make_shared<VideoFrameObserverList>();
  if (!watermark_control_) {
    std::shared_ptr<VideoEffectManager> effects = effect_manager_;
    watermark_control_ = std::shared_ptr<WaterMarkControl>(
        new WaterMarkControl(effects.get()), [effects](WaterMarkControl* c) { delete c; });
  }
}

void VideoProcessContainer::Destroy() {
  rtc::MutexLock lock(&mutex_);
  effect_manager_.reset();
  beauty_control_.reset();
  observer_list_.reset();
  watermark_control_.reset();
}

std::shared_ptr<VideoEffectManager> VideoProcessContainer::effect_manager() {
  rtc::MutexLock lock(&mutex_);
  return effect_manager_;
}

std::shared_ptr<BeautyFilterControl> VideoProcessContainer::beauty_control() {
  rtc::MutexLock lock(&mutex_);
  return beauty_control_;
}

std::shared_ptr<WaterMarkControl> VideoProcessContainer::watermark_control() {
  rtc::MutexLock lock(&mutex_);
  return watermark_control_;
}

std::shared_ptr<VideoFrameObserverList> VideoProcessContainer::observer_list() {
  rtc::MutexLock lock(&mutex_);
  return observer_list_;
}

std::shared_ptr<VideoEffect> VideoProcessContainer::GetEffectForStream(const VideoStreamKey& key) {
  std::shared_ptr<VideoEffectManager> effects = effect_manager();
  if (!effects) return nullptr;
  std::shared_ptr<VideoEffect> effect = effects->GetOrCreatEffect(key);
  EffectConfig record;
  if (std::shared_ptr<BeautyFilterControl> beauty = beauty_control())
    if (beauty->FindConfig(key, &record)) effect->AddOrUpdate(record);
  if (std::shared_ptr<WaterMarkControl> watermark = watermark_control())
    if (watermark->FindConfig(key, &record) && record.enabled) effect->AddOrUpdate(record);
  return effect;
}

/*
 * Merges partial updates, beauty values or texture observer, into a stored record and passes the
 * result to the stream's effect. UpdateBeautyConfigInternal picks one of three ways:
 * AddBeautyFilter for a first switch-on, a merge while something is still on, RemoveBeautyFilter
 * when nothing is. Records change under mutex_, and the effect is looked up and called after the
 * lock is released, so this mutex is never held while the effect's own lock is taken.
 */
#include "ua/video_process/beauty_filter_control.h"

#include "ua/video_process/video_effect_manager.h"
#include "webrtc/rtc_base/logging.h"

#define BEAUTY_LOG RTC_LOG_TAG(LS_INFO, "PAAS_DM", "BeautyFilterControl")

BeautyFilterControl::BeautyFilterControl(VideoEffectManager* effects) : effects_(effects) {}

// The pointer leads into stored_, so it holds only under the lock and until a record is added or
// erased.
EffectConfig* BeautyFilterControl::FindLocked(const VideoStreamKey& key) {
  for (EffectConfig& record : stored_)
    if (SameStream(record.key, key)) return &record;
  return nullptr;
}

int BeautyFilterControl::UpdateBeautyConfig(const EffectConfig& record) {
  BEAUTY_LOG << "UpdateBeautyConfig";
  EffectConfig beauty = record;
  beauty.kind = EffectConfig::kBeauty;
  // A default key has no call id and is_screen 0, which is how the local camera is named.
  return UpdateBeautyConfigInternal(VideoStreamKey(), beauty);
}

int BeautyFilterControl::UpdateBeautyConfigInternal(const VideoStreamKey& key,
                                                    const EffectConfig& record) {
  BEAUTY_LOG << "UpdateBeautyConfig";
  EffectConfig updated;
  bool found = false;
  bool stays_on = false;
  {
    rtc::MutexLock lock(&mutex_);
    EffectConfig* old = FindLocked(key);
    found = old != nullptr;
    if (old) {
      // texture_update says which half the caller sets; the other switch comes from the stored
      // record. With beauty on, switching texture off gives false || true, so the record stays.
      stays_on = record.texture_update ? record.texture_enabled || old->enabled
                                       : record.enabled || old->texture_enabled;
    }
    if (stays_on) {
      old->dirty = true;
      old->kind = EffectConfig::kBeauty;
      if (record.texture_update) {
        old->texture_enabled = record.texture_enabled;
        old->texture_observer = record.texture_observer;
      } else {
        old->enabled = record.enabled;
        old->whitening = record.whitening;
        old->smoothness = record.smoothness;
        old->smooth_ratio = record.smooth_ratio;
      }
      old->texture_update = record.texture_update;
      // Copied under the lock because old may dangle once it is released.
      updated = *old;
    }
  }
  if (!found) return record.enabled || record.texture_enabled ? AddBeautyFilter(key, record) : -1;
  std::shared_ptr<VideoEffect> effect = effects_->FindEffectIter(key);
  if (!stays_on) {
    if (effect) effect->RemoveConfigs(EffectConfig::kBeauty);
    RemoveBeautyFilter(key);
    return 0;
  }
  // The merged record is already stored here, so -1 does not undo it.
  if (!effect) return -1;
  EffectConfig existing;
  return effect->FindConfig(EffectConfig::kBeauty, &existing) ? effect->UpdateEffect(updated)
                                                              : effect->AddOrUpdate(updated);
}

int BeautyFilterControl::AddBeautyFilter(const VideoStreamKey& key, const EffectConfig& record) {
  EffectConfig stored;
  {
    rtc::MutexLock lock(&mutex_);
    // The caller's lookup ran under an earlier lock, so the key is checked again before adding.
    if (FindLocked(key)) {
      BEAUTY_LOG << "AddBeautyFilter";
      return -1;
    }
    stored.dirty = true;
    stored.kind = EffectConfig::kBeauty;
    stored.enabled = record.enabled;
    stored.whitening = record.whitening;
    stored.smoothness = record.smoothness;
    stored.smooth_ratio = record.smooth_ratio;
    stored.texture_enabled = record.texture_enabled;
    stored.texture_observer = record.texture_observer;
    stored.texture_update = record.texture_update;
    stored_.push_back(stored);
  }
  std::shared_ptr<VideoEffect> effect = effects_->FindEffectIter(key);
  return effect ? effect->AddOrUpdate(stored) : 0;
}

int BeautyFilterControl::RemoveBeautyFilter(const VideoStreamKey& key) {
  rtc::MutexLock lock(&mutex_);
  for (auto it = stored_.begin(); it != stored_.end(); ++it) {
    if (SameStream(it->key, key)) {
      stored_.erase(it);
      BEAUTY_LOG << "RemoveBeautyFilter callid:" << key.call_id
                 << " is_screen:" << static_cast<int>(key.is_screen);
      // erase made the iterator invalid, so the loop must end here.
      break;
    }
  }
  return 0;
}

bool BeautyFilterControl::FindConfig(const VideoStreamKey& key, EffectConfig* record) {
  rtc::MutexLock lock(&mutex_);
  const EffectConfig* found = FindLocked(key);
  if (found) *record = *found;
  return found != nullptr;
}

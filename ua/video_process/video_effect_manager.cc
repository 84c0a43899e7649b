/*
 * Maps stream keys to shared effects, so that callers asking for the same stream work on the same
 * object. The list is guarded by mutex_, but an effect is handed out as a shared_ptr and used
 * without that lock; one removed here lives on until its last holder lets go. Lookups and removal
 * compare different parts of the key.
 */
#include "ua/video_process/video_effect_manager.h"

#include <utility>

#include "webrtc/rtc_base/logging.h"

#define EFFECT_MANAGER_LOG RTC_LOG_TAG(LS_INFO, "PAAS_KIVSDK", "VideoEffectManager")

VideoEffectManager::VideoEffectManager() { EFFECT_MANAGER_LOG << "VideoEffectManager"; }

VideoEffectManager::~VideoEffectManager() { EFFECT_MANAGER_LOG << "~VideoEffectManager"; }

std::shared_ptr<VideoEffect> VideoEffectManager::GetOrCreatEffect(const VideoStreamKey& key) {
  std::shared_ptr<VideoEffect> effect;
  {
    rtc::MutexLock lock(&mutex_);
    // Lookup and insertion share one lock, so two callers with the same key get the same effect.
    effect = FindLocked(key);
    if (!effect) {
      effect = std::make_shared<VideoEffect>();
      entries_.push_back(Entry{key, effect});
    }
  }
  EFFECT_MANAGER_LOG << "GetOrCreatEffect callid:" << key.call_id
                     << " is_screen:" << static_cast<int>(key.is_screen);
  return effect;
}

std::shared_ptr<VideoEffect> VideoEffectManager::FindLocked(const VideoStreamKey& key) {
  for (const Entry& entry : entries_) {
    // Keys that differ in match_flag have separate effects; labels and aux fields are ignored.
    if (entry.key.call_id == key.call_id && entry.key.is_screen == key.is_screen &&
        entry.key.match_flag == key.match_flag)
      return entry.effect;
  }
  return nullptr;
}

std::shared_ptr<VideoEffect> VideoEffectManager::FindEffectIter(const VideoStreamKey& key) {
  rtc::MutexLock lock(&mutex_);
  if (entries_.empty()) {
    EFFECT_MANAGER_LOG << "FindEffectIter no find";
    return nullptr;
  }
  std::shared_ptr<VideoEffect> found = FindLocked(key);
  EFFECT_MANAGER_LOG << "FindEffectIter callid:" << key.call_id
                     << " is_screen:" << static_cast<int>(key.is_screen);
  return found;
}

std::shared_ptr<VideoEffect> VideoEffectManager::FindLocalEffect(bool is_screen) {
  rtc::MutexLock lock(&mutex_);
  // Any nonzero is_screen counts as a screen here, and match_flag is ignored, so the first local
  // entry of that sort wins.
  for (const Entry& entry : entries_)
    if (entry.key.call_id.empty() && (entry.key.is_screen != 0) == is_screen) return entry.effect;
  return nullptr;
}

int VideoEffectManager::RemoveEffect(const VideoStreamKey& key) {
  // Locals end in reverse order, so this has to be declared before the lock.
  std::vector<Entry> removed;  // effects end after the lock
  rtc::MutexLock lock(&mutex_);
  for (auto it = entries_.begin(); it != entries_.end();) {
    // match_flag is not compared, so entries that differ only in it are removed together.
    if (SameStream(it->key, key)) {
      removed.push_back(std::move(*it));
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  EFFECT_MANAGER_LOG << "FindEffectIter callid:" << key.call_id
                     << " is_screen:" << static_cast<int>(key.is_screen);
  return 0;
}

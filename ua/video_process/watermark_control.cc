/*
 * Keeps at most one watermark record per stream and passes each change to the matching local
 * VideoEffect, if there is one. AddWaterMark checks the rectangles, applies the record to the
 * effect and then stores it; ClearVideoWatermark disables the record, removes it from the effect
 * and then erases it. SetLocalFlip also remembers the flip for records added later. mutex_ guards
 * the records and the flip, and is not held during calls into the effects.
 */
#include "ua/video_process/watermark_control.h"

#include <math.h>

#include "ua/video_process/video_effect_manager.h"
#include "webrtc/rtc_base/logging.h"

#define WATERMARK_LOG(sev) RTC_LOG_TAG(sev, "PAAS_DM", "WaterMarkControl")

namespace {

// Fractions lie in [0, 1], pixels are 0 or more. Values that are not
// numbers or not finite are refused either way: no placement follows from
// them.
bool InRange(float value, bool normalized) {
  if (!isfinite(value)) return false;
  return normalized ? value >= 0.0f && value <= 1.0f : value >= 0.0f;
}

// One normalized flag covers both rectangles, so a pixel value of 100 in either refuses a
// configuration given in fractions, even if the other is valid.
bool RectanglesInRange(const EffectConfig& c) {
  for (float value : {c.p_x, c.p_y, c.p_w, c.p_h, c.l_x, c.l_y, c.l_w, c.l_h})
    if (!InRange(value, c.normalized)) return false;
  return true;
}

}  // namespace

WaterMarkControl::WaterMarkControl(VideoEffectManager* effects) : effects_(effects) {
  WATERMARK_LOG(LS_INFO) << "";
}

WaterMarkControl::~WaterMarkControl() {
  RTC_LOG_TAG(LS_INFO, "PAAS_DM", "~WaterMarkControl") << "";
}

// The caller must hold mutex_, and must not use the pointer after releasing it: adding or clearing
// a watermark changes stored_.
EffectConfig* WaterMarkControl::FindLocked(const VideoStreamKey& key) {
  for (EffectConfig& record : stored_)
    if (SameStream(record.key, key)) return &record;
  return nullptr;
}

// Expects mutex_ to be held. Finding nothing is normal, as on a stream's first AddWaterMark. It
// returns right after the erase, which invalidates the iterator.
void WaterMarkControl::RemoveConfigIter(const VideoStreamKey& key) {
  for (auto it = stored_.begin(); it != stored_.end(); ++it) {
    if (SameStream(it->key, key)) {
      stored_.erase(it);
      WATERMARK_LOG(LS_INFO) << "RemoveConfigIter callid:" << key.call_id
                             << " is_screen:" << static_cast<int>(key.is_screen);
      return;
    }
  }
}

int WaterMarkControl::AddWaterMark(const VideoStreamKey& key, const EffectConfig& config) {
  if (!RectanglesInRange(config)) {
    RTC_LOG_TAG(LS_ERROR, "PAAS_DM", "AddWaterMark")
        << "error config normalized:" << config.normalized << ",error config px:" << config.p_x
        << ",error config py:" << config.p_y << ",error config pw:" << config.p_w
        << ",error config ph:" << config.p_h << ",error config lx:" << config.l_x
        << ",error config ly:" << config.l_y << ",error config lw:" << config.l_w
        << ",error config lh:" << config.l_h;
    return -1;
  }
  EffectConfig record = config;
  // These fields are set here whatever the caller passed: the scale is always 1, and the flip
  // comes from the last SetLocalFlip.
  record.dirty = true;
  record.kind = EffectConfig::kWatermark;
  record.key = key;
  record.key.match_flag = 0;
  record.enabled = true;
  record.scale = 1.0f;
  {
    rtc::MutexLock lock(&mutex_);
    record.flipped = local_flip_;
  }
  // The watermark always goes to the local stream's effect.
  if (std::shared_ptr<VideoEffect> effect = effects_->FindLocalEffect(key.is_screen != 0)) {
    // If the effect refuses, nothing is stored and the stream's earlier record stays. Without an
    // effect the record is stored all the same, and FindConfig can hand it out.
    const int result = effect->AddOrUpdate(record);
    if (result != 0) return result;
  }
  // Removal and insertion share one lock, so FindConfig sees either the old record or the new one,
  // never a gap.
  rtc::MutexLock lock(&mutex_);
  RemoveConfigIter(key);
  stored_.push_back(record);
  return 0;
}

int WaterMarkControl::ClearVideoWatermark(const VideoStreamKey& key) {
  {
    rtc::MutexLock lock(&mutex_);
    EffectConfig* record = FindLocked(key);
    if (!record) {
      WATERMARK_LOG(LS_ERROR) << "ClearVideoWatermark No Find";
      // Nothing to clear counts as success, so clearing twice is harmless.
      return 0;
    }
    // Disabled before the lock is released, so a FindConfig during the effect call does not return
    // it as enabled.
    record->enabled = false;
    record->dirty = true;
  }
  WATERMARK_LOG(LS_ERROR) << "ClearVideoWatermark callid:" << key.call_id
                          << " is_screen:" << static_cast<int>(key.is_screen);
  if (std::shared_ptr<VideoEffect> effect = effects_->FindLocalEffect(key.is_screen != 0))
    effect->RemoveConfigs(EffectConfig::kWatermark);
  rtc::MutexLock lock(&mutex_);
  // Searched again instead of reusing the pointer from above, because the lock was released and
  // stored_ may have changed.
  for (auto it = stored_.begin(); it != stored_.end(); ++it) {
    if (SameStream(it->key, key)) {
      stored_.erase(it);
      break;
    }
  }
  WATERMARK_LOG(LS_INFO) << "ClearVideoWatermark callid:" << key.call_id
                         << " is_screen:" << static_cast<int>(key.is_screen);
  return 0;
}

int WaterMarkControl::SetLocalFlip(bool flip) {
  if (std::shared_ptr<VideoEffect> effect = effects_->FindLocalEffect(false))
    effect->SetWatermarkFlip(flip);
  rtc::MutexLock lock(&mutex_);
  // Only the record matching a default key is updated; other stored records keep their flip until
  // they are added again.
  VideoStreamKey local_camera;
  if (EffectConfig* record = FindLocked(local_camera)) record->flipped = flip;
  local_flip_ = flip;
  return 0;
}

bool WaterMarkControl::FindConfig(const VideoStreamKey& key, EffectConfig* record) {
  rtc::MutexLock lock(&mutex_);
  const EffectConfig* found = FindLocked(key);
  // Copied out under the lock, so the caller's record stays valid afterwards; it is untouched when
  // nothing is found.
  if (found) *record = *found;
  return found != nullptr;
}

/*
 * Keeps a stream's effect configurations in an ordered list and runs them over its I420 frames,
 * writing into the frame's own planes. A watermark takes two routes: its image is decoded when a
 * control adds or updates it, while later flip and scale changes only set dirty, and DrawWatermark
 * hands them to the drawer before the next draw. Public calls lock mutex_ and the private helpers
 * expect it held, so a control's decode and a frame being processed wait for each other.
 */
#include "ua/video_process/video_effect.h"

#include <math.h>

#include "ua/video_process/video_frame_sample.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

#define EFFECT_LOG(sev) RTC_LOG_TAG(sev, "PAAS_KIVSDK", "VideoEffect")

namespace {

// The writable planes of an I420 frame. The frames the effects see are the
// source's own buffers or the producer's own copy, drawn into in place.
I420Planes WritablePlanes(const RawVideoFrame& frame) {
  I420Planes planes;
  for (int i = 0; i < 3; ++i) {
    planes.planes[i] = const_cast<uint8_t*>(frame.planes[i]);
    planes.strides[i] = frame.strides[i];
  }
  planes.width = frame.width;
  planes.height = frame.height;
  return planes;
}

// Copies `config` into `target` for the kind's own fields.
void CopyWatermarkPlacement(const EffectConfig& config, EffectConfig* target) {
  // Leaves the target's kind, key, enabled, url and image bytes alone. A placement field added to
  // EffectConfig must be copied here too, or updates and DrawWatermark will not carry it.
  target->flipped = config.flipped;
  target->visible_in_preview = config.visible_in_preview;
  target->alpha = config.alpha;
  target->normalized = config.normalized;
  target->scale = config.scale;
  target->p_x = config.p_x;
  target->p_y = config.p_y;
  target->p_w = config.p_w;
  target->p_h = config.p_h;
  target->l_x = config.l_x;
  target->l_y = config.l_y;
  target->l_w = config.l_w;
  target->l_h = config.l_h;
}

void CopyBeauty(const EffectConfig& config, EffectConfig* target) {
  target->enabled = config.enabled;
  target->texture_enabled = config.texture_enabled;
  target->texture_update = config.texture_update;
  target->whitening = config.whitening;
  target->smoothness = config.smoothness;
  target->smooth_ratio = config.smooth_ratio;
  target->texture_observer = config.texture_observer;
}

}  // namespace

VideoEffect::VideoEffect() { EFFECT_LOG(LS_INFO) << "VideoEffect"; }

VideoEffect::~VideoEffect() { EFFECT_LOG(LS_INFO) << "~VideoEffect"; }

// AddOrUpdate never stores a second entry of a kind, so the first match is the only one. The
// pointer survives insertions, because the list holds owning pointers, but not RemoveConfigs.
EffectConfig* VideoEffect::Find(int32_t kind) {
  for (auto& config : configs_)
    if (config->kind == kind) return config.get();
  return nullptr;
}

bool VideoEffect::FindConfig(int32_t kind, EffectConfig* config) {
  rtc::MutexLock lock(&mutex_);
  const EffectConfig* found = Find(kind);
  if (found) *config = *found;
  return found != nullptr;
}

std::vector<int32_t> VideoEffect::ConfigKinds() {
  rtc::MutexLock lock(&mutex_);
  std::vector<int32_t> kinds;
  for (const auto& config : configs_) kinds.push_back(config->kind);
  return kinds;
}

int VideoEffect::LoadWatermark(const EffectConfig& config) {
  if (!watermark_drawer_) watermark_drawer_ = CreateVideoWaterMark();
  // A path wins over bytes when both are given.
  if (!config.url.empty()) return watermark_drawer_->DecodePNG(config.url, config.alpha);
  return watermark_drawer_->DecodePNG(config.image_data.data(),
                                      static_cast<int>(config.image_data.size()), config.alpha);
}

int VideoEffect::AddOrUpdate(const EffectConfig& config) {
  rtc::MutexLock lock(&mutex_);
  if (Find(config.kind)) return UpdateLocked(config);
  std::unique_ptr<EffectConfig> copy(new EffectConfig(config));
  switch (config.kind) {
    case EffectConfig::kExternalFilter:
      // A filter goes in front whatever came before: adding a watermark, then beauty, then a
      // filter gives the order filter, beauty, watermark.
      configs_.insert(configs_.begin(), std::move(copy));
      return 0;
    case EffectConfig::kBeauty: {
      // After an external filter, before everything else.
      auto at = configs_.begin();
      // There is at most one filter, so one step passes it.
      if (at != configs_.end() && (*at)->kind == EffectConfig::kExternalFilter) ++at;
      configs_.insert(at, std::move(copy));
      return 0;
    }
    case EffectConfig::kWatermark: {
      const int result = LoadWatermark(config);
      if (result == 0) watermark_drawer_->SetConfig(config);
      configs_.push_back(std::move(copy));
      return result;
    }
    default:
      // Other kinds are not stored: the copy ends here and the list is unchanged.
      return 0;
  }
}

int VideoEffect::UpdateEffect(const EffectConfig& config) {
  rtc::MutexLock lock(&mutex_);
  return UpdateLocked(config);
}

int VideoEffect::UpdateLocked(const EffectConfig& config) {
  EffectConfig* stored = Find(config.kind);
  if (!stored) {
    EFFECT_LOG(LS_INFO) << "UpdateEffect no find config";
    return -1;
  }
  switch (config.kind) {
    case EffectConfig::kWatermark: {
      // The image is decoded again on each update, even for a moved rectangle. If that fails, the
      // stored placement and dirty stay as they were.
      const int result = LoadWatermark(config);
      if (result == 0) {
        CopyWatermarkPlacement(config, stored);
        watermark_drawer_->SetConfig(config);
        stored->dirty = true;
      }
      return result;
    }
    case EffectConfig::kBeauty:
      CopyBeauty(config, stored);
      EFFECT_LOG(LS_INFO) << "UpdateEffect beauty";
      stored->dirty = true;
      return 0;
    case EffectConfig::kExternalFilter:
      stored->enabled = config.enabled;
      stored->filter = config.filter;
      EFFECT_LOG(LS_INFO) << "UpdateEffect buffer";
      stored->dirty = true;
      return 0;
    default:
      return 0;
  }
}

int VideoEffect::RemoveConfigs(int32_t kind) {
  rtc::MutexLock lock(&mutex_);
  for (auto it = configs_.begin(); it != configs_.end();) {
    if ((*it)->kind == kind)
      it = configs_.erase(it);
    else
      ++it;
  }
  // The decoded image goes with the drawer; LoadWatermark makes a new one for the next watermark.
  if (kind == EffectConfig::kWatermark) watermark_drawer_.reset();
  return 0;
}

WatermarkState VideoEffect::FollowWatermark(const float* ratio) {
  rtc::MutexLock lock(&mutex_);
  WatermarkState state;
  EffectConfig* watermark = Find(EffectConfig::kWatermark);
  if (!watermark) return state;
  state.present = true;
  state.visible_in_preview = watermark->visible_in_preview;
  state.flipped = watermark->flipped;
  // The tolerance keeps an unchanged ratio from setting dirty on each frame: going from 1.0 to 2.0
  // marks it once, and the next 2.0 differs by 0.
  if (ratio && fabs(static_cast<double>(watermark->scale) - static_cast<double>(*ratio)) > 1e-6) {
    watermark->scale = *ratio;
    watermark->dirty = true;
  }
  return state;
}

void VideoEffect::SetWatermarkFlip(bool flip) {
  rtc::MutexLock lock(&mutex_);
  EffectConfig* watermark = Find(EffectConfig::kWatermark);
  if (watermark && watermark->flipped != flip) {
    watermark->flipped = flip;
    watermark->dirty = true;
  }
}

void VideoEffect::DrawWatermark(EffectConfig* config, const I420Planes& planes, bool preview) {
  if (config->dirty) {
    if (watermark_drawer_) {
      // The placement only: the image stays the one the drawer decoded.
      EffectConfig placement;
      CopyWatermarkPlacement(*config, &placement);
      placement.url = config->url;
      watermark_drawer_->SetConfig(placement);
    }
    EFFECT_LOG(LS_INFO) << "update water config";
    config->dirty = false;
  }
  if (watermark_drawer_ && watermark_drawer_->ProcessFrame(preview, planes)) return;
  const int64_t now = rtc::TimeMillis();
  // The first failure is logged at once, later ones when more than 1000 ms have passed: with
  // failures at 5000, 6000 and 6001, the first and last are logged.
  if (!watermark_error_logged_ || now - last_watermark_error_ms_ > kWatermarkErrorIntervalMs) {
    EFFECT_LOG(LS_ERROR) << "error for watermark";
    watermark_error_logged_ = true;
    last_watermark_error_ms_ = now;
  }
}

void VideoEffect::RunFilter(const EffectConfig& config, const RawVideoFrame& frame,
                            const I420Planes& planes) {
  if (!config.enabled || !config.filter) return;
  // The sample points into the frame, so what the filter writes there is seen by later
  // configurations. Changes to the sample's size or rotation are lost, since it is a local.
  VideoFrameSample sample;
  for (int i = 0; i < 3; ++i) {
    sample.planes[i] = planes.planes[i];
    sample.strides[i] = planes.strides[i];
  }
  sample.width = frame.width;
  sample.height = frame.height;
  sample.rotation = frame.rotation;
  sample.timestamp = frame.timestamp_ms;
  sample.data = frame.planes[0];
  sample.data_length = frame.data_length;
  sample.format = VideoFrameSample::kFormatI420;
  // Runs under mutex_, so control calls on this effect wait until the filter returns.
  config.filter->OnFilterFrame(&sample);
}

int VideoEffect::ProcessFrame(const RawVideoFrame& frame, bool draw_watermark, bool preview) {
  // The processors work on I420 planes: handle and BGRA frames have none.
  if (frame.type != RawVideoType::kI420) return 0;
  rtc::MutexLock lock(&mutex_);
  if (configs_.empty()) return 0;
  const I420Planes planes = WritablePlanes(frame);
  // List order puts the watermark on top of what the filter produced.
  for (auto& config : configs_) {
    switch (config->kind) {
      case EffectConfig::kWatermark:
        // When drawing is skipped, dirty stays set for the frame that does draw it.
        if (draw_watermark) DrawWatermark(config.get(), planes, preview);
        break;
      case EffectConfig::kExternalFilter:
        RunFilter(*config, frame, planes);
        break;
      default:
        // Beauty: no beauty processor is built, so its configuration is
        // kept and changes no frame.
        break;
    }
  }
  return 0;
}

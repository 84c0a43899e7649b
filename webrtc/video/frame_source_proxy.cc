/*
 * Keeps the wants that a controller has for its video source and passes changes on to that source.
 * An operation opens a WantsScope, which takes the mutex, edits the stored wants and leaves a copy
 * as pending; the scope's end releases the mutex and then delivers that copy. Resolution and frame
 * rate move either in fixed ratios, within what the preference allows, or by a bitrate ladder. The
 * ladder calls share the last resolution, the time of the last down switch and the resolution cap.
 */
#include "webrtc/video/frame_source_proxy.h"

#include <algorithm>
#include <limits>

#include "webrtc/modules/bitrate_controller_lib/adaptive_resolution_and_framerate.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

constexpr int kNoLimit = std::numeric_limits<int>::max();
constexpr int kMinFramerate = 2;
// Maintain frame rate keeps at least this many frames per second. Its floor
// is never assigned a value of its own, so the floor is this constant.
constexpr int kMaintainFramerateMinFps = 10;

// Bounds the top only. Pixel products are computed in 64 bits and brought back here, so a large
// size ends as "no limit" instead of overflowing.
int ClampToInt(int64_t value) { return static_cast<int>(std::min<int64_t>(value, kNoLimit)); }

}  // namespace

FrameSourceProxy::FrameSourceProxy(Sink* controller) : controller_(controller) {
  wants_.max_pixel_count = kNoLimit;
}

// State changes under the mutex, but both source calls come after it, as a source may run them on
// another thread that needs this mutex. The old source loses the controller before the new one
// gets it. Setting the same source again removes nothing and just sends the wants anew.
void FrameSourceProxy::SetSource(Source* source, VideoDegradationPreference preference) {
  Source* old_source;
  rtc::VideoSinkWants wants;
  {
    rtc::MutexLock lock(&mutex_);
    preference_ = preference;
    old_source = source_;
    source_ = source;
    wants = ActiveWants();
    // Replaces the frame rate in the copy; the stored limit stays and is what later steps compare
    // with.
    wants.max_framerate_fps = configured_max_framerate_;
  }
  if (old_source != source && old_source != nullptr) old_source->RemoveSink(controller_);
  if (source == nullptr) return;
  source->AddOrUpdateSink(controller_, wants);
}

void FrameSourceProxy::SetWantsRotationApplied(bool rotation_applied) {
  WantsScope scope(this);
  wants_.rotation_applied = rotation_applied;
  // Sends the stored wants without the preference's adjustments. Without a source nothing is
  // delivered, but the value is kept for the next SetSource.
  PushWants(wants_);
}

// Unlike the scale calls this ignores the preference and can raise the limit as well as lower it.
// Values below 2 become 2.
void FrameSourceProxy::RestrictMaxFramerate(int fps) {
  WantsScope scope(this);
  if (source_ == nullptr) return;
  fps = std::max(fps, kMinFramerate);
  RTC_LOG(LS_VERBOSE) << "Restrict Max framerate: " << fps;
  wants_.max_framerate_fps = fps;
  PushWants(wants_);
}

// Clears the stored limits even when there is no source, so a later source does not inherit them.
void FrameSourceProxy::ResetPixelFpsCount() {
  WantsScope scope(this);
  wants_.max_pixel_count = kNoLimit;
  wants_.target_pixel_count.reset();
  wants_.max_framerate_fps = kNoLimit;
  PushWants(wants_);
}

bool FrameSourceProxy::ScaleDownResolution(int pixels) {
  WantsScope scope(this);
  if (source_ == nullptr || !IsResolutionScalingEnabled(preference_)) return false;
  // Below 24000 pixels the picture is not made smaller.
  if (int64_t{pixels} * 3 < 72000) return false;
  // Three fifths of the given size: 307200 becomes 184320. A result that is not below the current
  // limit is no step, and the false return tells the caller not to count one.
  const int wanted = ClampToInt(int64_t{pixels} * 3 / 5);
  if (wanted >= MaxPixelCount()) return false;
  RTC_LOG(LS_INFO) << "Scaling down resolution, max pixels: " << wanted;
  wants_.max_pixel_count = wanted;
  // A target from an earlier step up could exceed the new limit, for example 24000 against a limit
  // of 14400.
  wants_.target_pixel_count.reset();
  PushWants(ActiveWants());
  return true;
}

bool FrameSourceProxy::ScaleDownFramerate(int fps) {
  WantsScope scope(this);
  if (source_ == nullptr || !IsFramerateScalingEnabled(preference_)) return false;
  fps = std::max(fps, kMinFramerate);
  // Compares with the stored limit after raising to 2, so at a limit of 2 no further step is
  // possible.
  if (fps >= wants_.max_framerate_fps) return false;
  RTC_LOG(LS_INFO) << "Scaling down framerate: " << fps;
  wants_.max_framerate_fps = fps;
  PushWants(ActiveWants());
  return true;
}

bool FrameSourceProxy::ScaleUpResolution(int pixels) {
  WantsScope scope(this);
  if (source_ == nullptr || !IsResolutionScalingEnabled(preference_)) return false;
  // "No limit" is passed on as it is. Any other size may grow to four times itself: 14400 allows
  // 57600.
  const int wanted = pixels == kNoLimit ? kNoLimit : ClampToInt(int64_t{pixels} * 4);
  if (wanted <= MaxPixelCount()) return false;
  wants_.max_pixel_count = wanted;
  if (pixels == kNoLimit) {
    wants_.target_pixel_count.reset();
  } else {
    // Undoes one step down, as 5/3 is the inverse of 3/5: 14400 aims at 24000. The limit above it
    // leaves the source room to pick a near size.
    wants_.target_pixel_count = ClampToInt(int64_t{pixels} * 5 / 3);
  }
  RTC_LOG(LS_INFO) << "Scaling up resolution, max pixels: " << wanted;
  PushWants(ActiveWants());
  return true;
}

bool FrameSourceProxy::ScaleUpFramerate(int fps) {
  WantsScope scope(this);
  if (source_ == nullptr || !IsFramerateScalingEnabled(preference_)) return false;
  fps = std::max(fps, kMinFramerate);
  if (fps <= wants_.max_framerate_fps) return false;
  RTC_LOG(LS_INFO) << "Scaling up framerate: " << fps;
  // A request for "no limit" takes the same way and removes the frame-rate limit, since it is
  // above any lower value.
  wants_.max_framerate_fps = fps;
  PushWants(ActiveWants());
  return true;
}

bool FrameSourceProxy::AdaptDownByBitrate(uint32_t bitrate_bps, const LadderInput& input) {
  WantsScope scope(this);
  if (source_ == nullptr) return false;
  AdaptiveResolutionAndFramerate* ladder = GetAdaptiveResolutionAndFramerate();
  // The ladder receives the addresses of the last resolution and the down-switch time, so it can
  // update both. The time later holds back steps up.
  const int down = ladder->GetDownResolution(ClampToInt(bitrate_bps), input.now_ms, &last_resolution_,
                                             &last_down_switch_ms_);
  int resolution;
  // A negative answer means no lower step; the last resolution stays and the frame rate alone
  // follows the bitrate.
  if (down < 0) {
    RTC_LOG(LS_VERBOSE) << " adaptdown rease 8 set  last_resolution_\t" << last_resolution_;
    resolution = last_resolution_;
  } else {
    RTC_LOG(LS_VERBOSE) << " adaptdown rease 9 set  Resolution\t";
    resolution = down;
  }
  // Mode 2 holds the picture at the cap, so the bitrate acts through the frame rate. The ladder
  // has been asked all the same, which keeps its state current.
  if (input.video_quality_mode == 2) resolution = max_resolution_cap_;
  const int bitrate_per_frame = AdaptiveResolutionAndFramerate::GetMinBitrateForResolution(resolution);
  // From now on a step up goes through GetUpResolution, which takes the time of the last down
  // switch into account, instead of a plain lookup by bitrate.
  use_resolution_for_bitrate_ = false;
  ApplyLadderWants(resolution, bitrate_per_frame, bitrate_bps, input);
  return true;
}

bool FrameSourceProxy::AdaptUpByBitrate(uint32_t bitrate_bps, const LadderInput& input) {
  WantsScope scope(this);
  if (source_ == nullptr) return false;
  AdaptiveResolutionAndFramerate* ladder = GetAdaptiveResolutionAndFramerate();
  const int bitrate = ClampToInt(bitrate_bps);
  int up;
  if (use_resolution_for_bitrate_) {
    up = ladder->GetResolutionForBitrate(bitrate);
    RTC_LOG(LS_VERBOSE) << " adaptUp rease 2 bitrate_bps \t" << bitrate_bps << " \t Resolution \t " << up
                        << "\t bitrate_bps \t " << bitrate_bps;
  } else {
    // A copy, so the stored resolution changes below, and just for a positive answer that has been
    // held to the cap.
    int current = last_resolution_;
    up = ladder->GetUpResolution(bitrate, input.now_ms, &current, last_down_switch_ms_);
    RTC_LOG(LS_VERBOSE) << " adaptUp rease 3 bitrate_bps \t" << bitrate_bps << " \t Resolution \t " << up
                        << "\t bitrate_bps \t " << bitrate_bps;
  }
  if (up > 0) {
    up = std::min(up, max_resolution_cap_);
    last_resolution_ = up;
  }
  RTC_LOG(LS_VERBOSE) << " adaptUp rease 7 Resolution \t" << up << " last_resolution_ \t" << last_resolution_;
  // Without a higher step the wants are still applied, as a changed bitrate can afford another
  // frame rate at the same size.
  int resolution = up > 0 ? up : last_resolution_;
  if (input.video_quality_mode == 2) resolution = max_resolution_cap_;
  const int bitrate_per_frame = AdaptiveResolutionAndFramerate::GetMinBitrateForResolution(resolution);
  if (up > 0) {
    RTC_LOG(LS_VERBOSE) << " adaptUp rease 9 BitratePerFrame " << bitrate_per_frame;
  } else {
    RTC_LOG(LS_VERBOSE) << " adaptUp rease 8 set  last_resolution_\t" << last_resolution_ << " BitratePerFrame "
                        << bitrate_per_frame;
  }
  RTC_LOG(LS_VERBOSE) << " adaptUp rease 10 FrameRate " << bitrate_bps / std::max(bitrate_per_frame, 1);
  ApplyLadderWants(resolution, bitrate_per_frame, bitrate_bps, input);
  RTC_LOG(LS_VERBOSE) << " adaptUp rease 11 set  Resolution " << resolution << " FrameRate "
                      << wants_.max_framerate_fps;
  return true;
}

bool FrameSourceProxy::AdaptUpByBitrateCompact(uint32_t bitrate_bps, const LadderInput& input) {
  WantsScope scope(this);
  if (source_ == nullptr) return false;
  AdaptiveResolutionAndFramerate* ladder = GetAdaptiveResolutionAndFramerate();
  int current = last_resolution_;
  int up = ladder->GetUpResolutionCompact(ClampToInt(bitrate_bps), input.now_ms, &current,
                                          last_down_switch_ms_);
  if (up > 0) up = std::min(up, max_resolution_cap_);
  RTC_LOG(LS_VERBOSE) << " adaptUp rease 3 bitrate_bps \t" << bitrate_bps << " \t Resolution \t " << up
                      << "\t bitrate_bps \t " << bitrate_bps;
  int resolution;
  if (up <= 0) {
    // Neither a new step nor an earlier resolution to fall back on: nothing is pushed, and the
    // caller learns it from the false return.
    if (last_resolution_ < 1) {
      RTC_LOG(LS_INFO) << " adaptUp rease last_resolution_ " << last_resolution_ << " Resolution " << -1
                       << " bitrate_bps " << bitrate_bps;
      return false;
    }
    resolution = last_resolution_;
  } else {
    last_resolution_ = up;
    resolution = up;
  }
  if (input.video_quality_mode == 2) resolution = max_resolution_cap_;
  // Takes its figure from the compact table, matching the compact lookup above.
  const int bitrate_per_frame = AdaptiveResolutionAndFramerate::GetMinBitrateForResolutionCompact(resolution);
  if (up <= 0) {
    RTC_LOG(LS_VERBOSE) << " adaptUp rease 8 set  last_resolution_ \t" << last_resolution_ << "BitratePerFrame"
                        << bitrate_per_frame;
  } else {
    RTC_LOG(LS_VERBOSE) << " adaptUp rease 9 set  Resolution BitratePerFrame \t" << bitrate_per_frame;
  }
  ApplyLadderWants(resolution, bitrate_per_frame, bitrate_bps, input);
  RTC_LOG(LS_VERBOSE) << " adaptUp rease FrameRate LowQp" << wants_.max_framerate_fps << "\t Resolution \t"
                      << resolution << "\t bitrate_bps \t " << bitrate_bps;
  return true;
}

rtc::VideoSinkWants FrameSourceProxy::GetActiveSinkWants() {
  rtc::MutexLock lock(&mutex_);
  return ActiveWants();
}

void FrameSourceProxy::SetLastResolution(int pixels) {
  rtc::MutexLock lock(&mutex_);
  last_resolution_ = pixels;
}

void FrameSourceProxy::SetConfiguredMaxFramerate(int fps) {
  rtc::MutexLock lock(&mutex_);
  configured_max_framerate_ = fps;
}

int FrameSourceProxy::configured_max_framerate() {
  rtc::MutexLock lock(&mutex_);
  return configured_max_framerate_;
}

void FrameSourceProxy::SetMaxResolutionCap(int pixels) {
  rtc::MutexLock lock(&mutex_);
  max_resolution_cap_ = pixels;
}

// Reads both under one lock, so the time belongs to the resolution returned with it.
void FrameSourceProxy::GetLadderState(int* last_resolution, int64_t* last_down_switch_ms) {
  rtc::MutexLock lock(&mutex_);
  *last_resolution = last_resolution_;
  *last_down_switch_ms = last_down_switch_ms_;
}

// Applies the preference to a copy, so hidden limits survive and count again when the preference
// changes. The caller must hold the mutex.
rtc::VideoSinkWants FrameSourceProxy::ActiveWants() const {
  rtc::VideoSinkWants wants = wants_;
  switch (preference_) {
    case VideoDegradationPreference::kDisabled:
      wants.max_pixel_count = kNoLimit;
      wants.target_pixel_count.reset();
      wants.max_framerate_fps = kNoLimit;
      break;
    case VideoDegradationPreference::kMaintainResolution:
      wants.max_pixel_count = kNoLimit;
      wants.target_pixel_count.reset();
      break;
    case VideoDegradationPreference::kMaintainFramerate:
      // Overrides whatever limit is stored, even a lower one.
      wants.max_framerate_fps = kMaintainFramerateMinFps;
      break;
    case VideoDegradationPreference::kBalanced:
      break;
  }
  return wants;
}

FrameSourceProxy::WantsScope::WantsScope(FrameSourceProxy* proxy) : proxy_(proxy) {
  proxy_->mutex_.Lock();
}

// Source and wants are copied while the mutex is still held, then it is released before the call.
// A source that waits for another thread, which in turn calls SetSource, would otherwise block for
// good. Pending wants are cleared even without a source, so they cannot reach a later one.
FrameSourceProxy::WantsScope::~WantsScope() {
  Source* const source = proxy_->source_;
  std::optional<rtc::VideoSinkWants> wants = proxy_->pending_wants_;
  proxy_->pending_wants_.reset();
  proxy_->mutex_.Unlock();
  if (source != nullptr && wants) proxy_->Deliver(source, *wants);
}

// Needs an open WantsScope. A second push in the same scope replaces the first, so a source gets
// one update per operation.
void FrameSourceProxy::PushWants(const rtc::VideoSinkWants& wants) { pending_wants_ = wants; }

// Must run without the mutex, which it takes again after the call to see whether the source is
// still the current one.
void FrameSourceProxy::Deliver(Source* source, const rtc::VideoSinkWants& wants) {
  source->AddOrUpdateSink(controller_, wants);
  bool replaced;
  {
    rtc::MutexLock lock(&mutex_);
    replaced = source_ != source;
  }
  // SetSource left this source while the call ran, which put the controller
  // back on it: take it off again.
  if (replaced) source->RemoveSink(controller_);
}

int FrameSourceProxy::MaxPixelCount() const { return wants_.max_pixel_count.value_or(kNoLimit); }

// Divides the bitrate by the bits one frame needs: 300000 bps at 20000 per frame gives 15 fps. The
// codec's rate bounds this from above, and a floor is applied last, so the floor wins when the two
// conflict.
void FrameSourceProxy::ApplyLadderWants(int resolution, int bitrate_per_frame, uint32_t bitrate_bps,
                                        const LadderInput& input) {
  // A table without a figure for the resolution would divide by zero.
  int64_t fps = std::min<int64_t>(input.codec_max_framerate, bitrate_bps / std::max(bitrate_per_frame, 1));
  if (input.video_quality_mode == 1 || input.video_quality_mode == 2) {
    // Modes 1 and 2 accept 2 fps up to 307200 pixels, the size of 640x480, and 5 above that. Other
    // modes keep 5 up to 19200 pixels and 7 above.
    fps = std::max<int64_t>(fps, resolution < 307201 ? 2 : 5);
  } else {
    fps = std::max<int64_t>(fps, resolution < 19201 ? 5 : 7);
  }
  wants_.max_framerate_fps = static_cast<int>(fps);
  // At the cap or beyond there is nothing to hold back, so the limit is lifted rather than set to
  // the cap itself.
  if (resolution < max_resolution_cap_) {
    wants_.target_pixel_count = resolution;
    wants_.max_pixel_count = resolution;
  } else {
    wants_.max_pixel_count = kNoLimit;
    wants_.target_pixel_count.reset();
  }
  // Sends the ladder's result as stored, without the preference's adjustments, which would put a
  // fixed 10 in place of the computed rate under maintain-framerate.
  PushWants(wants_);
}

}  // namespace webrtc

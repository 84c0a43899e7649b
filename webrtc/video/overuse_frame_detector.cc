/*
 * Measures how much of the frame interval encoding takes and turns that into requests to adapt.
 * Captured frames wait in a list; a sent image stamps its frame, and frames captured at least a
 * second ago are retired, their timings going to the usage estimator and its value being stored. A
 * repeating task reads the stored value, asks for a step down after enough high checks in a row
 * and for a step up once a ramp-up delay has passed. A new pixel count or a long capture gap
 * discards the measurements but keeps the ramp-up history.
 */
#include "webrtc/video/overuse_frame_detector.h"

#include <stdio.h>

#include <algorithm>
#include <string>
#include <utility>

#include "webrtc/api/video/video_frame.h"
#include "webrtc/common_audio/filters/exp_smoothing_filter.h"
#include "webrtc/common_video/include/encoded_frame_observer.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/task_queue.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/system_wrappers/include/field_trial.h"
#include "webrtc/video/send_statistics_proxy.h"

namespace webrtc {
namespace {

constexpr int64_t kCheckPeriodMs = 5000;
constexpr uint32_t kFirstCheckDelayMs = 100;
// Encodes are assumed to finish within this, so that every layer of a frame
// has been sent before its timing is used.
constexpr int64_t kEncodeTimeoutUs = 1000000;
constexpr int kQuickRampUpDelayMs = 10000;
constexpr int kStandardRampUpDelayMs = 40000;
constexpr int kMaxRampUpDelayMs = 240000;
constexpr int kMaxOverusesBeforeApplyRampupDelay = 4;
// The unit step of both filters: a sample that covers 100 ms weighs as three steps, and kMaxExp
// limits one sample to seven, about 233 ms.
constexpr float kSampleDiffMs = 33.333332f;
constexpr float kMaxExp = 7.0f;
constexpr float kInitialFrameIntervalMs = 40.0f;
constexpr float kInitialMaxFrameIntervalMs = 45.0f;
constexpr float kAlphaEncodeTime = 0.995f;
constexpr float kAlphaFrameInterval = 0.998f;
constexpr int kMinFramerateForInterval = 7;
constexpr int kMaxFramerate = 30;

class EncodeUsageEstimator : public OveruseFrameDetector::UsageEstimator {
 public:
  explicit EncodeUsageEstimator(const OveruseOptions& options)
      : options_(options), encode_time_(kAlphaEncodeTime), frame_interval_(kAlphaFrameInterval) {
    Reset();
  }

  void Reset() override {
    count_ = 0;
    max_frame_interval_ms_ = kInitialMaxFrameIntervalMs;
    frame_interval_.Reset(kAlphaFrameInterval);
    frame_interval_.Apply(1.0f, kInitialFrameIntervalMs);
    encode_time_.Reset(kAlphaEncodeTime);
    // Seeds the encode time so that the ratio starts midway between the two thresholds: with 42
    // and 85 that is 63.5 percent, or 25.4 ms of a 40 ms interval.
    encode_time_.Apply(1.0f, InitialUsage() * kInitialFrameIntervalMs / 100.0f);
  }

  void AddCaptureSample(float interval_ms) override {
    frame_interval_.Apply(std::min(interval_ms / kSampleDiffMs, kMaxExp), interval_ms);
  }

  void AddEncodeSample(float encode_ms, int64_t interval_ms) override {
    ++count_;
    const float exp = std::min(static_cast<float>(interval_ms) / kSampleDiffMs, kMaxExp);
    encode_time_.Apply(exp, encode_ms);
  }

  void SetMaxFrameInterval(float max_frame_interval_ms) override {
    max_frame_interval_ms_ = max_frame_interval_ms;
  }

  int Value() override {
    if (count_ < static_cast<uint64_t>(options_.min_encode_samples)) {
      return static_cast<int>(InitialUsage() + 0.5f);
    }
    // The cap keeps a slow capture rate from hiding a slow encoder: 20 ms per frame at 100 ms
    // intervals counts as 45 percent under a cap of 44.55 ms, not as 20. The floor of 1 ms keeps
    // the divisor above zero.
    const float frame_interval_ms =
        std::min(std::max(frame_interval_.filtered(), 1.0f), max_frame_interval_ms_);
    return static_cast<int>(100.0f * encode_time_.filtered() / frame_interval_ms + 0.5);
  }

 private:
  float InitialUsage() const {
    return (options_.underuse_threshold_percent + options_.overuse_threshold_percent) * 0.5f;
  }

  const OveruseOptions options_;
  uint64_t count_ = 0;
  float max_frame_interval_ms_ = kInitialMaxFrameIntervalMs;
  ExpSmoothingFilter encode_time_;
  ExpSmoothingFilter frame_interval_;
};

// Cycles through normal, overuse and underuse periods for trying the
// adaptation without a loaded machine.
class SimulatedOveruseEstimator : public EncodeUsageEstimator {
 public:
  SimulatedOveruseEstimator(const OveruseOptions& options, int normal_ms, int overuse_ms,
                          int underuse_ms)
      : EncodeUsageEstimator(options),
        normal_ms_(normal_ms),
        overuse_ms_(overuse_ms),
        underuse_ms_(underuse_ms) {
    RTC_LOG(LS_INFO) << "Simulating overuse with intervals " << normal_ms << "ms normal mode, "
                     << overuse_ms << "ms overuse mode.";
  }

  // Moves on by at most one phase per call and starts its clock at the first call, not at
  // construction. Reset does not touch the phase, so a restart of the detector leaves the cycle
  // running.
  int Value() override {
    const int64_t now_ms = rtc::TimeMillis();
    if (last_toggle_ms_ == -1) {
      last_toggle_ms_ = now_ms;
    } else if (now_ms > last_toggle_ms_ + CurrentPeriodMs()) {
      last_toggle_ms_ = now_ms;
      switch (state_) {
        case State::kNormal:
          state_ = State::kOveruse;
          RTC_LOG(LS_INFO) << "Simulating CPU overuse.";
          break;
        case State::kOveruse:
          state_ = State::kUnderuse;
          RTC_LOG(LS_INFO) << "Simulating CPU underuse.";
          break;
        case State::kUnderuse:
          state_ = State::kNormal;
          RTC_LOG(LS_INFO) << "Actual CPU overuse measurements in effect.";
          break;
      }
    }
    switch (state_) {
      case State::kOveruse:
        return 250;
      case State::kUnderuse:
        return 5;
      case State::kNormal:
        break;
    }
    return EncodeUsageEstimator::Value();
  }

 private:
  enum class State { kNormal, kOveruse, kUnderuse };

  int CurrentPeriodMs() const {
    switch (state_) {
      case State::kOveruse:
        return overuse_ms_;
      case State::kUnderuse:
        return underuse_ms_;
      case State::kNormal:
        break;
    }
    return normal_ms_;
  }

  const int normal_ms_;
  const int overuse_ms_;
  const int underuse_ms_;
  State state_ = State::kNormal;
  int64_t last_toggle_ms_ = -1;
};

}  // namespace

std::unique_ptr<OveruseFrameDetector::UsageEstimator> CreateUsageEstimator(
    const OveruseOptions& options) {
  const std::string toggling_interval =
      field_trial::FindFullName("WebRTC-ForceSimulatedOveruseIntervalMs");
  if (!toggling_interval.empty()) {
    int normal_ms = 0;
    int overuse_ms = 0;
    int underuse_ms = 0;
    // The dashes are separators, so 10--20-30 parses as 10, -20 and 30 and is turned down by the
    // sign check below.
    if (sscanf(toggling_interval.c_str(), "%d-%d-%d", &normal_ms, &overuse_ms, &underuse_ms) ==
        3) {
      if (normal_ms > 0 && overuse_ms > 0 && underuse_ms > 0) {
        return std::make_unique<SimulatedOveruseEstimator>(options, normal_ms, overuse_ms,
                                                         underuse_ms);
      }
      RTC_LOG(LS_WARNING) << "Invalid (non-positive) normal/overuse/underuse periods: "
                          << normal_ms << " / " << overuse_ms << " / " << underuse_ms;
    } else {
      RTC_LOG(LS_WARNING) << "Malformed toggling interval: " << toggling_interval;
    }
  }
  return std::make_unique<EncodeUsageEstimator>(options);
}

// Runs a check every period while it knows its detector; once forgotten, its
// next run lets the queue delete it.
class OveruseFrameDetector::CheckTask : public rtc::QueuedTask {
 public:
  explicit CheckTask(OveruseFrameDetector* detector) : detector_(detector) {}
  void Stop() { detector_ = nullptr; }

 private:
  bool Run() override {
    if (!detector_) return true;
    // If the check leads to StopChecking, the task is still reposted once and ends at its next
    // run, so detector_ is not used after this call.
    detector_->RunOveruseCheck();
    rtc::TaskQueue::Current()->PostDelayedTask(std::unique_ptr<rtc::QueuedTask>(this),
                                               kCheckPeriodMs);
    // Reposted: the queue must not delete it.
    return false;
  }

  OveruseFrameDetector* detector_;
};

OveruseFrameDetector::OveruseFrameDetector(const OveruseOptions& options,
                                           AdaptationObserverInterface* adaptation_observer,
                                           EncodedFrameObserver* encode_timing_observer,
                                           SendStatisticsProxy* metrics_observer)
    : OveruseFrameDetector(options, adaptation_observer, encode_timing_observer,
                           metrics_observer, CreateUsageEstimator(options)) {}

OveruseFrameDetector::OveruseFrameDetector(const OveruseOptions& options,
                                           AdaptationObserverInterface* adaptation_observer,
                                           EncodedFrameObserver* encode_timing_observer,
                                           SendStatisticsProxy* metrics_observer,
                                           std::unique_ptr<UsageEstimator> usage)
    : options_(options),
      adaptation_observer_(adaptation_observer),
      encode_timing_observer_(encode_timing_observer),
      metrics_observer_(metrics_observer),
      usage_(std::move(usage)) {}

OveruseFrameDetector::~OveruseFrameDetector() { StopChecking(); }

void OveruseFrameDetector::BeginChecking() {
  // Without this a second call would leave two tasks running checks, counting double toward
  // min_checks and the checks in a row.
  StopChecking();
  check_task_ = new CheckTask(this);
  rtc::TaskQueue::Current()->PostDelayedTask(std::unique_ptr<rtc::QueuedTask>(check_task_),
                                             kFirstCheckDelayMs);
}

void OveruseFrameDetector::StopChecking() {
  // A task still waiting in the queue would otherwise call into a detector that may be gone.
  if (check_task_) check_task_->Stop();
  check_task_ = nullptr;
}

void OveruseFrameDetector::SetTargetFramerate(int framerate_fps) {
  max_framerate_ = std::min(framerate_fps, kMaxFramerate);
  // Whole milliseconds: 30 fps gives 33 and a cap of 44.55 ms, 7 fps gives 142 and 191.7 ms. The
  // lower bound also keeps a rate of 0 from dividing by zero.
  const int interval_ms = 1000 / std::max(kMinFramerateForInterval, max_framerate_);
  usage_->SetMaxFrameInterval(static_cast<float>(interval_ms) * 1.35f);
}

void OveruseFrameDetector::ResetAll(int pixel_count) {
  num_pixels_ = pixel_count;
  usage_->Reset();
  frame_timing_.clear();
  last_capture_time_us_ = -1;
  last_processed_capture_time_us_ = -1;
  num_process_times_ = 0;
  metrics_.reset();
  // The measuring estimator's Reset put its cap back to 45 ms, so the cap for the current rate has
  // to be set again, after it.
  SetTargetFramerate(max_framerate_);
}

void OveruseFrameDetector::OnFrameCaptured(const VideoFrame& frame,
                                           int64_t time_when_first_seen_us) {
  const int pixel_count = frame.width() * frame.height();
  // num_pixels_ starts at 0, so the first frame with a size also resets. The product is compared:
  // turning 640x480 into 480x640 keeps the estimate.
  if (pixel_count != num_pixels_ ||
      (last_capture_time_us_ != -1 &&
       time_when_first_seen_us - last_capture_time_us_ > options_.frame_timeout_ms * 1000LL)) {
    ResetAll(pixel_count);
  }
  // Skipped for the first frame after a reset, so a gap that caused one is not counted as a frame
  // interval.
  if (last_capture_time_us_ != -1) {
    usage_->AddCaptureSample(
        static_cast<float>(time_when_first_seen_us - last_capture_time_us_) * 0.001f);
  }
  last_capture_time_us_ = time_when_first_seen_us;
  frame_timing_.push_back(
      FrameTiming{frame.timestamp_us(), frame.timestamp(), time_when_first_seen_us, -1});
}

void OveruseFrameDetector::OnFrameSent(uint32_t rtp_timestamp, int64_t time_sent_us) {
  // Only the first layer of a frame records its send time.
  for (FrameTiming& timing : frame_timing_) {
    if (timing.rtp_timestamp == rtp_timestamp) {
      if (timing.last_send_us == -1) timing.last_send_us = time_sent_us;
      break;
    }
  }
  // Oldest first, stopping at the first frame younger than a second. A frame captured at 0 and
  // sent at 20000 us is used when some image is sent at 1000000 us or later, as a 20 ms encode.
  while (!frame_timing_.empty()) {
    const FrameTiming timing = frame_timing_.front();
    if (time_sent_us - timing.capture_us < kEncodeTimeoutUs) break;
    frame_timing_.pop_front();
    if (timing.last_send_us == -1) continue;  // Never encoded: no sample.
    const int encode_us = static_cast<int>(timing.last_send_us - timing.capture_us);
    if (encode_timing_observer_) {
      encode_timing_observer_->OnEncodeTiming(timing.frame_timestamp_us / 1000,
                                              encode_us / 1000);
    }
    // The first frame after a reset has no predecessor to give an interval. Frames that were never
    // encoded do not move the reference, so the next interval spans them.
    if (last_processed_capture_time_us_ != -1) {
      usage_->AddEncodeSample(
          static_cast<float>(encode_us) * 0.001f,
          static_cast<int64_t>(
              static_cast<double>(timing.capture_us - last_processed_capture_time_us_) * 0.001));
    }
    last_processed_capture_time_us_ = timing.capture_us;
    if (!metrics_) metrics_ = OveruseMetrics();
    metrics_->encode_usage_percent = usage_->Value();
    if (metrics_observer_) {
      metrics_observer_->OnEncodeTimeMeasured(encode_us / 1000, metrics_->encode_usage_percent);
    }
  }
}

void OveruseFrameDetector::RunOveruseCheck() {
  ++num_process_times_;
  // With min_checks at 3 the fourth check is the first to count, about 15.1 s after BeginChecking
  // if no reset comes in between.
  if (num_process_times_ <= options_.min_checks || !metrics_) return;
  const int64_t now_ms = rtc::TimeMillis();
  const int usage = metrics_->encode_usage_percent;

  if (IsOverusing(usage)) {
    // Going down right after going up: back off before the next step up.
    if (last_rampup_time_ms_ > last_overuse_time_ms_) {
      // A step up undone within 40 s doubles the delay: 40, 80, 160, then 240 s. The overuse count
      // is read before this overuse is added and is never cleared, so from the sixth overuse on
      // the delay no longer falls back to 40 s.
      const bool check_for_backoff = now_ms - last_rampup_time_ms_ < kStandardRampUpDelayMs ||
                                     num_overuse_detections_ > kMaxOverusesBeforeApplyRampupDelay;
      current_rampup_delay_ms_ = check_for_backoff
                                     ? std::min(kMaxRampUpDelayMs, current_rampup_delay_ms_ * 2)
                                     : kStandardRampUpDelayMs;
    }
    last_overuse_time_ms_ = now_ms;
    in_quick_rampup_ = false;
    checks_above_threshold_ = 0;
    ++num_overuse_detections_;
    if (adaptation_observer_) adaptation_observer_->AdaptDown(AdaptationObserverInterface::kCpu);
  } else if (IsUnderusing(usage, now_ms)) {
    last_rampup_time_ms_ = now_ms;
    in_quick_rampup_ = true;
    if (adaptation_observer_) adaptation_observer_->AdaptUp(AdaptationObserverInterface::kCpu);
  }

  RTC_LOG(LS_VERBOSE) << " Frame stats: "
                      << " encode usage " << usage << " overuse detections "
                      << num_overuse_detections_ << " rampup delay " << ramp_up_delay_ms();
}

int OveruseFrameDetector::ramp_up_delay_ms() const {
  // After a step up the next may follow in 10 s; an overuse ends that and brings back the longer
  // delay.
  return in_quick_rampup_ ? kQuickRampUpDelayMs : current_rampup_delay_ms_;
}

// Updates the run of high checks as a side effect, so call it once per check.
bool OveruseFrameDetector::IsOverusing(int usage) {
  if (usage >= options_.overuse_threshold_percent) {
    ++checks_above_threshold_;
  } else {
    checks_above_threshold_ = 0;
  }
  return checks_above_threshold_ >= options_.overuse_checks_in_a_row;
}

bool OveruseFrameDetector::IsUnderusing(int usage, int64_t now_ms) const {
  // The delay counts from the last step up, not from the last overuse: an overuse 30 s after a
  // step up that raises the delay from 40 to 80 s leaves 50 s to wait.
  if (now_ms < last_rampup_time_ms_ + ramp_up_delay_ms()) return false;
  return usage < options_.underuse_threshold_percent;
}

}  // namespace webrtc

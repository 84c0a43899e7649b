/*
 * Turns reports about encoded and dropped frames into requests to step the video up or down. The
 * report methods only feed sliding windows; the decisions fall in delayed tasks that repost
 * themselves on the creating task queue, one for QP and drops and one for bandwidth. Both checks
 * use the average QP window and empty it through ClearSamples(), so a step by one can delay the
 * other. No lock is taken, so reports, checks and destruction must share that queue.
 */
#include "webrtc/modules/video_coding/utility/quality_scaler.h"

#include "webrtc/modules/video_coding/utility/video_quality_mode_flag.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/task_queue.h"
#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {
namespace {

constexpr size_t kFramedropWindow = 60;
constexpr size_t kShortQpWindow = 5;
constexpr size_t kLongQpWindow = 15;
constexpr size_t kMinFramesNeededToScale = 30;
constexpr int kFramedropPercentThreshold = 20;
constexpr int kLongQpUpThreshold = 26;
constexpr int kAverageQpDownThreshold = 32;
constexpr int64_t kScalerEncodedRateWindowMs = 1000;

}  // namespace

// One periodic check on the current queue: reposts itself after each run
// until the scaler marks it stopped.
class QualityScaler::CheckTask : public rtc::QueuedTask {
 public:
  enum class Kind { kQp, kBandwidth };

  // Copying the shared pointer keeps the stop mark readable after the scaler is gone.
  CheckTask(QualityScaler* scaler, Kind kind) : scaler_(scaler), stopped_(scaler->stopped_), kind_(kind) {
    RTC_LOG(LS_INFO) << "Created CheckQPTask. Scheduling on queue...";
  }

  static void Post(QualityScaler* scaler, Kind kind) {
    rtc::TaskQueue::Current()->PostDelayedTask(
        std::unique_ptr<rtc::QueuedTask>(new CheckTask(scaler, kind)),
        static_cast<uint32_t>(scaler->sampling_period_ms_));
  }

 private:
  bool Run() override {
    // This test has to come before any use of scaler_, which may already be destroyed. Returning
    // true lets the queue delete the task.
    if (*stopped_)
      return true;
    int64_t delay_ms;
    if (kind_ == Kind::kQp) {
      scaler_->CheckQP();
      // Read after the check, so a step down just made already stretches the next delay from 2000
      // to 5000 ms.
      delay_ms = scaler_->GetSamplingPeriodMs();
    } else {
      scaler_->CheckBandwidth();
      delay_ms = scaler_->sampling_period_ms_;
    }
    // Ownership goes back to the queue with the repost, hence the false below: true would have the
    // task deleted while it is still queued.
    rtc::TaskQueue::Current()->PostDelayedTask(std::unique_ptr<rtc::QueuedTask>(this),
                                               static_cast<uint32_t>(delay_ms));
    return false;
  }

  QualityScaler* const scaler_;
  const std::shared_ptr<bool> stopped_;
  const Kind kind_;
};

QualityScaler::QpThresholds QualityScaler::DefaultThresholds(VideoCodecType codec_type) {
  switch (codec_type) {
    case kVideoCodecVP8:
      return {29, 95};
    case kVideoCodecVP9:
      return {96, 185};
    case kVideoCodecH264:
      return {24, 37};
    default:
      // Any average QP of zero or more lies above -1, so such a codec can be stepped down on QP
      // but not up.
      return {-1, -1};
  }
}

QualityScaler::QualityScaler(AdaptationObserverInterface* observer, VideoCodecType codec_type)
    : QualityScaler(observer, DefaultThresholds(codec_type)) {}

QualityScaler::QualityScaler(AdaptationObserverInterface* observer, QpThresholds thresholds)
    : stopped_(std::make_shared<bool>(false)),
      observer_(observer),
      thresholds_(thresholds),
      sampling_period_ms_(kSamplingPeriodMs),
      average_qp_(kFramedropWindow),
      short_qp_(kShortQpWindow),
      long_qp_(kLongQpWindow),
      framedrop_percent_(kFramedropWindow),
      encoded_rate_kbps_(kScalerEncodedRateWindowMs, 1.0f) {
  RTC_DCHECK(rtc::TaskQueue::Current());
  RTC_LOG(LS_INFO) << "QP thresholds: low: " << thresholds_.low << ", high: " << thresholds_.high;
  // Posted from the body, once the members the task copies and reads are set; the first check
  // comes a full sampling period later.
  CheckTask::Post(this, CheckTask::Kind::kQp);
  if (VideoQualityModeFlag()) {
    has_bandwidth_task_ = true;
    CheckTask::Post(this, CheckTask::Kind::kBandwidth);
  }
}

// Posted tasks can outlive the scaler, so it sets their stop mark instead of waiting for them;
// each ends at its next run.
QualityScaler::~QualityScaler() {
  RTC_LOG(LS_INFO) << "Stopping QP Check task.";
  if (has_bandwidth_task_)
    RTC_LOG(LS_INFO) << "Stopping QP Check task.";
  *stopped_ = true;
}

int64_t QualityScaler::GetSamplingPeriodMs() const {
  return fast_rampup_ ? sampling_period_ms_ : sampling_period_ms_ * 5 / 2;
}

// Samples of 100 for a drop and 0 for an encoded frame make the average a percentage: 12 drops in
// 60 frames give 20. Drops also push the short window above the long one: after ten frames at QP
// 20, five drops give 60 against (200 + 175) / 15 = 25. The average QP window is left alone.
void QualityScaler::ReportDroppedFrame() {
  framedrop_percent_.AddSample(100);
  short_qp_.AddSample(60);
  long_qp_.AddSample(35);
}

void QualityScaler::ReportQP(int qp) {
  framedrop_percent_.AddSample(0);
  average_qp_.AddSample(qp);
  short_qp_.AddSample(qp);
  long_qp_.AddSample(qp);
}

void QualityScaler::SetCurrentBitrate(uint32_t bitrate_bps) {
  current_bitrate_bps_ = bitrate_bps;
  RTC_LOG(LS_VERBOSE) << "  current_bitrate_bps_ " << bitrate_bps;
}

void QualityScaler::ReportEncodedSize(size_t bits, int64_t time_ms) {
  // Bits per millisecond equal kilobits per second, so a scale of 1 yields kbps. `time_ms` has to
  // be on the rtc::TimeMillis() timeline, which CheckBandwidth() queries with.
  encoded_rate_kbps_.Update(bits, time_ms);
}

void QualityScaler::CheckQP() {
  // This window gets a sample for dropped and encoded frames alike, so its size is the number of
  // frames since the last clear, up to 60.
  if (framedrop_percent_.size() < kMinFramesNeededToScale)
    return;
  const std::optional<int> drop_rate = framedrop_percent_.GetAverage();
  // Drops are judged first, so too many of them step down even when the QP is low.
  if (drop_rate && *drop_rate >= kFramedropPercentThreshold) {
    RTC_LOG(LS_INFO) << "Frame drop rate is too high " << *drop_rate;
    ReportQPHigh();
    return;
  }
  const std::optional<int> avg_qp = average_qp_.GetAverage();
  if (!avg_qp)
    return;
  RTC_LOG(LS_VERBOSE) << "Checking average QP " << *avg_qp;
  // With thresholds 24 and 37, an average of 38 steps down, 24 steps up and 25 to 37 does nothing.
  // The average is truncated, so 37.9 counts as 37.
  if (*avg_qp > thresholds_.high) {
    RTC_LOG(LS_VERBOSE) << "Checking average QP ReportQPHigh \t" << *avg_qp
                        << "\t threshold high qp \t " << thresholds_.high;
    ReportQPHigh();
  } else if (*avg_qp <= thresholds_.low) {
    RTC_LOG(LS_VERBOSE) << "Checking average QP ReportQPLow \t" << *avg_qp
                        << "\t threshold low qp \t " << thresholds_.low;
    ReportQPLow();
  }
}

void QualityScaler::ReportQPLow() {
  // Emptying the windows makes the next QP decision wait for 30 new frames.
  ClearSamples();
  observer_->AdaptUp(AdaptationObserverInterface::kQuality);
}

void QualityScaler::ReportQPHigh() {
  ClearSamples();
  observer_->AdaptDown(AdaptationObserverInterface::kQuality);
  // Nothing sets this back, so after the first step down the QP check stays at its slower pace for
  // the scaler's lifetime.
  fast_rampup_ = false;
}

// The short and long QP windows keep their samples, so the bandwidth check still has them after a
// step.
void QualityScaler::ClearSamples() {
  framedrop_percent_.Reset();
  average_qp_.Reset();
}

void QualityScaler::CheckBandwidth() {
  // The flag is read again at each run: while it is clear the task does nothing but goes on
  // reposting.
  if (!VideoQualityModeFlag())
    return;
  const uint32_t target = current_bitrate_bps_;
  // Without a target there is nothing to compare the encoded bitrate with
  // (and B / T would divide by zero).
  if (target == 0)
    return;
  const std::optional<uint32_t> rate_kbps = encoded_rate_kbps_.Rate(rtc::TimeMillis());
  // Widened before multiplying, since a large kbps value times 1000 can exceed 32 bits.
  const uint64_t encoded_bps = rate_kbps ? static_cast<uint64_t>(*rate_kbps) * 1000 : 0;
  const std::optional<int> short_qp = short_qp_.GetAverage();
  const std::optional<int> long_qp = long_qp_.GetAverage();
  const uint32_t last = last_bitrate_bps_;
  // Two rules step up. The first holds when the target has not fallen since the last decision;
  // zero in `last` means there was none. The second needs output within the target and a low
  // long-term QP, such as 400 kbps against 500 at QP 26.
  if ((last != 0 && target >= last) ||
      (rate_kbps && encoded_bps <= target && long_qp && *long_qp <= kLongQpUpThreshold)) {
    if (rate_kbps && long_qp) {
      RTC_LOG(LS_VERBOSE) << " adaptup current encoded bw " << encoded_bps << "  current bw  "
                          << target << "  current_qp_long  " << *long_qp
                          << " current_bitrate_bps_ " << target << " last_bitrate_bps_ " << last;
    }
    // Only a step taken makes the QP samples stale. Where the encoder's
    // adaptation had no bandwidth step to take back (its standard path,
    // after steps for quality alone) this check fired every 2 s while the
    // target held and emptied the QP check's windows each time: a QP check
    // after it found none, and one every 5 s (after a step down) found at
    // most 2 s of pictures, too few at 15 fps for any decision, so the size
    // the QP check had stepped down never came back.
    if (observer_->AdaptUp(AdaptationObserverInterface::kBandwidth)) ClearSamples();
    // Recorded even when the observer took no step, so the first rule applies from the next check
    // on.
    last_bitrate_bps_ = target;
    return;
  }
  const std::optional<int> avg_qp = average_qp_.GetAverage();
  if (!rate_kbps || !short_qp || !long_qp || !avg_qp)
    return;
  const double ratio = static_cast<double>(encoded_bps) / target;
  // Output must exceed the target by 20 percent with the QP rising. 2400 kbps against 500 is a
  // ratio of 4.8, enough whatever the average QP; 700 against 500 is 1.4 and also needs an average
  // of at least 32.
  if (ratio >= 1.2 && *short_qp > *long_qp && (ratio > 4.0 || *avg_qp >= kAverageQpDownThreshold)) {
    RTC_LOG(LS_VERBOSE) << " adaptdown current encoded bw " << encoded_bps << "  current bw  "
                        << target << "   current_qp_short " << *short_qp << "current_qp_long  "
                        << *long_qp << " current_bitrate_bps_ " << target << " last_bitrate_bps_ "
                        << last << " avg_qp " << *avg_qp;
    ClearSamples();
    observer_->AdaptDown(AdaptationObserverInterface::kBandwidth);
    fast_rampup_ = false;
    // If the target holds or rises by the next check, the first rule asks for a step back up;
    // another step down needs a lower target.
    last_bitrate_bps_ = target;
  }
}

}  // namespace webrtc

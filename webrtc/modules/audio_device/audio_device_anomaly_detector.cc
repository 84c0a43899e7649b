#include "webrtc/modules/audio_device/audio_device_anomaly_detector.h"

#include <cmath>

#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {

constexpr uint64_t kPeriodSeconds = 5;

}  // namespace

AudioDeviceAnomalyDetector::~AudioDeviceAnomalyDetector() {
  signal_record_error_.disconnect_all();
  signal_playout_error_.disconnect_all();
  signal_device_period_.disconnect_all();
}

void AudioDeviceAnomalyDetector::Connect(AudioDeviceAnomalyListener* listener) {
  signal_record_error_.connect(listener, &AudioDeviceAnomalyListener::onRecordErrorReported);
  signal_playout_error_.connect(listener, &AudioDeviceAnomalyListener::onPlayoutErrorReported);
  signal_device_period_.connect(listener, &AudioDeviceAnomalyListener::onDevicePeriodReported);
}

void AudioDeviceAnomalyDetector::Disconnect(AudioDeviceAnomalyListener* listener) {
  signal_record_error_.disconnect(listener);
  signal_playout_error_.disconnect(listener);
  signal_device_period_.disconnect(listener);
}

void AudioDeviceAnomalyDetector::SetThresholds(const AudioDeviceAnomalyThresholds& thresholds) {
  rtc::CritScope scope(&thresholds_lock_);
  thresholds_ = thresholds;
}

void AudioDeviceAnomalyDetector::ReportPeriod(int period_kind, int result, int64_t time_cost_ms) {
  signal_device_period_.emit(period_kind, result, time_cost_ms);
}

void AudioDeviceAnomalyDetector::SetCaptureActive(bool active) {
  rtc::CritScope scope(&capture_lock_);
  if (active != capture_.active) Restart(&capture_);
  capture_.active = active;
}

void AudioDeviceAnomalyDetector::SetPlayoutActive(bool active) {
  rtc::CritScope scope(&playout_lock_);
  if (active != playout_.active) Restart(&playout_);
  playout_.active = active;
}

void AudioDeviceAnomalyDetector::Restart(Side* side) {
  side->has_previous = false;
  side->no_callback_seconds = 0;
  side->rate_deviation_seconds = 0;
}

bool AudioDeviceAnomalyDetector::FormatChanged(const AudioDirectionPeriod& period, Side* side) {
  if (period.nominal_rate == side->nominal_rate && period.channels == side->channels) return false;
  side->nominal_rate = period.nominal_rate;
  side->channels = period.channels;
  Restart(side);
  return true;
}

void AudioDeviceAnomalyDetector::CountPeriod(const AudioDirectionPeriod& period, Side* side) {
  if (period.callbacks == 0) {
    side->no_callback_seconds += kPeriodSeconds;
    side->rate_deviation_seconds = 0;
    return;
  }
  side->no_callback_seconds = 0;
  float ratio;
  {
    rtc::CritScope scope(&thresholds_lock_);
    ratio = thresholds_.rate_deviation_ratio;
  }
  const double measured_rate =
      period.elapsed_ms > 0 ? period.samples * 1000.0 / period.elapsed_ms : 0.0;
  const double deviation = std::fabs(1.0 - measured_rate / period.nominal_rate);
  if (deviation > ratio) {
    side->rate_deviation_seconds += kPeriodSeconds;
  } else {
    side->rate_deviation_seconds = 0;
  }
}

int AudioDeviceAnomalyDetector::UpdateCapture(const AudioDirectionPeriod& period) {
  if (period.nominal_rate == 0) {
    RTC_LOG(LS_ERROR) << "UpdateTimeStatsOfRecord , rec sample rate:" << period.nominal_rate
                      << ", rec channels:" << period.channels;
    return -1;
  }
  CountPeriod(period, &capture_);
  if (!capture_.active) return -1;
  rtc::CritScope scope(&thresholds_lock_);
  if (capture_.no_callback_seconds >= thresholds_.capture_no_callback_seconds) return 0;
  if (capture_.rate_deviation_seconds >= thresholds_.capture_rate_deviation_seconds) return 3;
  return -1;
}

int AudioDeviceAnomalyDetector::UpdatePlayout(const AudioDirectionPeriod& period) {
  if (period.nominal_rate == 0) {
    RTC_LOG(LS_ERROR) << "UpdateTimeStatsOfPlayout , play sample rate:" << period.nominal_rate
                      << ", play channels:" << period.channels;
    return -1;
  }
  CountPeriod(period, &playout_);
  if (!playout_.active) return -1;
  rtc::CritScope scope(&thresholds_lock_);
  if (playout_.no_callback_seconds >= thresholds_.playout_no_callback_seconds) return 0;
  if (playout_.rate_deviation_seconds >= thresholds_.playout_rate_deviation_seconds) return 1;
  return -1;
}

void AudioDeviceAnomalyDetector::Update(const AudioDirectionPeriod& capture,
                                        const AudioDirectionPeriod& playout) {
  int capture_code = -1;
  int playout_code = -1;
  {
    rtc::CritScope scope(&capture_lock_);
    if (capture_.active) {
      if (FormatChanged(capture, &capture_)) {
        RTC_LOG(LS_INFO) << "new rec_sample_rate: " << capture.nominal_rate
                         << " , rec_channels: " << capture.channels;
      }
      if (capture_.has_previous) capture_code = UpdateCapture(capture);
      if (capture_code >= 0) {
        Restart(&capture_);
      } else {
        capture_.has_previous = true;
      }
    }
  }
  {
    rtc::CritScope scope(&playout_lock_);
    if (playout_.active) {
      if (FormatChanged(playout, &playout_)) {
        RTC_LOG(LS_INFO) << "new play_sample_rate: " << playout.nominal_rate
                         << " , play_channels: " << playout.channels;
      }
      if (playout_.has_previous) playout_code = UpdatePlayout(playout);
      if (playout_code >= 0) {
        Restart(&playout_);
      } else {
        playout_.has_previous = true;
      }
    }
  }
  // Listeners are told with no lock held.
  if (capture_code >= 0) {
    RTC_LOG(LS_WARNING) << "Audio Device Anomaly, REC :" << capture_code;
    signal_record_error_.emit(capture_code);
  }
  if (playout_code >= 0) {
    RTC_LOG(LS_WARNING) << "Audio Device Anomaly, PLAY:" << playout_code;
    signal_playout_error_.emit(playout_code);
  }
}

}  // namespace webrtc

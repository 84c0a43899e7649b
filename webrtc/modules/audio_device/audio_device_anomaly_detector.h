#ifndef WEBRTC_MODULES_AUDIO_DEVICE_AUDIO_DEVICE_ANOMALY_DETECTOR_H_
#define WEBRTC_MODULES_AUDIO_DEVICE_AUDIO_DEVICE_ANOMALY_DETECTOR_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

// Seconds a condition must last before it is reported.
struct AudioDeviceAnomalyThresholds {
  uint64_t capture_no_callback_seconds = 10;
  // The next three concern silent capture, which the virtual device always
  // delivers by design; they are kept for the record's shape only.
  uint64_t capture_silent_seconds = 10;
  uint64_t capture_low_level_seconds = 10;
  uint64_t low_level_bound = 30;
  uint64_t capture_rate_deviation_seconds = 10;
  uint64_t playout_no_callback_seconds = 10;
  uint64_t playout_rate_deviation_seconds = 10;
  // |1 - measured rate / nominal rate| above this counts as deviating.
  float rate_deviation_ratio = 0.1f;
};

// Told of device anomalies; connected through the audio device module.
class AudioDeviceAnomalyListener : public sigslot::has_slots<> {
 public:
  ~AudioDeviceAnomalyListener() override = default;
  // 0 no capture callbacks, 3 capture rate off its nominal value.
  virtual void onRecordErrorReported(int code) = 0;
  // 0 no playout callbacks, 1 playout rate off its nominal value.
  virtual void onPlayoutErrorReported(int code) = 0;
  virtual void onDevicePeriodReported(int period_kind, int result, int64_t time_cost_ms) = 0;
};

// What one direction did over one statistics period.
struct AudioDirectionPeriod {
  uint32_t nominal_rate = 0;
  size_t channels = 0;
  uint64_t callbacks = 0;
  uint64_t samples = 0;
  int64_t elapsed_ms = 0;
};

// Watches the 5 s statistics periods of both directions and reports a
// direction whose pump stopped calling or runs off its rate.
class AudioDeviceAnomalyDetector {
 public:
  AudioDeviceAnomalyDetector() = default;
  AudioDeviceAnomalyDetector(const AudioDeviceAnomalyDetector&) = delete;
  AudioDeviceAnomalyDetector& operator=(const AudioDeviceAnomalyDetector&) = delete;
  // Disconnects every listener.
  ~AudioDeviceAnomalyDetector();

  void Connect(AudioDeviceAnomalyListener* listener);
  void Disconnect(AudioDeviceAnomalyListener* listener);
  void SetThresholds(const AudioDeviceAnomalyThresholds& thresholds);
  void ReportPeriod(int period_kind, int result, int64_t time_cost_ms);

  // A direction starts or stops: its counters start again.
  void SetCaptureActive(bool active);
  void SetPlayoutActive(bool active);

  // One statistics period of both directions.
  void Update(const AudioDirectionPeriod& capture, const AudioDirectionPeriod& playout);

 private:
  struct Side {
    bool active = false;
    bool has_previous = false;
    uint32_t nominal_rate = 0;
    size_t channels = 0;
    uint64_t no_callback_seconds = 0;
    uint64_t rate_deviation_seconds = 0;
  };

  // The code to report, or -1.
  int UpdateCapture(const AudioDirectionPeriod& period) RTC_EXCLUSIVE_LOCKS_REQUIRED(capture_lock_);
  int UpdatePlayout(const AudioDirectionPeriod& period) RTC_EXCLUSIVE_LOCKS_REQUIRED(playout_lock_);
  // Counts the period into the side's no-callback and rate-deviation seconds.
  void CountPeriod(const AudioDirectionPeriod& period, Side* side);
  static void Restart(Side* side);
  // Notes a new rate or channel count; true when it changed.
  static bool FormatChanged(const AudioDirectionPeriod& period, Side* side);

  rtc::CriticalSection thresholds_lock_;
  AudioDeviceAnomalyThresholds thresholds_ RTC_GUARDED_BY(thresholds_lock_);
  rtc::CriticalSection capture_lock_;
  Side capture_ RTC_GUARDED_BY(capture_lock_);
  rtc::CriticalSection playout_lock_;
  Side playout_ RTC_GUARDED_BY(playout_lock_);

  sigslot::signal1<int> signal_record_error_;
  sigslot::signal1<int> signal_playout_error_;
  sigslot::signal3<int, int, int64_t> signal_device_period_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_DEVICE_AUDIO_DEVICE_ANOMALY_DETECTOR_H_

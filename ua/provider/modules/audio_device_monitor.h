#ifndef UA_PROVIDER_MODULES_AUDIO_DEVICE_MONITOR_H_
#define UA_PROVIDER_MODULES_AUDIO_DEVICE_MONITOR_H_

#include <stdint.h>

#include <functional>
#include <string>

#include "ua/base/listener_slot.h"
#include "webrtc/modules/audio_device/audio_device_anomaly_detector.h"
#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace rtc {
class Thread;
}  // namespace rtc
namespace webrtc {
class AudioDeviceModuleImpl;
}  // namespace webrtc

// The anomalies pending since the last take: flags bit 0 recording, bit 1
// playout, with each direction's last error code.
struct AudioDeviceAnomaly {
  int32_t flags = 0;
  int32_t record_error = 0;
  int32_t playout_error = 0;
};

// A device event or an anomaly report (eventType 4) for the SDK core.
struct AudioDeviceEventInfo {
  int32_t eventType = 0;
  int32_t audioMode = 0;  // 1 recording, 2 playout
  int32_t audioLayer = 0;
  int32_t status = 0;
  int64_t cost = 0;
  int32_t errorCode = 0;
  int32_t recordPortType = 0;
  int32_t playoutPortType = 0;
  std::string recordPortName;
  std::string playoutPortName;
};

class AudioDeviceEventListener {
 public:
  virtual void OnCollectAudioDeviceEvent(const AudioDeviceEventInfo& info) = 0;

 protected:
  virtual ~AudioDeviceEventListener() = default;
};

// Watches the audio device module's recording errors, playout errors and
// device events: decides whether to reset the failing direction (on the
// WorkerThread) and whether to keep the error as an anomaly for the SDK
// core's statistics poll, and hands events and anomalies to the SDK core's
// listener. One per process.
//
// Threads: the error and event operations come on the device's threads;
// the decision and TakePendingAnomaly are serialised by mutex_; the listener
// is called with no lock held.
class AudioDeviceMonitor : public webrtc::AudioDeviceAnomalyListener, public rtc::MessageHandler {
 public:
  enum ResetMessage : uint32_t { kResetRecording = 1, kResetPlayout = 2 };
  // Errors of one direction closer than this are anomalies even when reset.
  static constexpr int64_t kAnomalyWindowMs = 30000;

  // The process-wide monitor, made on first call. Neither takes a lock: the
  // callers (provider set-up and tear-down, SDK core start) never overlap.
  static AudioDeviceMonitor* GetInstance();
  static void DestroyInstance();

  AudioDeviceMonitor(const AudioDeviceMonitor&) = delete;
  AudioDeviceMonitor& operator=(const AudioDeviceMonitor&) = delete;

  // Attaches to `module` unless one is attached; resets go to `worker_thread`.
  void startMonitor(webrtc::AudioDeviceModuleImpl* module, rtc::Thread* worker_thread);
  // Detaches; a device signal in progress has returned once this returns.
  void closeMonitor();
  // True with the pending anomalies (then cleared) while attached.
  bool TakePendingAnomaly(AudioDeviceAnomaly* out);

  // Null clears; a call in progress has returned once Set or Clear returns.
  void SetListener(AudioDeviceEventListener* listener);
  // How the SDK core's audio device reset switch is read (no switch: off).
  void SetSdkResetSwitch(std::function<bool()> reads_switch);
  // The monitor's own reset policy; no production setting changes it.
  void SetResetPolicyForTesting(bool enable_reset, int32_t max_reset_count);

  // AudioDeviceAnomalyListener: the module's three signals.
  void onRecordErrorReported(int error) override;
  void onPlayoutErrorReported(int error) override;
  void onDevicePeriodReported(int type, int status, int64_t cost) override {
    onAudioDeviceEventReported(type, status, cost);
  }
  // Device event and anomaly reports to the listener.
  void onAudioDeviceEventReported(int type, int status, int64_t cost);

  // rtc::MessageHandler: the resets, on the WorkerThread.
  void OnMessage(rtc::Message* message) override;

 private:
  struct DirectionState {
    int32_t error = 0;
    int64_t last_error_ms = 0;
    uint32_t reset_count = 0;
  };
  struct DirectionText {
    const char* name;  // "onRecordErrorReported" or "onPlayoutErrorReported"
    int32_t flag;
    int event_type;
    ResetMessage message;
  };
  static const DirectionText kRecording;
  static const DirectionText kPlayout;

  AudioDeviceMonitor();
  ~AudioDeviceMonitor() override;

  void OnErrorReported(const DirectionText& text, DirectionState* state, int error);
  // Whether this error resets its direction; false with `stop` set: neither
  // reset nor anomaly.
  bool DecideReset(int error, DirectionState* state, bool* stop)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  rtc::Mutex mutex_;
  webrtc::AudioDeviceModuleImpl* module_ RTC_GUARDED_BY(mutex_) = nullptr;
  rtc::Thread* worker_thread_ RTC_GUARDED_BY(mutex_) = nullptr;
  bool EnableResetAudioDevice_ RTC_GUARDED_BY(mutex_) = false;
  int32_t AudioDeviceErrorMaxResetCount_ RTC_GUARDED_BY(mutex_) = 0;
  std::function<bool()> sdk_reset_switch_ RTC_GUARDED_BY(mutex_);
  int32_t pending_flags_ RTC_GUARDED_BY(mutex_) = 0;
  DirectionState recording_ RTC_GUARDED_BY(mutex_);
  DirectionState playout_ RTC_GUARDED_BY(mutex_);
  ListenerSlot<AudioDeviceEventListener> listener_;
};

#endif  // UA_PROVIDER_MODULES_AUDIO_DEVICE_MONITOR_H_

#include "ua/provider/modules/audio_device_monitor.h"

#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/status_store.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/timeutils.h"

#define MONITOR_LOG(severity) RTC_LOG_TAG(severity, "PAAS_DM", "AudioDeviceMonitor")

namespace {

AudioDeviceMonitor* instance = nullptr;

bool StoredFlag(const char* key) { return StatusStore::Instance()->GetBool(true, key, false); }
int StoredInt(const char* key) { return StatusStore::Instance()->GetInt(true, key, 0); }

// The layer and port values every report carries.
AudioDeviceEventInfo ReportWithPorts() {
  StatusStore* store = StatusStore::Instance();
  AudioDeviceEventInfo info;
  info.audioLayer = StoredInt("adm.iLayer");
  info.recordPortType = StoredInt("mic.iPortType");
  info.playoutPortType = StoredInt("speaker.iPortType");
  info.recordPortName = store->GetString(true, "mic.sPortName", "");
  info.playoutPortName = store->GetString(true, "speaker.sPortName", "");
  return info;
}

}  // namespace

const AudioDeviceMonitor::DirectionText AudioDeviceMonitor::kRecording = {
    "onRecordErrorReported", 1, 8, kResetRecording};
const AudioDeviceMonitor::DirectionText AudioDeviceMonitor::kPlayout = {
    "onPlayoutErrorReported", 2, 9, kResetPlayout};

AudioDeviceMonitor* AudioDeviceMonitor::GetInstance() {
  if (!instance) instance = new AudioDeviceMonitor();
  return instance;
}

void AudioDeviceMonitor::DestroyInstance() {
  delete instance;
  instance = nullptr;
}

AudioDeviceMonitor::AudioDeviceMonitor() { MONITOR_LOG(LS_INFO) << " create AudioDeviceMonitor"; }

// The message handler base then drops the resets still queued for it.
AudioDeviceMonitor::~AudioDeviceMonitor() {
  MONITOR_LOG(LS_INFO) << " ~~AudioDeviceMonitor";
  listener_.Clear();
  closeMonitor();
}

void AudioDeviceMonitor::startMonitor(webrtc::AudioDeviceModuleImpl* module,
                                      rtc::Thread* worker_thread) {
  bool attached = false;
  {
    rtc::MutexLock lock(&mutex_);
    if (!module_ && module) {
      module_ = module;
      worker_thread_ = worker_thread;
      pending_flags_ = 0;
      attached = true;
    }
  }
  // Connected outside mutex_: the module raises its signals holding its own
  // lock, and the signal handlers take mutex_.
  if (attached) module->ConnectAudioDeviceAnomalySlot(this);
  MONITOR_LOG(LS_INFO) << "startMonitor... ptr:" << module;
}

void AudioDeviceMonitor::closeMonitor() {
  webrtc::AudioDeviceModuleImpl* module;
  {
    rtc::MutexLock lock(&mutex_);
    module = module_;
    module_ = nullptr;
    worker_thread_ = nullptr;
  }
  MONITOR_LOG(LS_INFO) << "closeMonitor... ptr:" << module;
  if (!module) return;
  // Outside mutex_ for the reason given in startMonitor; a signal that comes
  // in between finds no module and is dropped.
  MONITOR_LOG(LS_INFO) << "DisconnectAudioDeviceAnomalySlot... begin:" << module;
  module->DisconnectAudioDeviceAnomalySlot(this);
  MONITOR_LOG(LS_INFO) << "DisconnectAudioDeviceAnomalySlot... end:" << static_cast<void*>(nullptr);
}

bool AudioDeviceMonitor::TakePendingAnomaly(AudioDeviceAnomaly* out) {
  out->flags = 0;
  rtc::MutexLock lock(&mutex_);
  if (!module_ || pending_flags_ == 0) return false;
  out->flags = pending_flags_;
  out->record_error = recording_.error;
  out->playout_error = playout_.error;
  pending_flags_ = 0;
  return true;
}

void AudioDeviceMonitor::SetListener(AudioDeviceEventListener* listener) {
  if (listener)
    listener_.Set(listener);
  else
    listener_.Clear();
}

void AudioDeviceMonitor::SetSdkResetSwitch(std::function<bool()> reads_switch) {
  rtc::MutexLock lock(&mutex_);
  sdk_reset_switch_ = std::move(reads_switch);
}

void AudioDeviceMonitor::SetResetPolicyForTesting(bool enable_reset, int32_t max_reset_count) {
  rtc::MutexLock lock(&mutex_);
  EnableResetAudioDevice_ = enable_reset;
  AudioDeviceErrorMaxResetCount_ = max_reset_count;
}

void AudioDeviceMonitor::onRecordErrorReported(int error) {
  OnErrorReported(kRecording, &recording_, error);
}

void AudioDeviceMonitor::onPlayoutErrorReported(int error) {
  OnErrorReported(kPlayout, &playout_, error);
}

bool AudioDeviceMonitor::DecideReset(int error, DirectionState* state, bool* stop) {
  *stop = false;
  const bool sdk_switch = sdk_reset_switch_ && sdk_reset_switch_();
  if (!EnableResetAudioDevice_ && !(error == 0 && sdk_switch)) return false;
  if (StoredFlag(StatusStore::kMicInterrupt)) {
    // An interrupted microphone in the background is expected: leave it.
    *stop = StoredFlag(StatusStore::kAppBackground);
    return !*stop;
  }
  if (state->reset_count >= static_cast<uint32_t>(AudioDeviceErrorMaxResetCount_)) return false;
  ++state->reset_count;
  return true;
}

void AudioDeviceMonitor::OnErrorReported(const DirectionText& text, DirectionState* state,
                                         int error) {
  bool reset = false;
  bool anomaly = false;
  rtc::Thread* worker = nullptr;
  {
    rtc::MutexLock lock(&mutex_);
    MONITOR_LOG(LS_INFO) << text.name << "... error:" << error
                         << " EnableResetAudioDevice_:" << (EnableResetAudioDevice_ ? 1 : 0)
                         << " AudioDeviceErrorMaxResetCount_:" << AudioDeviceErrorMaxResetCount_
                         << " reset count:" << state->reset_count;
    if (!module_) return;
    bool stop = false;
    reset = DecideReset(error, state, &stop);
    if (stop) return;
    const int64_t now = rtc::TimeMillis();
    const int64_t since_previous = now - state->last_error_ms;
    state->last_error_ms = now;
    anomaly = !reset || since_previous < kAnomalyWindowMs;
    if (anomaly) {
      state->error = error;
      pending_flags_ |= text.flag;
    }
    worker = worker_thread_;
  }
  if (anomaly) onAudioDeviceEventReported(text.event_type, -1, 0);
  if (reset && worker) worker->Post(RTC_FROM_HERE_WITH_FUNCTION(text.name), this, text.message);
}

void AudioDeviceMonitor::onAudioDeviceEventReported(int type, int status, int64_t cost) {
  int32_t error_code = 0;
  if (status < 0 && (type == 4 || type == 5)) error_code = StoredInt("speaker.iErrorCode");
  if (status < 0 && (type == 1 || type == 2)) error_code = StoredInt("mic.iErrorCode");

  struct EventKind {
    int event_type;
    int audio_mode;
  };
  // Device events by reported type; type 3 and others give none.
  static const EventKind kEvents[] = {{0, 0}, {1, 1}, {2, 1}, {0, 0}, {1, 2},
                                      {2, 2}, {3, 1}, {3, 2}};
  if (type >= 1 && type <= 7 && kEvents[type].event_type != 0) {
    AudioDeviceEventInfo info = ReportWithPorts();
    info.eventType = kEvents[type].event_type;
    info.audioMode = kEvents[type].audio_mode;
    info.status = status;
    info.cost = cost;
    info.errorCode = error_code;
    listener_.Call([&info](AudioDeviceEventListener* listener) {
      listener->OnCollectAudioDeviceEvent(info);
    });
  }
  if (status >= 0) return;

  AudioDeviceEventInfo anomaly = ReportWithPorts();
  anomaly.eventType = 4;
  anomaly.audioMode = 1;
  switch (type) {
    case 0: anomaly.status = 1; break;
    case 1:
    case 2: anomaly.status = 2; anomaly.errorCode = error_code; break;
    case 3: anomaly.status = 4; break;
    case 4:
    case 5: anomaly.status = 5; anomaly.errorCode = error_code; break;
    case 8: {
      rtc::MutexLock lock(&mutex_);
      anomaly.status = 3;
      anomaly.errorCode = recording_.error;
      break;
    }
    case 9: {
      rtc::MutexLock lock(&mutex_);
      anomaly.status = 6;
      anomaly.errorCode = playout_.error;
      break;
    }
    default: break;
  }
  listener_.Call([&anomaly](AudioDeviceEventListener* listener) {
    listener->OnCollectAudioDeviceEvent(anomaly);
  });
}

void AudioDeviceMonitor::OnMessage(rtc::Message* message) {
  if (!message) return;
  webrtc::AudioDeviceModuleImpl* module;
  {
    rtc::MutexLock lock(&mutex_);
    module = module_;
  }
  // The reset runs without mutex_: the module may raise its signals from it.
  // The module is released on this thread only after closeMonitor.
  if (!module) return;
  switch (message->message_id) {
    case kResetRecording:
      MONITOR_LOG(LS_INFO) << "OnMessage... ResetRecording begin...";
      module->ResetRecording();
      MONITOR_LOG(LS_INFO) << "OnMessage... ResetRecording end...";
      break;
    case kResetPlayout:
      MONITOR_LOG(LS_INFO) << "OnMessage... ResetPlayout begin...";
      module->ResetPlayout();
      MONITOR_LOG(LS_INFO) << "OnMessage... ResetPlayout end...";
      break;
    default:
      MONITOR_LOG(LS_ERROR) << "OnMessage... code:" << message->message_id;
  }
}

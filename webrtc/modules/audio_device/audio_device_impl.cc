#include "webrtc/modules/audio_device/audio_device_impl.h"

#include "webrtc/modules/audio_device/nexo/audio_device_nexo.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/status_store.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/system_wrappers/include/metrics.h"

// Every operation logs its name; before Init it answers -1 (or false).
#define LOG_API() RTC_LOG(LS_INFO) << __FUNCTION__
#define CHECK_INITIALIZED()    \
  do {                         \
    if (!initialized_) {       \
      return -1;               \
    }                          \
  } while (0)
#define CHECK_INITIALIZED_BOOL() \
  do {                           \
    if (!initialized_) {         \
      return false;              \
    }                            \
  } while (0)

namespace webrtc {

namespace {

constexpr int64_t kProcessIntervalMs = 1000;
constexpr uint16_t kMinFixedPlayoutBufferMs = 10;
constexpr uint16_t kMaxFixedPlayoutBufferMs = 250;

}  // namespace

rtc::scoped_refptr<AudioDeviceModuleImpl> AudioDeviceModuleImpl::Create(int32_t id,
                                                                        int audio_layer) {
  RTC_LOG(LS_INFO) << "Create";
  rtc::scoped_refptr<AudioDeviceModuleImpl> module(
      new rtc::RefCountedObject<AudioDeviceModuleImpl>(id, audio_layer));
  module->CheckPlatform();
  if (!module->CreatePlatformSpecificObjects()) return nullptr;
  module->AttachAudioBuffer();
  return module;
}

AudioDeviceModuleImpl::AudioDeviceModuleImpl(int32_t id, int audio_layer)
    : id_(id), audio_layer_(audio_layer), last_process_time_(rtc::TimeMillis()) {
  RTC_LOG(LS_INFO) << "AudioDeviceModuleImpl";
}

AudioDeviceModuleImpl::~AudioDeviceModuleImpl() {
  RTC_LOG(LS_INFO) << "~AudioDeviceModuleImpl";
  audio_device_.reset();
}

void AudioDeviceModuleImpl::CheckPlatform() {
  RTC_LOG(LS_INFO) << "CheckPlatform";
  RTC_LOG(LS_INFO) << "current platform is Linux";
  platform_type_ = kPlatformLinux;
}

bool AudioDeviceModuleImpl::CreatePlatformSpecificObjects() {
  RTC_LOG(LS_INFO) << "CreatePlatformSpecificObjects";
  RTC_LOG(LS_INFO) << "Windows Audio APIs will create";
  audio_layer_ = kVirtualAudioLayer;
  audio_device_ = std::make_unique<AudioDeviceNEXO>(id_);
  RTC_LOG(LS_INFO) << "WEBRTC_NEXO APIs will be utilized";
  return audio_device_ != nullptr;
}

void AudioDeviceModuleImpl::AttachAudioBuffer() {
  RTC_LOG(LS_INFO) << "AttachAudioBuffer";
  audio_device_->AttachAudioBuffer(&audio_device_buffer_);
}

int64_t AudioDeviceModuleImpl::TimeUntilNextProcess() {
  return last_process_time_ + kProcessIntervalMs - rtc::TimeMillis();
}

void AudioDeviceModuleImpl::NotifyObserver(bool is_error, int code, const char* text) {
  rtc::CritScope scope(&event_lock_);
  if (event_observer_ == nullptr) return;
  if (is_error) {
    RTC_LOG(LS_ERROR) << text;
    event_observer_->OnErrorIsReported(static_cast<AudioDeviceObserver::ErrorCode>(code));
  } else {
    RTC_LOG(LS_WARNING) << text;
    event_observer_->OnWarningIsReported(static_cast<AudioDeviceObserver::WarningCode>(code));
  }
}

void AudioDeviceModuleImpl::Process() {
  last_process_time_ = rtc::TimeMillis();
  if (audio_device_->PlayoutWarning()) {
    NotifyObserver(false, AudioDeviceObserver::kPlayoutWarning,
                   "=> OnWarningIsReported(kPlayoutWarning)");
    audio_device_->ClearPlayoutWarning();
  }
  if (audio_device_->PlayoutError()) {
    NotifyObserver(true, AudioDeviceObserver::kPlayoutError, "=> OnErrorIsReported(kPlayoutError)");
    audio_device_->ClearPlayoutError();
  }
  if (audio_device_->RecordingWarning()) {
    NotifyObserver(false, AudioDeviceObserver::kRecordingWarning,
                   "=> OnWarningIsReported(kRecordingWarning)");
    audio_device_->ClearRecordingWarning();
  }
  if (audio_device_->RecordingError()) {
    NotifyObserver(true, AudioDeviceObserver::kRecordingError,
                   "=> OnErrorIsReported(kRecordingError)");
    audio_device_->ClearRecordingError();
  }
}

int32_t AudioDeviceModuleImpl::ActiveAudioLayer(int* audio_layer) const {
  LOG_API();
  int active_layer = 0;
  if (audio_device_->ActiveAudioLayer(&active_layer) == -1) return -1;
  *audio_layer = active_layer;
  return 0;
}

int32_t AudioDeviceModuleImpl::LastError() const {
  LOG_API();
  return last_error_;
}

int32_t AudioDeviceModuleImpl::RegisterEventObserver(AudioDeviceObserver* event_callback) {
  LOG_API();
  rtc::CritScope scope(&event_lock_);
  event_observer_ = event_callback;
  return 0;
}

int32_t AudioDeviceModuleImpl::RegisterAudioCallback(AudioTransport* audio_callback) {
  LOG_API();
  rtc::CritScope scope(&audio_callback_lock_);
  return audio_device_buffer_.RegisterAudioCallback(audio_callback);
}

int32_t AudioDeviceModuleImpl::Init() {
  LOG_API();
  if (initialized_) return 0;
  if (!audio_device_) RTC_FATAL() << "Check failed: _ptrAudioDevice";
  const int32_t status = audio_device_->Init();
  RTC_HISTOGRAM_ENUMERATION("WebRTC.Audio.InitializationResult", status, 4);
  if (status != 0) {
    RTC_LOG(LS_ERROR) << "Audio device initialization failed.";
    return -1;
  }
  initialized_ = true;
  return 0;
}

int32_t AudioDeviceModuleImpl::Terminate() {
  LOG_API();
  if (!initialized_) return 0;
  if (audio_device_->Terminate() == -1) return -1;
  initialized_ = false;
  return 0;
}

bool AudioDeviceModuleImpl::Initialized() const {
  RTC_LOG(LS_INFO) << __FUNCTION__ << ": " << (initialized_ ? 1 : 0);
  return initialized_;
}

int16_t AudioDeviceModuleImpl::PlayoutDevices() {
  LOG_API();
  CHECK_INITIALIZED();
  const int16_t count = audio_device_->PlayoutDevices();
  RTC_LOG(LS_INFO) << "output: " << count;
  if (count == 0) {
    ReportAudioDevicePeriod(3, -1, 0);
    return 0;
  }
  return count;
}

int16_t AudioDeviceModuleImpl::RecordingDevices() {
  LOG_API();
  CHECK_INITIALIZED();
  const int16_t count = audio_device_->RecordingDevices();
  RTC_LOG(LS_INFO) << "output: " << count;
  if (count < 1) ReportAudioDevicePeriod(0, -1, 0);
  return count;
}

int32_t AudioDeviceModuleImpl::PlayoutDeviceName(uint16_t index, char* name, char* guid) {
  RTC_LOG(LS_INFO) << "PlayoutDeviceName" << "(" << index << ", ...)";
  CHECK_INITIALIZED();
  if (name == nullptr) {
    last_error_ = 1;
    return -1;
  }
  if (audio_device_->PlayoutDeviceName(index, name, guid) == -1) return -1;
  RTC_LOG(LS_INFO) << "output: name = " << name;
  if (guid != nullptr) RTC_LOG(LS_INFO) << "output: guid = " << guid;
  return 0;
}

int32_t AudioDeviceModuleImpl::RecordingDeviceName(uint16_t index, char* name, char* guid) {
  RTC_LOG(LS_INFO) << "RecordingDeviceName" << "(" << index << ", ...)";
  CHECK_INITIALIZED();
  if (name == nullptr) {
    last_error_ = 1;
    return -1;
  }
  if (audio_device_->RecordingDeviceName(index, name, guid) == -1) return -1;
  RTC_LOG(LS_INFO) << "output: name = " << name;
  if (guid != nullptr) RTC_LOG(LS_INFO) << "output: guid = " << guid;
  return 0;
}

int32_t AudioDeviceModuleImpl::SetPlayoutDevice(uint16_t index) {
  LOG_API() << "(" << index << ")";
  CHECK_INITIALIZED();
  return audio_device_->SetPlayoutDevice(index);
}

int32_t AudioDeviceModuleImpl::SetPlayoutDevice(WindowsDeviceType device) {
  LOG_API();
  CHECK_INITIALIZED();
  return audio_device_->SetPlayoutDevice(device);
}

int32_t AudioDeviceModuleImpl::SetRecordingDevice(uint16_t index) {
  LOG_API() << "(" << index << ")";
  CHECK_INITIALIZED();
  return audio_device_->SetRecordingDevice(index);
}

int32_t AudioDeviceModuleImpl::SetRecordingDevice(WindowsDeviceType device) {
  LOG_API();
  CHECK_INITIALIZED();
  return audio_device_->SetRecordingDevice(device);
}

int32_t AudioDeviceModuleImpl::PlayoutIsAvailable(bool* available) {
  LOG_API();
  CHECK_INITIALIZED();
  bool is_available = false;
  if (audio_device_->PlayoutIsAvailable(is_available) == -1) return -1;
  *available = is_available;
  RTC_LOG(LS_INFO) << "output: " << is_available;
  return 0;
}

int32_t AudioDeviceModuleImpl::InitPlayout() {
  LOG_API();
  CHECK_INITIALIZED();
  if (PlayoutIsInitialized()) return 0;
  const int32_t result = audio_device_->InitPlayout();
  RTC_LOG(LS_INFO) << "output: " << result;
  RTC_HISTOGRAM_BOOLEAN("WebRTC.Audio.InitPlayoutSuccess", static_cast<int>(result == 0));
  return result;
}

bool AudioDeviceModuleImpl::PlayoutIsInitialized() const {
  LOG_API();
  CHECK_INITIALIZED_BOOL();
  return audio_device_->PlayoutIsInitialized();
}

int32_t AudioDeviceModuleImpl::RecordingIsAvailable(bool* available) {
  LOG_API();
  CHECK_INITIALIZED();
  bool is_available = false;
  if (audio_device_->RecordingIsAvailable(is_available) == -1) return -1;
  *available = is_available;
  RTC_LOG(LS_INFO) << "output: " << is_available;
  return 0;
}

int32_t AudioDeviceModuleImpl::InitRecording() {
  LOG_API();
  CHECK_INITIALIZED();
  if (RecordingIsInitialized()) return 0;
  const int32_t result = audio_device_->InitRecording();
  RTC_LOG(LS_INFO) << "output: " << result;
  RTC_HISTOGRAM_BOOLEAN("WebRTC.Audio.InitRecordingSuccess", static_cast<int>(result == 0));
  return result;
}

bool AudioDeviceModuleImpl::RecordingIsInitialized() const {
  LOG_API();
  CHECK_INITIALIZED_BOOL();
  return audio_device_->RecordingIsInitialized();
}

int32_t AudioDeviceModuleImpl::StartPlayout() {
  LOG_API();
  CHECK_INITIALIZED();
  if (Playing()) return 0;
  audio_device_buffer_.StartPlayout();
  const int32_t result = audio_device_->StartPlayout();
  RTC_LOG(LS_INFO) << "output: " << result;
  RTC_HISTOGRAM_BOOLEAN("WebRTC.Audio.StartPlayoutSuccess", static_cast<int>(result == 0));
  return result;
}

int32_t AudioDeviceModuleImpl::StopPlayout() {
  LOG_API();
  CHECK_INITIALIZED();
  const int32_t result = audio_device_->StopPlayout();
  audio_device_buffer_.StopPlayout();
  RTC_LOG(LS_INFO) << "output: " << result;
  RTC_HISTOGRAM_BOOLEAN("WebRTC.Audio.StopPlayoutSuccess", static_cast<int>(result == 0));
  return result;
}

bool AudioDeviceModuleImpl::Playing() const {
  LOG_API();
  CHECK_INITIALIZED_BOOL();
  return audio_device_->Playing();
}

int32_t AudioDeviceModuleImpl::StartRecording() {
  LOG_API();
  CHECK_INITIALIZED();
  if (Recording()) return 0;
  audio_device_buffer_.StartRecording();
  const int32_t result = audio_device_->StartRecording();
  RTC_LOG(LS_INFO) << "output: " << result;
  RTC_HISTOGRAM_BOOLEAN("WebRTC.Audio.StartRecordingSuccess", static_cast<int>(result == 0));
  if (result == 0) StatusStore::Instance()->SetBool(true, StatusStore::kMicOpen, true);
  return result;
}

int32_t AudioDeviceModuleImpl::StopRecording() {
  LOG_API();
  CHECK_INITIALIZED();
  const int32_t result = audio_device_->StopRecording();
  if (result == 0) StatusStore::Instance()->SetBool(true, StatusStore::kMicOpen, false);
  audio_device_buffer_.StopRecording();
  RTC_LOG(LS_INFO) << "output: " << result;
  RTC_HISTOGRAM_BOOLEAN("WebRTC.Audio.StopRecordingSuccess", static_cast<int>(result == 0));
  return result;
}

bool AudioDeviceModuleImpl::Recording() const {
  LOG_API();
  CHECK_INITIALIZED_BOOL();
  return audio_device_->Recording();
}

int32_t AudioDeviceModuleImpl::RegistDataOberver(int type, AudioDeviceDataObserver* observer,
                                                 bool enable) {
  return audio_device_buffer_.RegistDataOberver(type, observer, enable);
}

int32_t AudioDeviceModuleImpl::UnRegistDataOberver(int type) {
  return audio_device_buffer_.UnRegistDataOberver(type);
}

int32_t AudioDeviceModuleImpl::SetAGC(bool enable) {
  LOG_API() << "(" << enable << ")";
  CHECK_INITIALIZED();
  return audio_device_->SetAGC(enable);
}

bool AudioDeviceModuleImpl::AGC() const {
  LOG_API();
  CHECK_INITIALIZED_BOOL();
  return audio_device_->AGC();
}

int32_t AudioDeviceModuleImpl::SetWaveOutVolume(uint16_t volume_left, uint16_t volume_right) {
  LOG_API() << "(" << volume_left << ", " << volume_right << ")";
  CHECK_INITIALIZED();
  return audio_device_->SetWaveOutVolume(volume_left, volume_right);
}

int32_t AudioDeviceModuleImpl::WaveOutVolume(uint16_t* volume_left,
                                             uint16_t* volume_right) const {
  LOG_API();
  CHECK_INITIALIZED();
  uint16_t left = 0;
  uint16_t right = 0;
  if (audio_device_->WaveOutVolume(left, right) == -1) return -1;
  *volume_left = left;
  *volume_right = right;
  RTC_LOG(LS_INFO) << "output: " << left << ", " << right;
  return 0;
}

int32_t AudioDeviceModuleImpl::InitSpeaker() {
  LOG_API();
  CHECK_INITIALIZED();
  return audio_device_->InitSpeaker();
}

bool AudioDeviceModuleImpl::SpeakerIsInitialized() const {
  LOG_API();
  CHECK_INITIALIZED_BOOL();
  const bool initialized = audio_device_->SpeakerIsInitialized();
  RTC_LOG(LS_INFO) << "output: " << initialized;
  return initialized;
}

int32_t AudioDeviceModuleImpl::InitMicrophone() {
  LOG_API();
  CHECK_INITIALIZED();
  return audio_device_->InitMicrophone();
}

bool AudioDeviceModuleImpl::MicrophoneIsInitialized() const {
  LOG_API();
  CHECK_INITIALIZED_BOOL();
  const bool initialized = audio_device_->MicrophoneIsInitialized();
  RTC_LOG(LS_INFO) << "output: " << initialized;
  return initialized;
}

// The volume, mute and boost operations follow one pattern: a setter logs
// its argument, a getter reads into a local and logs it as output.
#define FORWARD_SETTER(Name, Type)                                  \
  int32_t AudioDeviceModuleImpl::Name(Type value) {                 \
    LOG_API() << "(" << value << ")";                               \
    CHECK_INITIALIZED();                                            \
    return audio_device_->Name(value);                              \
  }
#define FORWARD_GETTER(Name, Type, Const, LogOutput)                \
  int32_t AudioDeviceModuleImpl::Name(Type* out) Const {            \
    LOG_API();                                                      \
    CHECK_INITIALIZED();                                            \
    Type value = Type();                                            \
    if (audio_device_->Name(value) == -1) return -1;                \
    *out = value;                                                   \
    if (LogOutput) RTC_LOG(LS_INFO) << "output: " << value;         \
    return 0;                                                       \
  }

FORWARD_GETTER(SpeakerVolumeIsAvailable, bool, , true)
FORWARD_SETTER(SetSpeakerVolume, uint32_t)
FORWARD_GETTER(SpeakerVolume, uint32_t, const, true)
FORWARD_GETTER(MaxSpeakerVolume, uint32_t, const, false)
FORWARD_GETTER(MinSpeakerVolume, uint32_t, const, false)
FORWARD_GETTER(MicrophoneVolumeIsAvailable, bool, , true)
FORWARD_SETTER(SetMicrophoneVolume, uint32_t)
FORWARD_GETTER(MicrophoneVolume, uint32_t, const, true)
FORWARD_GETTER(MaxMicrophoneVolume, uint32_t, const, false)
FORWARD_GETTER(MinMicrophoneVolume, uint32_t, const, false)
FORWARD_GETTER(MicrophoneVolumeStepSize, uint16_t, const, true)
FORWARD_GETTER(SpeakerMuteIsAvailable, bool, , true)
FORWARD_SETTER(SetSpeakerMute, bool)
FORWARD_GETTER(SpeakerMute, bool, const, true)
FORWARD_GETTER(MicrophoneMuteIsAvailable, bool, , true)
FORWARD_SETTER(SetMicrophoneMute, bool)
FORWARD_GETTER(MicrophoneMute, bool, const, true)
FORWARD_GETTER(MicrophoneBoostIsAvailable, bool, , true)
FORWARD_SETTER(SetMicrophoneBoost, bool)
FORWARD_GETTER(MicrophoneBoost, bool, const, true)
FORWARD_GETTER(StereoPlayoutIsAvailable, bool, const, true)
FORWARD_GETTER(StereoPlayout, bool, const, true)
FORWARD_GETTER(StereoRecordingIsAvailable, bool, const, true)
FORWARD_GETTER(StereoRecording, bool, const, true)

#undef FORWARD_SETTER
#undef FORWARD_GETTER

int32_t AudioDeviceModuleImpl::SpeakerVolumeStepSize(uint16_t* step_size) const {
  LOG_API();
  CHECK_INITIALIZED();
  uint16_t value = 0;
  if (audio_device_->SpeakerVolumeStepSize(value) == -1) {
    RTC_LOG(LS_ERROR) << "failed to retrieve the speaker-volume step size";
    return -1;
  }
  *step_size = value;
  RTC_LOG(LS_INFO) << "output: " << value;
  return 0;
}

int32_t AudioDeviceModuleImpl::SetStereoPlayout(bool enable) {
  LOG_API() << "(" << enable << ")";
  CHECK_INITIALIZED();
  if (audio_device_->PlayoutIsInitialized()) {
    RTC_LOG(LS_ERROR) << "unable to set stereo mode while playing side is initialized";
    return -1;
  }
  if (audio_device_->SetStereoPlayout(enable) != 0) {
    RTC_LOG(LS_WARNING) << "stereo playout is not supported";
    return -1;
  }
  audio_device_buffer_.SetPlayoutChannels(enable ? 2 : 1);
  return 0;
}

int32_t AudioDeviceModuleImpl::SetStereoRecording(bool enable) {
  LOG_API() << "(" << enable << ")";
  CHECK_INITIALIZED();
  if (audio_device_->RecordingIsInitialized()) {
    RTC_LOG(LS_WARNING) << "recording in stereo is not supported";
    return -1;
  }
  if (audio_device_->SetStereoRecording(enable) == -1) {
    RTC_LOG(LS_WARNING) << "failed to change stereo recording";
    return -1;
  }
  audio_device_buffer_.SetRecordingChannels(enable ? 2 : 1);
  return 0;
}

int32_t AudioDeviceModuleImpl::SetRecordingChannel(ChannelType channel) {
  const char* which = channel == kChannelLeft ? "(left)" : channel == kChannelRight ? "(right)"
                                                                                     : "(both)";
  RTC_LOG(LS_INFO) << __FUNCTION__ << which;
  CHECK_INITIALIZED();
  bool stereo = false;
  if (audio_device_->StereoRecording(stereo) == -1) {
    RTC_LOG(LS_WARNING) << "recording in stereo is not supported";
    return -1;
  }
  return audio_device_buffer_.SetRecordingChannel(channel);
}

int32_t AudioDeviceModuleImpl::RecordingChannel(ChannelType*) const {
  LOG_API();
  return -1;
}

int32_t AudioDeviceModuleImpl::SetPlayoutBuffer(BufferType type, uint16_t size_ms) {
  const char* kind = type == AudioDeviceGeneric::kFixedBufferSize      ? "(fixed buffer, "
                     : type == AudioDeviceGeneric::kAdaptiveBufferSize ? "(adaptive buffer, "
                                                                       : "(?, ";
  RTC_LOG(LS_INFO) << __FUNCTION__ << kind << size_ms << "ms)";
  CHECK_INITIALIZED();
  if (audio_device_->PlayoutIsInitialized()) {
    RTC_LOG(LS_ERROR) << "unable to modify the playout buffer while playing side is initialized";
    return -1;
  }
  if (type == AudioDeviceGeneric::kFixedBufferSize &&
      (size_ms < kMinFixedPlayoutBufferMs || size_ms > kMaxFixedPlayoutBufferMs)) {
    RTC_LOG(LS_ERROR) << "size parameter is out of range";
    return -1;
  }
  if (audio_device_->SetPlayoutBuffer(type, size_ms) == -1) {
    RTC_LOG(LS_ERROR) << "failed to set the playout buffer (error: " << LastError() << ")";
    return -1;
  }
  return 0;
}

int32_t AudioDeviceModuleImpl::PlayoutBuffer(BufferType* type, uint16_t* size_ms) const {
  LOG_API();
  CHECK_INITIALIZED();
  BufferType buffer_type = AudioDeviceGeneric::kFixedBufferSize;
  uint16_t size = 0;
  if (audio_device_->PlayoutBuffer(buffer_type, size) == -1) {
    RTC_LOG(LS_ERROR) << "failed to retrieve the buffer type and size";
    return -1;
  }
  *type = buffer_type;
  *size_ms = size;
  RTC_LOG(LS_INFO) << "output: type = " << buffer_type << ", sizeMS = " << size;
  return 0;
}

int32_t AudioDeviceModuleImpl::PlayoutDelay(uint16_t* delay_ms) const {
  CHECK_INITIALIZED();
  uint16_t delay = *delay_ms;
  if (audio_device_->PlayoutDelay(delay) == -1) {
    RTC_LOG(LS_ERROR) << "failed to retrieve the playout delay";
    return -1;
  }
  *delay_ms = delay;
  return 0;
}

int32_t AudioDeviceModuleImpl::RecordingDelay(uint16_t*) const { return -1; }

int32_t AudioDeviceModuleImpl::CPULoad(uint16_t* load) const {
  LOG_API();
  CHECK_INITIALIZED();
  uint16_t value = 0;
  if (audio_device_->CPULoad(value) == -1) {
    RTC_LOG(LS_ERROR) << "failed to retrieve the CPU load";
    return -1;
  }
  *load = value;
  RTC_LOG(LS_INFO) << "output: " << value;
  return 0;
}

int32_t AudioDeviceModuleImpl::StartRawOutputFileRecording(const char* pcm_file_name) {
  LOG_API();
  CHECK_INITIALIZED();
  if (pcm_file_name == nullptr) return -1;
  return audio_device_buffer_.StartOutputFileRecording(pcm_file_name);
}

int32_t AudioDeviceModuleImpl::StopRawOutputFileRecording() {
  LOG_API();
  CHECK_INITIALIZED();
  return audio_device_buffer_.StopOutputFileRecording();
}

int32_t AudioDeviceModuleImpl::StartRawInputFileRecording(const char* pcm_file_name) {
  LOG_API();
  CHECK_INITIALIZED();
  if (pcm_file_name == nullptr) return -1;
  return audio_device_buffer_.StartInputFileRecording(pcm_file_name);
}

int32_t AudioDeviceModuleImpl::StopRawInputFileRecording() {
  LOG_API();
  CHECK_INITIALIZED();
  return audio_device_buffer_.StopInputFileRecording();
}

int32_t AudioDeviceModuleImpl::SetRecordingSampleRate(uint32_t samples_per_sec) {
  LOG_API() << "(" << samples_per_sec << ")";
  CHECK_INITIALIZED();
  return audio_device_->SetRecordingSampleRate(samples_per_sec) != 0 ? -1 : 0;
}

int32_t AudioDeviceModuleImpl::RecordingSampleRate(uint32_t* samples_per_sec) const {
  LOG_API();
  CHECK_INITIALIZED();
  *samples_per_sec = audio_device_buffer_.RecordingSampleRate();
  RTC_LOG(LS_INFO) << "output: " << *samples_per_sec;
  return 0;
}

int32_t AudioDeviceModuleImpl::SetPlayoutSampleRate(uint32_t samples_per_sec) {
  LOG_API() << "(" << samples_per_sec << ")";
  CHECK_INITIALIZED();
  return audio_device_->SetPlayoutSampleRate(samples_per_sec) != 0 ? -1 : 0;
}

int32_t AudioDeviceModuleImpl::PlayoutSampleRate(uint32_t* samples_per_sec) const {
  LOG_API();
  CHECK_INITIALIZED();
  *samples_per_sec = audio_device_buffer_.PlayoutSampleRate();
  RTC_LOG(LS_INFO) << "output: " << *samples_per_sec;
  return 0;
}

int32_t AudioDeviceModuleImpl::ResetAudioDevice() {
  LOG_API();
  // Refused with a line rather than ending the process: nothing resets the
  // whole device, and a caller that tries gets an answer it can handle.
  RTC_LOG(LS_ERROR) << "ResetAudioDevice: Should never be called";
  return -1;
}

int32_t AudioDeviceModuleImpl::SetLoudspeakerStatus(bool enable) {
  LOG_API() << "(" << enable << ")";
  CHECK_INITIALIZED();
  return audio_device_->SetLoudspeakerStatus(enable) != 0 ? -1 : 0;
}

int32_t AudioDeviceModuleImpl::GetLoudspeakerStatus(bool* enabled) const {
  LOG_API();
  CHECK_INITIALIZED();
  bool value = false;
  const int32_t result = audio_device_->GetLoudspeakerStatus(value) != 0 ? -1 : 0;
  if (result == 0) *enabled = value;
  RTC_LOG(LS_INFO) << "output: " << result;
  return result;
}

#define FORWARD_BUILT_IN(Name)                                      \
  bool AudioDeviceModuleImpl::Name() const {                        \
    LOG_API();                                                      \
    CHECK_INITIALIZED_BOOL();                                       \
    const bool available = audio_device_->Name();                   \
    RTC_LOG(LS_INFO) << "output: " << available;                    \
    return available;                                               \
  }
#define FORWARD_ENABLE_BUILT_IN(Name)                               \
  int32_t AudioDeviceModuleImpl::Name(bool enable) {                \
    LOG_API() << "(" << enable << ")";                              \
    CHECK_INITIALIZED();                                            \
    const int32_t result = audio_device_->Name(enable);             \
    RTC_LOG(LS_INFO) << "output: " << result;                       \
    return result;                                                  \
  }

FORWARD_BUILT_IN(BuiltInAECIsAvailable)
FORWARD_BUILT_IN(BuiltInAGCIsAvailable)
FORWARD_BUILT_IN(BuiltInNSIsAvailable)
FORWARD_ENABLE_BUILT_IN(EnableBuiltInAEC)
FORWARD_ENABLE_BUILT_IN(EnableBuiltInAGC)
FORWARD_ENABLE_BUILT_IN(EnableBuiltInNS)

#undef FORWARD_BUILT_IN
#undef FORWARD_ENABLE_BUILT_IN

void AudioDeviceModuleImpl::ConnectAudioDeviceAnomalySlot(AudioDeviceAnomalyListener* listener) {
  LOG_API();
  audio_device_buffer_.ConnectAudioDeviceAnomalySlot(listener);
}

void AudioDeviceModuleImpl::DisconnectAudioDeviceAnomalySlot(
    AudioDeviceAnomalyListener* listener) {
  LOG_API();
  audio_device_buffer_.DisconnectAudioDeviceAnomalySlot(listener);
}

void AudioDeviceModuleImpl::ConfigAudioDeviceAnomalyThreshold(
    const AudioDeviceAnomalyThresholds& thresholds) {
  LOG_API();
  audio_device_buffer_.ConfigAudioDeviceAnomalyThreshold(thresholds);
}

int32_t AudioDeviceModuleImpl::ResetRecording() {
  LOG_API();
  if (!audio_device_ || !audio_device_->Recording()) return -1;
  return audio_device_->ResetRecording();
}

int32_t AudioDeviceModuleImpl::ResetPlayout() {
  LOG_API();
  if (!audio_device_ || !audio_device_->Playing()) return -1;
  return audio_device_->ResetPlayout();
}

void AudioDeviceModuleImpl::ReportAudioDevicePeriod(int period_kind, int result,
                                                    int64_t time_cost_ms) {
  RTC_LOG(LS_INFO) << "Audio Device Period: " << period_kind << " audioLayer: " << audio_layer_
                   << " rslt: " << result << " timeCost: " << time_cost_ms;
  audio_device_buffer_.ReportAudioDevicePeriod(period_kind, result, time_cost_ms);
}

}  // namespace webrtc

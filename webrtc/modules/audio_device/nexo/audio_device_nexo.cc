#include "webrtc/modules/audio_device/nexo/audio_device_nexo.h"

#include <string.h>

#include "webrtc/modules/audio_device/audio_device_buffer.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/system_wrappers/include/sleep.h"

namespace webrtc {

namespace {

constexpr char kDeviceName[] = "nexo_device";
constexpr char kDeviceGuid[] = "nexo_device_unique_id";
constexpr int64_t kPassMs = 10;

}  // namespace

AudioDeviceNEXO::AudioDeviceNEXO(int32_t id) {
  RTC_LOG(LS_INFO) << "AudioDeviceNEXO" << id;
}

AudioDeviceNEXO::~AudioDeviceNEXO() {
  // A pump left running by the owner would otherwise outlive the device.
  playing_ = false;
  recording_ = false;
  if (playout_thread_) playout_thread_->Stop();
  if (capture_thread_) capture_thread_->Stop();
}

int32_t AudioDeviceNEXO::ActiveAudioLayer(int*) const { return -1; }

int32_t AudioDeviceNEXO::WriteDeviceName(uint16_t index, char* name, char* guid) {
  if (index != 0) return -1;
  if (name != nullptr) {
    memset(name, 0, kAdmMaxDeviceNameSize);
    memcpy(name, kDeviceName, sizeof(kDeviceName));
  }
  if (guid != nullptr) {
    memset(guid, 0, kAdmMaxGuidSize);
    memcpy(guid, kDeviceGuid, sizeof(kDeviceGuid));
  }
  return 0;
}

int32_t AudioDeviceNEXO::PlayoutDeviceName(uint16_t index, char name[kAdmMaxDeviceNameSize],
                                           char guid[kAdmMaxGuidSize]) {
  return WriteDeviceName(index, name, guid);
}

int32_t AudioDeviceNEXO::RecordingDeviceName(uint16_t index, char name[kAdmMaxDeviceNameSize],
                                             char guid[kAdmMaxGuidSize]) {
  return WriteDeviceName(index, name, guid);
}

int32_t AudioDeviceNEXO::SetPlayoutDevice(uint16_t index) {
  if (index != 0) return -1;
  selected_playout_index_ = 0;
  return 0;
}

int32_t AudioDeviceNEXO::SetRecordingDevice(uint16_t index) {
  if (index != 0) return -1;
  selected_recording_index_ = 0;
  return 0;
}

int32_t AudioDeviceNEXO::PlayoutIsAvailable(bool& available) {
  available = selected_playout_index_ == 0;
  return available ? 0 : -1;
}

int32_t AudioDeviceNEXO::RecordingIsAvailable(bool& available) {
  available = selected_recording_index_ == 0;
  return available ? 0 : -1;
}

int32_t AudioDeviceNEXO::InitPlayout() {
  rtc::CritScope scope(&lock_);
  if (audio_buffer_ != nullptr) {
    audio_buffer_->SetPlayoutSampleRate(kPlayoutSampleRate);
    audio_buffer_->SetPlayoutChannels(1);
    playout_initialized_ = true;
  }
  return 0;
}

int32_t AudioDeviceNEXO::InitRecording() {
  rtc::CritScope scope(&lock_);
  if (recording_) return -1;
  capture_frames_per_10ms_ = kRecordingFramesPer10ms;
  if (audio_buffer_ != nullptr) {
    audio_buffer_->SetRecordingSampleRate(kRecordingSampleRate);
    audio_buffer_->SetRecordingChannels(1);
  }
  return 0;
}

bool AudioDeviceNEXO::RecordingIsInitialized() const { return capture_frames_per_10ms_ != 0; }

int32_t AudioDeviceNEXO::StartPlayout() {
  if (playing_) return 0;
  playout_frames_per_10ms_ = kPlayoutFramesPer10ms;
  playing_ = true;
  playout_thread_ = std::make_unique<rtc::PlatformThread>(
      &AudioDeviceNEXO::PlayThreadFunc, this, "webrtc_nexo_audio_module_play_thread");
  playout_clock_.Restart();
  playout_thread_->Start();
  // Refused in an unprivileged process: the pump then runs at normal priority.
  playout_thread_->SetPriority(rtc::kRealtimePriority);
  RTC_LOG(LS_INFO) << "Started nexo playout! ";
  return 0;
}

int32_t AudioDeviceNEXO::StopPlayout() {
  {
    rtc::CritScope scope(&lock_);
    playing_ = false;
  }
  if (playout_thread_) {
    playout_thread_->Stop();
    playout_thread_.reset();
  }
  RTC_LOG(LS_INFO) << "Stopped nexo playout! ";
  return 0;
}

int32_t AudioDeviceNEXO::StartRecording() {
  recording_ = true;
  {
    rtc::CritScope scope(&lock_);
    capture_block_bytes_ = 2 * capture_frames_per_10ms_;
    if (!capture_block_) capture_block_.reset(new int16_t[capture_frames_per_10ms_]());
  }
  if (capture_thread_) capture_thread_->Stop();
  capture_thread_ = std::make_unique<rtc::PlatformThread>(
      &AudioDeviceNEXO::RecThreadFunc, this, "webrtc_audio_module_capture_thread");
  capture_clock_.Restart();
  capture_thread_->Start();
  capture_thread_->SetPriority(rtc::kRealtimePriority);
  RTC_LOG(LS_INFO) << "Started nexo recording!";
  return 0;
}

int32_t AudioDeviceNEXO::StopRecording() {
  {
    rtc::CritScope scope(&lock_);
    recording_ = false;
  }
  if (capture_thread_) {
    capture_thread_->Stop();
    capture_thread_.reset();
  }
  rtc::CritScope scope(&lock_);
  capture_block_.reset();
  RTC_LOG(LS_INFO) << "Stopped nexo recording!";
  return 0;
}

int32_t AudioDeviceNEXO::StereoPlayoutIsAvailable(bool& available) {
  available = true;
  return 0;
}

int32_t AudioDeviceNEXO::StereoPlayout(bool& enabled) const {
  enabled = true;
  return 0;
}

int32_t AudioDeviceNEXO::StereoRecordingIsAvailable(bool& available) {
  available = true;
  return 0;
}

int32_t AudioDeviceNEXO::StereoRecording(bool& enabled) const {
  enabled = true;
  return 0;
}

int32_t AudioDeviceNEXO::PlayoutBuffer(BufferType& type, uint16_t& size_ms) const {
  type = kFixedBufferSize;
  size_ms = 0;
  return 0;
}

void AudioDeviceNEXO::AttachAudioBuffer(AudioDeviceBuffer* audio_buffer) {
  rtc::CritScope scope(&lock_);
  audio_buffer_ = audio_buffer;
  audio_buffer_->SetRecordingSampleRate(0);
  audio_buffer_->SetPlayoutSampleRate(0);
  audio_buffer_->SetRecordingChannels(0);
  audio_buffer_->SetPlayoutChannels(0);
}

bool AudioDeviceNEXO::PlayThreadFunc(void* device) {
  return static_cast<AudioDeviceNEXO*>(device)->PlayThreadProcess();
}

bool AudioDeviceNEXO::RecThreadFunc(void* device) {
  return static_cast<AudioDeviceNEXO*>(device)->RecThreadProcess();
}

void AudioDeviceNEXO::SleepRestOfPass(int64_t started_ms) {
  const int64_t elapsed_ms = rtc::TimeMillis() - started_ms;
  if (elapsed_ms >= 0 && elapsed_ms < kPassMs) SleepMs(static_cast<int>(kPassMs - elapsed_ms));
}

bool AudioDeviceNEXO::PlayThreadProcess() {
  if (!playing_) return false;
  const int64_t now = rtc::TimeMillis();
  {
    rtc::CritScope scope(&lock_);
    // The pass runs its blocks while this scope holds lock_ (the analysis
    // cannot follow the lock into the clock's template).
    playout_clock_.Pass(now, [this]() RTC_NO_THREAD_SAFETY_ANALYSIS {
      if (audio_buffer_ != nullptr) audio_buffer_->PullPlayoutAudio(playout_frames_per_10ms_);
    });
  }
  SleepRestOfPass(now);
  return true;
}

bool AudioDeviceNEXO::RecThreadProcess() {
  if (!recording_) return false;
  const int64_t now = rtc::TimeMillis();
  {
    rtc::CritScope scope(&lock_);
    capture_clock_.Pass(now, [this]() RTC_NO_THREAD_SAFETY_ANALYSIS {
      AudioDeviceBuffer* buffer = audio_buffer_;
      if (buffer == nullptr || !capture_block_) return;
      buffer->StoreCapturedAudio(capture_block_.get(), capture_frames_per_10ms_);
      // Delivery drives the voice engine's capture path: not under the lock.
      lock_.Leave();
      buffer->DeliverCapturedAudio();
      lock_.Enter();
    });
  }
  SleepRestOfPass(now);
  return true;
}

}  // namespace webrtc

#include "ua/api/sdk_impl/modules/sdk_media_device_test_impl.h"

#include <utility>

#include "ua/api/sdk_impl/modules/sdk_audio_device_selection.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"

#define TEST_LOG(sev) SDK_LOG_CLASS(sev, "MediaDeviceTestImpl")

namespace {

constexpr int32_t kNotFound = 0xFFFF;

}  // namespace

MediaDeviceTestImpl::MediaDeviceTestImpl(MediaDeviceTestObserver* observer,
                                         std::unique_ptr<MediaDeviceTestStreams> streams,
                                         SdkAudioDeviceSelection* capture,
                                         SdkAudioDeviceSelection* playout,
                                         std::function<void()> release)
    : observer_(observer),
      streams_(std::move(streams)),
      capture_(capture),
      playout_(playout),
      release_(std::move(release)) {
  TEST_LOG(LS_INFO) << "MediaDeviceTestImpl::ctor";
}

MediaDeviceTestImpl::~MediaDeviceTestImpl() { TEST_LOG(LS_INFO) << "MediaDeviceTestImpl::~dtor"; }

int MediaDeviceTestImpl::StartTestAudioRecord(const std::string& name, int32_t period_ms) {
  return StartRecord(false, name, period_ms);
}

int MediaDeviceTestImpl::StartTestAudioRecordById(const std::string& id, int32_t period_ms) {
  return StartRecord(true, id, period_ms);
}

int MediaDeviceTestImpl::StartRecord(bool by_id, const std::string& key, int32_t period_ms) {
  const std::string current = by_id ? capture_->CurrentId() : capture_->CurrentName();
  {
    rtc::MutexLock hold(&mutex_);
    capture_restore_ = by_id ? Restore{std::string(), current} : Restore{current, std::string()};
  }
  if (by_id) {
    TEST_LOG(LS_INFO) << "StartTestAudioRecordById--GetCurrentAudioCaptureId:" << current;
  } else {
    TEST_LOG(LS_INFO) << "StartTestAudioRecord--GetCurrentAudioCaptureName:" << current;
  }
  const int32_t selected = by_id ? capture_->SetById(key) : capture_->SetByName(key, false);
  if (selected != 0) return selected;
  const std::string device =
      !key.empty() ? key : (by_id ? capture_->CurrentId() : capture_->CurrentName());
  const int32_t capture_index = CaptureIndex(by_id, device);
  int32_t playout_index;
  {
    rtc::MutexLock hold(&mutex_);
    playout_index = playout_index_;
  }
  return streams_->StartRecordTest(playout_index, capture_index, this, period_ms);
}

int MediaDeviceTestImpl::StopTestAudioRecord() {
  const int result = streams_->StopRecordTest();
  RestoreDevice(true);
  return result;
}

int MediaDeviceTestImpl::SetTestRecordLevel(int32_t level) {
  return streams_->SetRecordTestLevel(level);
}

int MediaDeviceTestImpl::StartTestAudioPlayout(const std::string& name, int32_t period_ms,
                                               const std::string& file, int32_t rounds) {
  return StartPlayout(false, name, period_ms, file, rounds);
}

int MediaDeviceTestImpl::StartTestAudioPlayoutById(const std::string& id, int32_t period_ms,
                                                   const std::string& file, int32_t rounds) {
  return StartPlayout(true, id, period_ms, file, rounds);
}

int MediaDeviceTestImpl::StartPlayout(bool by_id, const std::string& key, int32_t period_ms,
                                      const std::string& file, int32_t rounds) {
  const std::string current = by_id ? playout_->CurrentId() : playout_->CurrentName();
  {
    rtc::MutexLock hold(&mutex_);
    playout_restore_ = by_id ? Restore{std::string(), current} : Restore{current, std::string()};
  }
  if (by_id) {
    TEST_LOG(LS_INFO) << "StartTestAudioPlayoutById--GetCurrentAudioRenderId:" << current;
  } else {
    TEST_LOG(LS_INFO) << "StartTestAudioPlayout--GetCurrentAudioRenderName:" << current;
  }
  const int32_t selected = by_id ? playout_->SetById(key) : playout_->SetByName(key, false);
  if (selected != 0) return selected;
  const std::string device =
      !key.empty() ? key : (by_id ? playout_->CurrentId() : playout_->CurrentName());
  const int32_t playout_index = PlayoutIndex(by_id, device);
  {
    rtc::MutexLock hold(&mutex_);
    playout_index_ = playout_index;
  }
  streams_->SetPlayoutTestRepeats(rounds > 0 ? rounds - 1 : rounds);
  return streams_->StartPlayoutTest(playout_index, file, this, period_ms);
}

int MediaDeviceTestImpl::StopTestAudioPlayout() {
  const int result = streams_->StopPlayoutTest();
  RestoreDevice(false);
  return result;
}

void MediaDeviceTestImpl::RestoreDevice(bool capture) {
  Restore restore;
  {
    rtc::MutexLock hold(&mutex_);
    Restore& remembered = capture ? capture_restore_ : playout_restore_;
    if (!remembered.name.empty()) {
      restore.name = std::move(remembered.name);
      remembered.name.clear();
    } else {
      restore.id = std::move(remembered.id);
      remembered.id.clear();
    }
  }
  SdkAudioDeviceSelection* selection = capture ? capture_ : playout_;
  if (!restore.name.empty()) {
    selection->SetByName(restore.name, false);
  } else if (!restore.id.empty()) {
    selection->SetById(restore.id);
  }
}

int MediaDeviceTestImpl::SetCaptureDeviceToRestore(const std::string& name) {
  rtc::MutexLock hold(&mutex_);
  capture_restore_.name = name;
  return 0;
}

int MediaDeviceTestImpl::SetPlayoutDeviceToRestore(const std::string& name) {
  rtc::MutexLock hold(&mutex_);
  playout_restore_.name = name;
  return 0;
}

int MediaDeviceTestImpl::SetTestPlayoutLevel(int32_t level) {
  return streams_->SetPlayoutTestLevel(level);
}

int MediaDeviceTestImpl::StartPlayingFileAsMicrophone(const std::string& path, bool loop,
                                                      bool mix_with_microphone, int format) {
  return streams_->StartPlayingFileAsMicrophone(path, loop, mix_with_microphone, format);
}

int MediaDeviceTestImpl::StopPlayingFileAsMicrophone() {
  return streams_->StopPlayingFileAsMicrophone();
}

int MediaDeviceTestImpl::SetAudioVolume(int volume) { return streams_->SetFileVolume(volume); }

void MediaDeviceTestImpl::Release() {
  // Called from a copy: the release destroys this object, its members too.
  const std::function<void()> release = release_;
  release();
}

int32_t MediaDeviceTestImpl::CaptureIndex(bool by_id, const std::string& key) {
  const int32_t index = capture_->CachedIndex(by_id, key);
  const char* text = by_id ? "GetAudioCaptureDeviceIndexById--deviceId:"
                           : "GetAudioCaptureDeviceIndex--deviceName:";
  if (index == kNotFound) SDK_LOG(LS_INFO) << text << key << ", index:" << kNotFound;
  SDK_LOG_CLASS(LS_INFO, "AlSDKInterfaceImpl") << text << key << ",index:" << index;
  return index;
}

int32_t MediaDeviceTestImpl::PlayoutIndex(bool by_id, const std::string& key) {
  const int32_t index = playout_->CachedIndex(by_id, key);
  const char* name = by_id ? "GetAudioRenderDeviceIndexById" : "GetAudioRenderDeviceIndex";
  const char* field = by_id ? "--id:" : "--name:";
  if (index == kNotFound) {
    SDK_LOG(LS_ERROR) << name << " FAIL" << field << key << ", index:" << kNotFound;
  } else {
    SDK_LOG(LS_INFO) << name << field << key << ", index:" << index;
  }
  return index;
}

void MediaDeviceTestImpl::OnAudioDeviceRecordLevel(int32_t level) {
  if (observer_) observer_->OnAudioDeviceRecordLevel(level);
}

void MediaDeviceTestImpl::OnAudioDevicePlayoutLevel(int32_t level) {
  if (observer_) observer_->OnAudioDevicePlayoutLevel(level);
}

void MediaDeviceTestImpl::OnAudioDevicePlayoutEnd() {
  if (observer_) observer_->OnAudioDevicePlayoutEnd();
}

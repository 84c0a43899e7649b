#include "ua/provider/modules/audio_detect_in_stream.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "webrtc/modules/media_file/media_file_defines.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/voice_engine/include/voe_base.h"
#include "webrtc/voice_engine/include/voe_file.h"
#include "webrtc/voice_engine/include/voice_engine.h"

namespace {

// Bytes of a WAV file's header; the level meter skips them.
constexpr size_t kWavHeaderBytes = 44;
constexpr size_t kMinMeteredBytes = 160;

}  // namespace

audioDetectInStream::audioDetectInStream(rtc::Thread* worker) : worker_(worker) {
  RTC_LOG(LS_INFO) << "audioDetectInStream::ctor";
}

audioDetectInStream::~audioDetectInStream() {
  stop();
  RTC_LOG(LS_INFO) << "audioDetectInStream::~dtor";
}

int audioDetectInStream::attachPlayFile(const std::string& path) {
  rtc::MutexLock hold(&file_mutex_);
  path_ = path;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) {
    RTC_LOG(LS_ERROR) << "audioDetectInStream failed to attach play file fopen name:" << path;
    return -1;
  }
  int result = 0;
  fseek(file, 0, SEEK_END);
  const long end = ftell(file);
  const size_t size = end < 0 ? 0 : std::min(static_cast<size_t>(end), kMaxFileBytes);
  fseek(file, 0, SEEK_SET);
  if (size <= kMinFileBytes) {
    RTC_LOG(LS_ERROR) << "audioDetectInStream failed to attach play file ftell name:" << path
                      << " size:" << size;
    position_ = 0;
    result = -2;
  } else {
    if (file_capacity_ < size) {
      file_storage_.reset(new (std::nothrow) uint8_t[size]);
      file_capacity_ = file_storage_ ? size : 0;
      file_length_ = 0;
    }
    if (!file_storage_) {
      RTC_LOG(LS_INFO) << "audioDetectInStream failed to attach play file malloc null name:" << path;
      result = -3;
    } else if (fread(file_storage_.get(), 1, size, file) != size) {
      RTC_LOG(LS_INFO) << "audioDetectInStream failed to attach play file read name:" << path;
      file_length_ = 0;
      result = -4;
    } else {
      file_length_ = size;
      position_ = 0;
      RTC_LOG(LS_INFO) << "audioDetectInStream attach play file fopen name:" << path << " succ!";
    }
  }
  fclose(file);
  return result;
}

int audioDetectInStream::start(int32_t playout_device, const std::string& path,
                               AudioDeviceTestObserver* observer, int32_t period_ms) {
  if (path.empty() || !observer || observer_) {
    RTC_LOG(LS_ERROR) << " failed to start audioDetectInStream!";
    return -1;
  }
  if (attachPlayFile(path) != 0) {
    RTC_LOG(LS_ERROR) << " instream failed to attach file";
    return -2;
  }
  playout_device_ = playout_device;
  period_ms_ = period_ms < 1 ? 200 : period_ms;
  observer_ = observer;
  const int result = worker_->Invoke<int>(RTC_FROM_HERE, [this] { return EngineStart_w(); });
  if (result != 0) {
    observer_ = nullptr;
  } else {
    RTC_LOG(LS_INFO) << " audioDetectInStream::start succ! callback inv:" << period_ms_;
  }
  return result;
}

int audioDetectInStream::EngineStart_w() {
  voe_.engine = webrtc::VoiceEngine::Create();
  if (!voe_.engine) RTC_LOG(LS_ERROR) << " instream failed to create VoiceEngine!";
  voe_.base = voe_.engine ? webrtc::VoEBase::GetInterface(voe_.engine) : nullptr;
  if (!voe_.base) {
    RTC_LOG(LS_ERROR) << " instream failed to GetInterface VoEBase!";
    return -4;
  }
  if (voe_.base->Init2(playout_device_, 0) != 0) {
    RTC_LOG(LS_ERROR) << " instream failed to Init VoEBase!";
    return -5;
  }
  voe_.file = webrtc::VoEFile::GetInterface(voe_.engine);
  if (!voe_.file) {
    RTC_LOG(LS_ERROR) << " instream failed to GetInterface VoEFile!";
    return -6;
  }
  voe_.channel = voe_.base->CreateChannel();
  if (voe_.channel == -1) {
    RTC_LOG(LS_ERROR) << " instream failed to create channel VoEFile!";
    return -7;
  }
  last_report_ms_ = rtc::TimeMillis();
  if (voe_.file->StartPlayingFileLocally(voe_.channel, this, webrtc::kFileFormatWavFile, 1.0f, 0,
                                         0) != 0) {
    RTC_LOG(LS_ERROR) << " instream failed to StartPlayingFileLocally VoEFile!";
    return -8;
  }
  if (voe_.base->StartPlayout(voe_.channel) != 0) {
    RTC_LOG(LS_ERROR) << " instream failed to StartPlayout VoEFile!";
    return -9;
  }
  return 0;
}

int audioDetectInStream::stop() {
  RTC_LOG(LS_INFO) << " audioDetectInStream::stop enter!";
  worker_->Invoke<void>(RTC_FROM_HERE, [this] { voe_.TearDown(); });
  observer_ = nullptr;
  {
    rtc::MutexLock hold(&file_mutex_);
    position_ = 0;
  }
  RTC_LOG(LS_INFO) << " audioDetectInStream::stop leave succ!";
  return 0;
}

int audioDetectInStream::SetAudioRecordLevel(int32_t level) {
  return worker_->Invoke<int>(RTC_FROM_HERE,
                              [this, level] { return voe_.SetPlaybackLevel(level); });
}

void audioDetectInStream::SetTestParam(int32_t replays) { replays_left_ = replays; }

int audioDetectInStream::Read(void* buffer, size_t length) {
  size_t copied;
  {
    rtc::MutexLock hold(&file_mutex_);
    if (position_ >= file_length_) {
      RTC_LOG(LS_INFO) << " audio_test play file end";
      return 0;
    }
    copied = std::min(length, file_length_ - position_);
    memcpy(buffer, file_storage_.get() + position_, copied);
    if (copied >= kMinMeteredBytes && position_ > kWavHeaderBytes)
      level_meter_.ComputeLevel(static_cast<const int16_t*>(buffer), copied);
    // Left at the end: the next read answers 0 and the file player rewinds,
    // which counts the replay (a reset here would play the header as audio).
    position_ += copied;
  }
  ReportLevel();
  return static_cast<int>(copied);
}

void audioDetectInStream::ReportLevel() {
  AudioDeviceTestObserver* observer = observer_;
  const int64_t now = rtc::TimeMillis();
  if (!observer || now - last_report_ms_ < period_ms_) return;
  last_report_ms_ += period_ms_;
  const int level = level_meter_.Level();
  if (report_count_++ % 64 == 0) RTC_LOG(LS_INFO) << " audio_test play level:" << level;
  observer->OnAudioDevicePlayoutLevel(level);
}

int audioDetectInStream::Rewind() {
  {
    rtc::MutexLock hold(&file_mutex_);
    position_ = 0;
  }
  AudioDeviceTestObserver* observer = observer_;
  if (observer) observer->OnAudioDevicePlayoutLevel(0);
  std::string path;
  {
    rtc::MutexLock hold(&file_mutex_);
    path = path_;
  }
  const int32_t replays = replays_left_;
  if (replays == -1) {
    attachPlayFile(path);
    return 0;
  }
  if (replays <= 0) {
    if (observer) observer->OnAudioDevicePlayoutEnd();
    return -1;
  }
  attachPlayFile(path);
  --replays_left_;
  return 0;
}

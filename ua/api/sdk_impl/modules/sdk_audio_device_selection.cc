#include "ua/api/sdk_impl/modules/sdk_audio_device_selection.h"

#include <algorithm>

#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/provider/modules/audio_device_ctl.h"

// The log texts and the device control's calls of one side.
struct SdkAudioDeviceSelection::Texts {
  const char* enumerate;
  const char* entry_id;  // between the name and the id of a listed entry
  const char* by_name;
  const char* by_id;
  const char* stop_fail;
  const char* select_fail;
  const char* init_fail;
  const char* start_fail;
  const char* default_by_name;
  const char* default_by_id;
  const char* default_index;  // after the id of default_by_id
  const char* fetch_default;
  const char* success_name;
  const char* success_id;
  const char* current_name;
  const char* current_id;
  const char* current_index;
  int16_t (AudioDeviceCtl::*count)();
  int32_t (AudioDeviceCtl::*device_name)(uint16_t, std::string*, std::string*);
  bool (AudioDeviceCtl::*running)();
  int32_t (AudioDeviceCtl::*stop)();
  int32_t (AudioDeviceCtl::*select_by_name)(uint16_t, const std::string&);
  int32_t (AudioDeviceCtl::*select_by_id)(uint16_t, const std::string&);
  int32_t (AudioDeviceCtl::*init)();
  int32_t (AudioDeviceCtl::*start)();
};

namespace {

using Texts = SdkAudioDeviceSelection::Texts;

const Texts kCaptureTexts = {
    "EnumerateAudioCaptureDevices", ", id=", "SetAudioCaptureDeviceByName",
    "SetAudioCaptureDeviceById", "--StopRecording Fail", "--SetRecordingDevice Fail",
    "--InitRecording Fail", "--StartRecording Fail",
    "--Set Default Audio Recording Device, name:", "--Set Default Audio Recording Device, id:",
    " not find, use default index:", "--Fetch default record device info, name: ",
    "--deviceName=", "--deviceId=", "GetCurrentAudioCaptureName", "GetCurrentAudioCaptureId",
    "GetCurrentAudioCaptureIndex",
    &AudioDeviceCtl::RecordingDevices, &AudioDeviceCtl::RecordingDeviceName,
    &AudioDeviceCtl::Recording, &AudioDeviceCtl::StopRecording,
    &AudioDeviceCtl::SetRecordingDeviceByName, &AudioDeviceCtl::SetRecordingDeviceById,
    &AudioDeviceCtl::InitRecording, &AudioDeviceCtl::StartRecording};

const Texts kPlayoutTexts = {
    "EnumerateAudioRenderDevices", ",id=", "SetAudioRenderDeviceByName",
    "SetAudioRenderDeviceById", "--StopPlayout Fail", "--SetPlayoutDevice Fail",
    "--InitPlayout Fail", "--StartPlayout Fail", "--Set Default Audio Playout Device, name:",
    "--Set Default Audio Playout Device, id:", ", index:",
    "--Fetch default playout device info, name: ", "---deviceName=", "---deviceId=",
    "GetCurrentAudioRenderName", "GetCurrentAudioRenderId", "GetCurrentAudioRenderIndex",
    &AudioDeviceCtl::PlayoutDevices,
    &AudioDeviceCtl::PlayoutDeviceName, &AudioDeviceCtl::Playing, &AudioDeviceCtl::StopPlayout,
    &AudioDeviceCtl::SetPlayoutDeviceByName, &AudioDeviceCtl::SetPlayoutDeviceById,
    &AudioDeviceCtl::InitPlayout, &AudioDeviceCtl::StartPlayout};

constexpr uint16_t kDefaultIndex = AudioDeviceCtl::kNoPreferredIndex;

}  // namespace

SdkAudioDeviceSelection::SdkAudioDeviceSelection(Side side,
                                                 std::function<AudioDeviceCtl*()> control,
                                                 std::function<bool()> in_use)
    : side_(side),
      texts_(side == kCapture ? kCaptureTexts : kPlayoutTexts),
      control_(std::move(control)),
      in_use_(std::move(in_use)) {}

std::vector<AudioDeviceEntry> SdkAudioDeviceSelection::Enumerate() {
  SDK_LOG(LS_INFO) << texts_.enumerate;
  rtc::MutexLock hold(&mutex_);
  return EnumerateLocked(control_());
}

std::vector<AudioDeviceEntry> SdkAudioDeviceSelection::EnumerateLocked(AudioDeviceCtl* control) {
  std::vector<AudioDeviceEntry> listed;
  cache_.clear();
  if (!control) return listed;
  const int16_t count = (control->*texts_.count)();
  for (int16_t i = 0; i < count; ++i) {
    AudioDeviceEntry entry;
    if ((control->*texts_.device_name)(static_cast<uint16_t>(i), &entry.name, &entry.id) != 0) {
      continue;
    }
    SDK_LOG(LS_INFO) << texts_.enumerate << "---i=" << i << ",name=" << entry.name
                     << texts_.entry_id << entry.id;
    cache_[i] = entry;
    listed.push_back(entry);
  }
  return listed;
}

int32_t SdkAudioDeviceSelection::SetByName(const std::string& name, bool force) {
  return Select(false, name, force);
}

int32_t SdkAudioDeviceSelection::SetById(const std::string& id) { return Select(true, id, false); }

int32_t SdkAudioDeviceSelection::Select(bool by_id, const std::string& key, bool force) {
  const char* operation = by_id ? texts_.by_id : texts_.by_name;
  rtc::MutexLock hold(&mutex_);
  AudioDeviceCtl* control = control_();
  if (!control) {
    SDK_LOG(LS_ERROR) << operation << "---mAudioDeviceCtlInterface is null";
    return SDK_RESULT_NO_AUDIO_DEVICE_CTL;
  }
  uint16_t index = kDefaultIndex;
  AudioDeviceEntry chosen;
  const auto cached = FindLocked(by_id, key);
  if (cached != cache_.end()) {
    index = static_cast<uint16_t>(cached->first);
    chosen = cached->second;
  }
  if (index == kDefaultIndex) {
    if (by_id) {
      SDK_LOG(LS_INFO) << operation << texts_.default_by_id << key << texts_.default_index
                       << kDefaultIndex;
    } else {
      SDK_LOG(LS_INFO) << operation << texts_.default_by_name << key << ", index:"
                       << kDefaultIndex;
    }
  }
  const bool was_running = (control->*texts_.running)();
  if ((control->*texts_.stop)() != 0) {
    SDK_LOG(LS_ERROR) << operation << texts_.stop_fail;
    return SDK_RESULT_AUDIO_DEVICE_STOP_FAILED;
  }
  if ((control->*(by_id ? texts_.select_by_id : texts_.select_by_name))(index, key) != 0) {
    SDK_LOG(LS_ERROR) << operation << texts_.select_fail;
    return SDK_RESULT_AUDIO_DEVICE_SELECT_FAILED;
  }
  if (index == kDefaultIndex && key.empty()) {
    (control->*texts_.device_name)(kDefaultIndex, &chosen.name, &chosen.id);
    SDK_LOG(LS_INFO) << operation << texts_.fetch_default << chosen.name << " id: " << chosen.id;
  }
  if (was_running || force || in_use_()) {
    if ((control->*texts_.init)() != 0) {
      SDK_LOG(LS_ERROR) << operation << texts_.init_fail;
      return SDK_RESULT_AUDIO_DEVICE_INIT_FAILED;
    }
    if ((control->*texts_.start)() != 0) {
      SDK_LOG(LS_ERROR) << operation << texts_.start_fail;
      return SDK_RESULT_AUDIO_DEVICE_START_FAILED;
    }
  }
  current_ = chosen;
  if (by_id) {
    SDK_LOG(LS_INFO) << operation << texts_.success_id << key;
  } else if (side_ == kCapture) {
    SDK_LOG(LS_INFO) << operation << texts_.success_name << chosen.name
                     << ", deviceId=" << chosen.id << ", success";
  } else {
    SDK_LOG(LS_INFO) << operation << texts_.success_name << chosen.name;
  }
  return 0;
}

std::string SdkAudioDeviceSelection::CurrentName() { return Current(false); }

std::string SdkAudioDeviceSelection::CurrentId() { return Current(true); }

std::string SdkAudioDeviceSelection::Current(bool id) {
  SDK_LOG(LS_INFO) << (id ? texts_.current_id : texts_.current_name);
  rtc::MutexLock hold(&mutex_);
  const std::vector<AudioDeviceEntry> listed = EnumerateLocked(control_());
  if (listed.empty()) return std::string();
  const std::string& current = id ? current_.id : current_.name;
  for (const AudioDeviceEntry& entry : listed) {
    if ((id ? entry.id : entry.name) == current) return current;
  }
  return id ? listed.front().id : listed.front().name;
}

int32_t SdkAudioDeviceSelection::CurrentIndex() {
  rtc::MutexLock hold(&mutex_);
  const std::vector<AudioDeviceEntry> listed = EnumerateLocked(control_());
  if (listed.empty()) {
    SDK_LOG(LS_ERROR) << texts_.current_index << ": no device is listed";
    return -1;
  }
  for (size_t i = 0; i < listed.size(); ++i) {
    if (listed[i].id == current_.id && listed[i].name == current_.name) {
      return static_cast<int32_t>(i);
    }
  }
  return 0;
}

int32_t SdkAudioDeviceSelection::CachedIndex(bool by_id, const std::string& key) {
  if (key.empty()) return kDefaultIndex;
  rtc::MutexLock hold(&mutex_);
  const auto cached = FindLocked(by_id, key);
  return cached != cache_.end() ? cached->first : kDefaultIndex;
}

std::map<int32_t, AudioDeviceEntry>::const_iterator SdkAudioDeviceSelection::FindLocked(
    bool by_id, const std::string& key) const {
  return std::find_if(cache_.begin(), cache_.end(), [&](const auto& cached) {
    return (by_id ? cached.second.id : cached.second.name) == key;
  });
}

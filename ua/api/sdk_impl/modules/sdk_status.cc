#include "ua/api/sdk_impl/modules/sdk_status.h"

#include <stdio.h>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/status_store.h"

#define STATUS_LOG(sev) RTC_LOG_TAG(sev, "PAAS_KIVSDK", "SdkStatus")

namespace {

constexpr size_t kStatusTextLength = 16;

// The low 32 bits of the last 16 characters; false when they cannot be read.
bool ReadStatusWord(const std::string& status, uint32_t* word) {
  if (status.empty() || status.size() % kStatusTextLength != 0) return false;
  const std::string window = status.substr(status.size() - kStatusTextLength);
  unsigned long long high = 0;
  unsigned int low = 0;
  if (sscanf(window.c_str(), "%08llX%08X", &high, &low) != 2) return false;
  *word = low;
  return true;
}

uint32_t FlagBits(const UserStatusFlags& flags) {
  return (flags.mic_open ? 1u : 0u) | (flags.mic_interrupted ? 2u : 0u) |
         (flags.camera_open ? 4u : 0u) | (flags.audio_disabled ? 8u : 0u) |
         (flags.video_disabled ? 16u : 0u) | (flags.in_background ? 32u : 0u);
}

UserStatusInfo ToUserStatusInfo(const std::string& user_id, const UserStatusFlags& flags) {
  UserStatusInfo info;
  info.user_id = user_id;
  info.mic_open = flags.mic_open;
  info.mic_interrupted = flags.mic_interrupted;
  info.camera_open = flags.camera_open;
  info.audio_disabled = flags.audio_disabled;
  info.video_disabled = flags.video_disabled;
  info.in_background = flags.in_background;
  return info;
}

}  // namespace

int SdkStatus::UpdateLocalUserid(const std::string& user_id) {
  rtc::MutexLock lock(&mutex_);
  if (!local_user_id_.empty()) {
    STATUS_LOG(LS_ERROR) << "UpdateLocalUserid::  local_user_id_=" << local_user_id_
                         << ", user_id" << user_id;
    return -1;
  }
  local_user_id_ = user_id;
  return 0;
}

std::string SdkStatus::GetLocalUserid() {
  rtc::MutexLock lock(&mutex_);
  return local_user_id_;
}

int SdkStatus::UpdateStatus(ParticipantStatusInfo* const* entries, uint64_t count,
                            std::vector<UserStatusInfo>* reported) {
  rtc::MutexLock lock(&mutex_);
  bool any_reported = false;
  for (uint64_t i = 0; entries && i < count; ++i) {
    if (!entries[i]) continue;
    const ParticipantStatusInfo& entry = *entries[i];
    UserStatusFlags flags;
    ConvertStringToState(entry.status, &flags);
    std::shared_ptr<std::string> stored;
    const bool known = FindStatusByUserid(entry.user_id, &stored) == 0;
    const bool report = !known || *stored != entry.status || entry.user_id == local_user_id_;
    if (!report) continue;
    reported->push_back(ToUserStatusInfo(entry.user_id, flags));
    UpdateStatusByUserid(entry.user_id, entry.status);
    any_reported = true;
  }
  return any_reported ? 0 : -1;
}

int SdkStatus::UpdateStatusByUserid(const std::string& user_id, const std::string& status) {
  auto it = user_status_map_.find(user_id);
  if (it != user_status_map_.end()) {
    *it->second = status;
  } else {
    user_status_map_.emplace(user_id, std::make_shared<std::string>(status));
  }
  return 0;
}

int SdkStatus::FindStatusByUserid(const std::string& user_id,
                                  std::shared_ptr<std::string>* status) {
  auto it = user_status_map_.find(user_id);
  if (it == user_status_map_.end()) return -1;
  *status = it->second;
  return 0;
}

int SdkStatus::ConvertStringToState(const std::string& status, UserStatusFlags* flags) {
  if (status.empty()) return 0;
  if (status.size() % kStatusTextLength != 0) {
    STATUS_LOG(LS_ERROR) << "ConvertStringToState:: status is wrong. status=" << status;
    return -1;
  }
  uint32_t word = 0;
  if (!ReadStatusWord(status, &word)) return 0;
  if (word & 1u) flags->mic_open = true;
  if (word & 2u) flags->mic_interrupted = true;
  if (word & 4u) flags->camera_open = true;
  if (word & 8u) flags->audio_disabled = true;
  if (word & 16u) flags->video_disabled = true;
  if (word & 32u) flags->in_background = true;
  return 0;
}

NetworkQualityInfo SdkStatus::ParseStatusHex(const std::string& status) {
  NetworkQualityInfo info;
  uint32_t word = 0;
  if (ReadStatusWord(status, &word)) {
    info.upQuality = static_cast<int32_t>((word >> 12) & 0xF);
    info.downQuality = static_cast<int32_t>((word >> 8) & 0xF);
  }
  return info;
}

std::string SdkStatus::ConvertStateToString(const UserStatusFlags& flags, int32_t up_quality,
                                            int32_t down_quality) {
  const unsigned long long value =
      FlagBits(flags) | (static_cast<unsigned long long>(up_quality & 0xF) << 12) |
      (static_cast<unsigned long long>(down_quality & 0xF) << 8);
  char text[kStatusTextLength + 1];
  snprintf(text, sizeof(text), "%016llX", value);
  return text;
}

std::string SdkStatus::ConvertSysStateToString(const UserStatusFlags& flags,
                                               int32_t up_quality, int32_t down_quality) {
  return ConvertStateToString(flags, up_quality, down_quality);
}

int SdkStatus::GetStateByUserid(const std::string& user_id, UserStatusFlags* flags) {
  std::shared_ptr<std::string> status;
  if (FindStatusByUserid(user_id, &status) != 0) {
    STATUS_LOG(LS_ERROR) << "GetStateByUserid::  find status fail.";
    return -1;
  }
  if (ConvertStringToState(*status, flags) != 0) {
    STATUS_LOG(LS_ERROR) << "GetStateByUserid::  convert fail.";
    return -1;
  }
  return 0;
}

UserStatusFlags SdkStatus::GetLocalStatus() {
  rtc::MutexLock lock(&mutex_);
  UserStatusFlags flags;
  if (GetStateByUserid(local_user_id_, &flags) != 0) {
    STATUS_LOG(LS_ERROR) << "GetLocalStatus::  find status fail." << local_user_id_;
    return UserStatusFlags();
  }
  return flags;
}

std::string SdkStatus::GetLocalStatusString() {
  return ConvertStateToString(GetLocalStatus(), local_network_info_.upQuality,
                              local_network_info_.downQuality);
}

bool SdkStatus::CheckLocalStatusChange(const NetworkQualityInfo& local) {
  local_network_info_ = local;
  rtc::MutexLock lock(&mutex_);
  StatusStore::DeviceState device;
  StatusStore::Instance()->ReadDeviceState(&device);
  UserStatusFlags flags;
  flags.mic_open = device.mic_open;
  flags.mic_interrupted = device.mic_interrupted;
  flags.camera_open = device.cam_open;
  flags.audio_disabled = device.audio_disabled;
  flags.video_disabled = device.video_disabled;
  flags.in_background = device.app_background;
  const std::string status_new =
      ConvertSysStateToString(flags, local_network_info_.upQuality,
                              local_network_info_.downQuality);
  std::shared_ptr<std::string> stored;
  if (FindStatusByUserid(local_user_id_, &stored) == 0) {
    if (*stored == status_new) return false;
    *stored = status_new;
  }
  STATUS_LOG(LS_INFO) << "CheckLocalStatusChange---End. ret=" << 1
                      << ",status_new=" << status_new << ",local_user_id_=" << local_user_id_;
  return true;
}

std::vector<UserStatusInfo> SdkStatus::GetStatus() {
  rtc::MutexLock lock(&mutex_);
  std::vector<UserStatusInfo> list;
  for (const auto& entry : user_status_map_) {
    UserStatusFlags flags;
    if (ConvertStringToState(*entry.second, &flags) != 0) flags = UserStatusFlags();
    list.push_back(ToUserStatusInfo(entry.first, flags));
  }
  return list;
}

void SdkStatus::Reset() {
  rtc::MutexLock lock(&mutex_);
  local_user_id_.clear();
  local_network_info_ = NetworkQualityInfo();
  user_status_map_.clear();
  STATUS_LOG(LS_INFO) << "Reset.";
}

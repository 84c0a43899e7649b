#ifndef UA_API_SDK_IMPL_MODULES_SDK_STATUS_H_
#define UA_API_SDK_IMPL_MODULES_SDK_STATUS_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ua/api/sdk_impl/listener/network_quality_info.h"
#include "ua/provider/modules/participant_records.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// The six flags of a status text, bit i = flag i.
struct UserStatusFlags {
  bool mic_open = false;
  bool mic_interrupted = false;
  bool camera_open = false;
  bool audio_disabled = false;
  bool video_disabled = false;
  bool in_background = false;
};

// The store of the users' status texts: 16 upper-case hex digits holding the
// six flags in bits 0-5, the downlink level in bits 8-11 and the uplink level
// in bits 12-15. Keeps the last text per user, reports new and changed ones,
// and tells whether the local user's own status changed. Thread-safe: one
// plain lock; the helpers marked "caller's lock" never lock.
class SdkStatus {
 public:
  SdkStatus() = default;
  SdkStatus(const SdkStatus&) = delete;
  SdkStatus& operator=(const SdkStatus&) = delete;

  // 0 when the id was stored; -1 (keeping the first id) when one is set already.
  int UpdateLocalUserid(const std::string& user_id);
  std::string GetLocalUserid();

  // Applies a notification of `count` entries in entry order: appends each
  // new, changed or local-user entry to `reported` and stores its text. 0
  // when at least one entry was reported, -1 otherwise.
  int UpdateStatus(ParticipantStatusInfo* const* entries, uint64_t count,
                   std::vector<UserStatusInfo>* reported);

  // Reads a text's flags (only setting, never clearing them). 0; -1 for a
  // length that is not a multiple of 16. An empty text reads as all false.
  static int ConvertStringToState(const std::string& status, UserStatusFlags* flags);
  // The qualities of a text (empty user id); 0 and 0 when it cannot be read.
  static NetworkQualityInfo ParseStatusHex(const std::string& status);
  // The text of flags and qualities.
  static std::string ConvertStateToString(const UserStatusFlags& flags, int32_t up_quality,
                                          int32_t down_quality);
  static std::string ConvertSysStateToString(const UserStatusFlags& flags, int32_t up_quality,
                                             int32_t down_quality);

  // The local user's stored flags; all false (with an error line) when unknown.
  UserStatusFlags GetLocalStatus();
  // The local user's flags with the qualities of the last local check.
  std::string GetLocalStatusString();
  // Stores `local`; true when the local status text (current device state
  // and the given qualities) differs from the stored one, or none is stored.
  bool CheckLocalStatusChange(const NetworkQualityInfo& local);
  // Every stored user in user id order, with its flags.
  std::vector<UserStatusInfo> GetStatus();
  void Reset();

 private:
  int UpdateStatusByUserid(const std::string& user_id, const std::string& status)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  int FindStatusByUserid(const std::string& user_id, std::shared_ptr<std::string>* status)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  int GetStateByUserid(const std::string& user_id, UserStatusFlags* flags)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  rtc::Mutex mutex_;
  std::string local_user_id_ RTC_GUARDED_BY(mutex_);
  // Written and read only by the status check task (one thread).
  NetworkQualityInfo local_network_info_;
  std::map<std::string, std::shared_ptr<std::string>> user_status_map_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_API_SDK_IMPL_MODULES_SDK_STATUS_H_

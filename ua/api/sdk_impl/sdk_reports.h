#ifndef UA_API_SDK_IMPL_SDK_REPORTS_H_
#define UA_API_SDK_IMPL_SDK_REPORTS_H_

#include <stdint.h>

#include <string>

#include "ua/base/video_device_event.h"
#include "ua/provider/modules/audio_device_monitor.h"

class SDKEventListener;
class SdkCredentials;
class StatsReport;
struct LooperHandle;

// The SDK core's diagnostic reports: application errors, the log file's write
// error, video and audio device events and two shared report values, all handed to the
// statistics report; camera and audio device failures also reach the
// listener as OnError.
class SdkReports {
 public:
  // Every pointer is borrowed and outlives the reports; `credentials` gives
  // the participation's ids for the error reports that name none.
  SdkReports(const LooperHandle* looper, SDKEventListener* events, StatsReport* report,
             const SdkCredentials* credentials);
  SdkReports(const SdkReports&) = delete;
  SdkReports& operator=(const SdkReports&) = delete;

  void AddStatsEventKey8(const std::string& trace_id);
  void AddStatsEventKey9(const std::string& network_access_type);
  // Empty ids take the current participation's; texts over 800 bytes are dropped.
  void CollectErrorInfo(const std::string& app_id, const std::string& session_id,
                        const std::string& user_id, const std::string& channel_id,
                        const std::string& error, int error_type, int64_t time);
  // Copies and posts; a camera failure also raises OnError.
  void OnCollectVideoDeviceEvent(const VideoDeviceEvent& event);
  // Copies and posts; the failures that matter also raise OnError.
  void OnCollectAudioDeviceEvent(const AudioDeviceEventInfo& event);
  // Copies and posts the last log-file error.
  void CollectLogFileError(const std::string& session_id, int error_type,
                           const std::string& message);

 private:
  const LooperHandle* const looper_;
  SDKEventListener* const events_;
  StatsReport* const report_;
  const SdkCredentials* const credentials_;
};

#endif  // UA_API_SDK_IMPL_SDK_REPORTS_H_

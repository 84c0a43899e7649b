#include "ua/api/sdk_impl/sdk_reports.h"

#include "ua/api/sdk_impl/modules/sdk_audio_device_events.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/sdk_credentials.h"
#include "ua/api/sdk_impl/listener/sdk_event_listener.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/sdk_looper.h"
#include "ua/api/sdk_impl/sdk_statistics_services.h"

namespace {

constexpr size_t kMaxErrorInfoLength = 800;
// The video device event of a capture failure; its error says what failed.
constexpr int32_t kCaptureFailure = 6;

// The OnError code of a camera failure's error value; 0 for none.
int CameraFailureCode(int error) {
  switch (error) {
    case 2: return SDK_RESULT_CAPTURE_FAILED;
    case 3: return SDK_RESULT_CAMERA_ERROR_3;
    case 6: return SDK_RESULT_CAMERA_ERROR_6;
    default: return 0;
  }
}

}  // namespace

SdkReports::SdkReports(const LooperHandle* looper, SDKEventListener* events, StatsReport* report,
                       const SdkCredentials* credentials)
    : looper_(looper), events_(events), report_(report), credentials_(credentials) {}

void SdkReports::AddStatsEventKey8(const std::string& trace_id) {
  report_->SetTraceId(trace_id);
}

void SdkReports::AddStatsEventKey9(const std::string& network_access_type) {
  report_->SetNetworkAccessType(network_access_type);
}

void SdkReports::CollectErrorInfo(const std::string& app_id, const std::string& session_id,
                                  const std::string& user_id, const std::string& channel_id,
                                  const std::string& error, int error_type, int64_t time) {
  SDK_LOG(LS_INFO) << "CollectErrorInfo --  appId: " << app_id << " sessionId: " << session_id
                   << " userId: " << user_id << " channelId: " << channel_id
                   << " errorInfo: " << error;
  std::string app = app_id, session = session_id, user = user_id, channel = channel_id;
  const AuthInfo auth = credentials_->auth();
  if (session.empty()) session = auth.session;
  if (user.empty()) user = auth.user_id;
  if (app.empty()) app = auth.appid;
  if (channel.empty()) channel = auth.channel;
  if (error.size() > kMaxErrorInfoLength) {
    SDK_LOG(LS_ERROR) << "error info length is more than " << kMaxErrorInfoLength;
    return;
  }
  report_->ReportErrorInfo(app, session, user, channel, error, error_type, time);
}

void SdkReports::CollectLogFileError(const std::string& session_id, int error_type,
                                     const std::string& message) {
  PostNamedTask(looper_, "KivSDKInterfaceImpl::CollectLogFileError",
                [this, session_id, error_type, message] {
                  std::string text = message;
                  if (error_type != 0 && events_ && !events_->HasFileWritePermission())
                    text += ", and current app no file write permission";
                  report_->ReportLogFileError(session_id, error_type, text);
                });
}

void SdkReports::OnCollectAudioDeviceEvent(const AudioDeviceEventInfo& event) {
  PostNamedTask(looper_, "KivSDKInterfaceImpl::OnCollectAudioDeviceEvent", [this, event] {
    report_->CollectAudioDeviceMsg(event);
    const AudioDeviceEventDecision decision = DecideAudioDeviceEvent(
        event, [this] { return !events_ || events_->HasAudioRecordPermission(); });
    if (decision.log) SDK_LOG(LS_ERROR) << decision.log;
    if (decision.code != 0 && events_) events_->OnError(decision.code, 0);
  });
}

void SdkReports::OnCollectVideoDeviceEvent(const VideoDeviceEvent& event) {
  PostNamedTask(looper_, "OnCollectVideoDeviceEvent", [this, event] {
    if (event.type == kCaptureFailure) {
      const int code = CameraFailureCode(event.error);
      if (code != 0 && events_) events_->OnError(code, 0);
    }
    report_->CollectVideoDeviceMsg(event);
  });
}

#include "ua/api/sdk_impl/modules/sdk_audio_device_events.h"

#include "ua/api/sdk_impl/modules/sdk_result_codes.h"

namespace {

constexpr int32_t kCapture = 1;
constexpr int32_t kPlayout = 2;
constexpr int32_t kAnomalyEvent = 4;
constexpr int32_t kCaptureAnomaly = 3;
constexpr int32_t kPlayoutAnomaly = 6;
constexpr const char* kPermissionDenied = "AudioPermission Denied";

bool IsFailedStart(const AudioDeviceEventInfo& event) {
  return (event.eventType == 1 || event.eventType == 2) && event.status < 0;
}

AudioDeviceEventDecision Capture(const AudioDeviceEventInfo& event,
                                 const std::function<bool()>& has_record_permission) {
  if (IsFailedStart(event)) {
    switch (event.errorCode) {
      case 2:
        return {SDK_RESULT_AUDIO_RECORDING_ERROR_2, nullptr};
      case 3:
        return {SDK_RESULT_AUDIO_PERMISSION_DENIED, kPermissionDenied};
      case 4:
        return {0, "AudioRecording StartTimeout"};
      default:
        return {SDK_RESULT_AUDIO_RECORDING_FAILED, nullptr};
    }
  }
  if (event.eventType != kAnomalyEvent || event.status != kCaptureAnomaly) return {};
  switch (event.errorCode) {
    case 0:
    case 4:
    case 6:
      return {SDK_RESULT_AUDIO_RECORDING_ANOMALY, nullptr};
    case 1:
      if (has_record_permission()) return {};
      return {SDK_RESULT_AUDIO_PERMISSION_DENIED, kPermissionDenied};
    default:
      return {};
  }
}

AudioDeviceEventDecision Playout(const AudioDeviceEventInfo& event) {
  if (IsFailedStart(event)) {
    switch (event.errorCode) {
      case 2:
        return {SDK_RESULT_AUDIO_PLAYOUT_ERROR_2, nullptr};
      case 4:
        return {0, "AudioPlayout StartTimeout"};
      default:
        return {SDK_RESULT_AUDIO_PLAYOUT_FAILED, nullptr};
    }
  }
  if (event.eventType == kAnomalyEvent && event.status == kPlayoutAnomaly &&
      (event.errorCode == 0 || event.errorCode == 2)) {
    return {SDK_RESULT_AUDIO_PLAYOUT_ANOMALY, nullptr};
  }
  return {};
}

}  // namespace

AudioDeviceEventDecision DecideAudioDeviceEvent(const AudioDeviceEventInfo& event,
                                                const std::function<bool()>& has_record_permission) {
  if (event.audioMode == kCapture) return Capture(event, has_record_permission);
  if (event.audioMode == kPlayout) return Playout(event);
  return {};
}

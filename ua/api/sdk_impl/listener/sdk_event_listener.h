#ifndef UA_API_SDK_IMPL_LISTENER_SDK_EVENT_LISTENER_H_
#define UA_API_SDK_IMPL_LISTENER_SDK_EVENT_LISTENER_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "ua/api/sdk_impl/listener/sdk_event_records.h"
#include "ua/api/sdk_impl/listener/sdk_stream_configs.h"

// The SDK core's observer. Events reach the listener on "KivRTCSDKLooper"
// only, one at a time, in the order they were raised; every argument is lent
// for the call. The four queries are answered on the asking thread, so they
// must be safe from any thread. A null list counts as empty whatever the count.
// OnSDKDestroyed is the last call a listener receives.
class SDKEventListener {
 public:
  virtual ~SDKEventListener() = default;

  virtual void OnGslbResult(int result) = 0;
  virtual void OnJoinChannelResult(int result) = 0;
  virtual void OnLeaveChannelResult(int result) = 0;
  virtual void OnPublishResult(int result, const char* call_id) = 0;
  virtual void OnRepublishResult(int result, const char* call_id) = 0;
  virtual void OnUnpublishResult(int result, const char* call_id) = 0;
  virtual void OnSubscribeResult(int result, const char* call_id) = 0;
  // Raised right before OnSubscribeResult of the same result.
  virtual void OnSubscribeResult2(int result, const std::string& call_id,
                                  const SdkSubscribeConfig& requested,
                                  const SdkSubscribeConfig& applied) = 0;
  virtual void OnResubscribeResult(int result, const char* call_id) = 0;
  virtual void OnResubscribeResult2(int result, const std::string& call_id,
                                    const SdkSubscribeConfig& requested,
                                    const SdkSubscribeConfig& applied) = 0;
  virtual void OnUnsubscribeResult(int result, const char* call_id) = 0;
  virtual void onUpdateRoleNotify(int old_role, int new_role) = 0;
  virtual void OnStreamReady(const std::string& stream_id, int video_kind) = 0;
  virtual void OnParticipantJoinNotify(const FeedInfo* feeds, int count) = 0;
  virtual void OnParticipantLeaveNotify(const FeedInfo* feeds, int count) = 0;
  virtual void OnParticipantPublishNotify(const PublishFeedInfo* feeds, int count) = 0;
  virtual void OnParticipantUnpublishNotify(const FeedInfo* feeds, int count) = 0;
  virtual void OnParticipantSubscribeNotify(const FeedInfo* feeds, int count) = 0;
  virtual void OnParticipantUnsubscribeNotify(const FeedInfo* feeds, int count) = 0;
  virtual void OnParticipantStatusNotify(const ParticipantStatus* status, int count) = 0;
  virtual void OnConnectionChange(int state) = 0;
  virtual void OnConnStatusChange(int status, int reason) = 0;
  virtual void OnCollectStats(const char* key, const CollectedStats& stats) = 0;
  virtual void OnFirstFrameReceived(const std::string& call_id, const std::string& stream_label,
                                    const std::string& track_label, int value) = 0;
  virtual void OnFirstPacketSent(const std::string& call_id, const std::string& stream_label,
                                 const std::string& track_label, int value) = 0;
  virtual void OnFirstPacketReceived(const std::string& call_id, const std::string& stream_label,
                                     const std::string& track_label, int value) = 0;
  virtual void OnResolutionChange(const std::string& call_id, const std::string& stream_label,
                                  const std::string& track_label, int width, int height) = 0;
  virtual void OnWarning(int code, int64_t value) = 0;
  virtual void OnError(int code, int64_t value) = 0;
  virtual void OnTransportStatusChange(const char* call_id, int type, int status) = 0;
  // Raised by nobody; passed through unchanged.
  virtual void OnReservedEvent(int code, int64_t value) = 0;
  virtual void OnMessage(const std::string& transaction_id, const std::string& content_type,
                         const std::string& content) = 0;
  virtual void OnBye(int code) = 0;
  virtual void OnUplinkChannelMessage(int result, const std::string& content_type,
                                      const std::string& content) = 0;
  // Query: JSON text describing the platform.
  virtual std::string OnCollectPlatformProfile() = 0;
  // Query: JSON text with the process and system load.
  virtual std::string GetLoadReport() = 0;
  // Query: whether recording audio is permitted.
  virtual bool HasAudioRecordPermission() = 0;
  virtual void OnKivRTCStats(const KivRtcStats& stats) = 0;
  virtual void OnKivRTCLocalVideoStats(const LocalVideoState& stats) = 0;
  virtual void OnKivRTCRemoteVideoStats(const RemoteVideoStats& stats) = 0;
  virtual void OnKivRTCRemoteAudioStats(const RemoteAudioStats& stats) = 0;
  virtual void onNetworkQualityChanged(const std::vector<NetworkQualityInfo>& quality) = 0;
  virtual void OnSDKDestroyed() = 0;
  virtual void OnLiveStreamingSignalingResult(int result) = 0;
  virtual void OnLiveStreamingTrackAdded(const std::string& call_id,
                                         const std::string& stream_label,
                                         const std::string& track_label) = 0;
  virtual void onLastmileDetectResultWithQuality(int quality) = 0;
  // Delivered only for the accompaniment (sound id -1).
  virtual void OnAudioPlayingStateChanged(const AudioPlayingState& state) = 0;
  virtual void OnMediaRecordEvent(int event, int64_t value) = 0;
  // Query: whether the application may write files.
  virtual bool HasFileWritePermission() { return true; }
  virtual void OnMediaExtensionMsgReceived(const std::string& user_id, const uint8_t* data,
                                           int64_t length) = 0;
};

#endif  // UA_API_SDK_IMPL_LISTENER_SDK_EVENT_LISTENER_H_

#ifndef UA_API_SDK_IMPL_SDK_EVENT_PROXY_H_
#define UA_API_SDK_IMPL_SDK_EVENT_PROXY_H_

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ua/api/sdk_impl/listener/sdk_event_listener.h"
#include "ua/base/looper.h"

// The SDK core's listener: each event is copied into the task "Proxy::<event>"
// and posted to the SDK looper, where the task calls the real listener. The
// caller may free its arguments as soon as the call returns. Queries are
// answered on the calling thread. Callable from any thread.
class Proxy : public SDKEventListener {
 public:
  // `looper` is the SDK looper; `listener` (not owned) may be null.
  Proxy(Looper* looper, SDKEventListener* listener);
  ~Proxy() override;
  Proxy(const Proxy&) = delete;
  Proxy& operator=(const Proxy&) = delete;

  // Detaches the real listener: tasks still queued (or posted later) find no
  // listener and drop their event.
  void DetachListener();

  void OnGslbResult(int result) override;
  void OnJoinChannelResult(int result) override;
  void OnLeaveChannelResult(int result) override;
  void OnPublishResult(int result, const char* call_id) override;
  void OnRepublishResult(int result, const char* call_id) override;
  void OnUnpublishResult(int result, const char* call_id) override;
  void OnSubscribeResult(int result, const char* call_id) override;
  void OnSubscribeResult2(int result, const std::string& call_id,
                          const SdkSubscribeConfig& requested,
                          const SdkSubscribeConfig& applied) override;
  void OnResubscribeResult(int result, const char* call_id) override;
  void OnResubscribeResult2(int result, const std::string& call_id,
                            const SdkSubscribeConfig& requested,
                            const SdkSubscribeConfig& applied) override;
  void OnUnsubscribeResult(int result, const char* call_id) override;
  void onUpdateRoleNotify(int old_role, int new_role) override;
  void OnStreamReady(const std::string& stream_id, int video_kind) override;
  void OnParticipantJoinNotify(const FeedInfo* feeds, int count) override;
  void OnParticipantLeaveNotify(const FeedInfo* feeds, int count) override;
  void OnParticipantPublishNotify(const PublishFeedInfo* feeds, int count) override;
  void OnParticipantUnpublishNotify(const FeedInfo* feeds, int count) override;
  void OnParticipantSubscribeNotify(const FeedInfo* feeds, int count) override;
  void OnParticipantUnsubscribeNotify(const FeedInfo* feeds, int count) override;
  void OnParticipantStatusNotify(const ParticipantStatus* status, int count) override;
  void OnConnectionChange(int state) override;
  void OnConnStatusChange(int status, int reason) override;
  void OnCollectStats(const char* key, const CollectedStats& stats) override;
  void OnFirstFrameReceived(const std::string& call_id, const std::string& stream_label,
                            const std::string& track_label, int value) override;
  void OnFirstPacketSent(const std::string& call_id, const std::string& stream_label,
                         const std::string& track_label, int value) override;
  void OnFirstPacketReceived(const std::string& call_id, const std::string& stream_label,
                             const std::string& track_label, int value) override;
  void OnResolutionChange(const std::string& call_id, const std::string& stream_label,
                          const std::string& track_label, int width, int height) override;
  void OnWarning(int code, int64_t value) override;
  void OnError(int code, int64_t value) override;
  void OnTransportStatusChange(const char* call_id, int type, int status) override;
  void OnReservedEvent(int code, int64_t value) override;
  void OnMessage(const std::string& transaction_id, const std::string& content_type,
                 const std::string& content) override;
  void OnBye(int code) override;
  void OnUplinkChannelMessage(int result, const std::string& content_type,
                              const std::string& content) override;
  std::string OnCollectPlatformProfile() override;
  std::string GetLoadReport() override;
  bool HasAudioRecordPermission() override;
  void OnKivRTCStats(const KivRtcStats& stats) override;
  void OnKivRTCLocalVideoStats(const LocalVideoState& stats) override;
  void OnKivRTCRemoteVideoStats(const RemoteVideoStats& stats) override;
  void OnKivRTCRemoteAudioStats(const RemoteAudioStats& stats) override;
  void onNetworkQualityChanged(const std::vector<NetworkQualityInfo>& quality) override;
  void OnSDKDestroyed() override;
  void OnLiveStreamingSignalingResult(int result) override;
  void OnLiveStreamingTrackAdded(const std::string& call_id, const std::string& stream_label,
                                 const std::string& track_label) override;
  void onLastmileDetectResultWithQuality(int quality) override;
  void OnAudioPlayingStateChanged(const AudioPlayingState& state) override;
  void OnMediaRecordEvent(int event, int64_t value) override;
  bool HasFileWritePermission() override;
  void OnMediaExtensionMsgReceived(const std::string& user_id, const uint8_t* data,
                                   int64_t length) override;

 private:
  // Shared with every queued task, so that a task outliving the Proxy finds
  // the listener detached instead of a freed Proxy.
  using ListenerCell = std::atomic<SDKEventListener*>;

  // Posts "Proxy::<event>"; `deliver` runs on the looper with the real
  // listener, and not at all when there is none.
  void PostEvent(const char* event, std::function<void(SDKEventListener*)> deliver);
  SDKEventListener* listener() const { return listener_->load(); }

  std::shared_ptr<LooperHandle> handle_;
  std::shared_ptr<ListenerCell> listener_;
};

#endif  // UA_API_SDK_IMPL_SDK_EVENT_PROXY_H_

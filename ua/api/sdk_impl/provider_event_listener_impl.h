#ifndef UA_API_SDK_IMPL_PROVIDER_EVENT_LISTENER_IMPL_H_
#define UA_API_SDK_IMPL_PROVIDER_EVENT_LISTENER_IMPL_H_

#include <atomic>
#include <string>
#include <vector>

#include "ua/api/sdk_impl/listener/sdk_event_listener.h"
#include "ua/provider/modules/provider_event_listener.h"

class KivSDKInterfaceImpl;

// The SDK core's receiver of the provider's reports. It logs, copies what
// the provider lends (participant arrays become shared FeedInfo arrays) and
// hands each report to the SDK core, which posts a named task, or, for the
// leave, subscribe and unsubscribe notifications and the signalling status,
// to the SDK event listener. Takes no lock and waits for nothing.
class ProviderEventListenerImpl : public ProviderEventListener {
 public:
  // `listener` is the SDK core's event Proxy (not owned).
  explicit ProviderEventListenerImpl(SDKEventListener* listener);
  ~ProviderEventListenerImpl() override = default;

  // Wires the SDK core (not owned) before any provider exists.
  void setDataListener(KivSDKInterfaceImpl* sdk);
  // The transport status: 1 whatever the arguments.
  int GetTransportStatus(const std::string& call_id, int transport_type) const;

  void OnGslbResult(const std::string& invoke_id, int result) override;
  void OnGslbResult(const std::string& invoke_id, int result,
                    const std::vector<std::string>& pull_streams) override;
  void OnStsUpdateResult(const std::string& invoke_id, int result, const VeskStsInfo& vesk,
                         const BrixStsInfo& brix) override;
  void OnJoinRoomResult(const std::string& invoke_id, int result,
                        const std::string& transaction_id) override;
  void OnLeaveChannelResult(const std::string& invoke_id, int result,
                            const std::string& transaction_id) override;
  void OnPublishResult(const std::string& invoke_id, int result, const std::string& call_id,
                       const std::string& transaction_id) override;
  void OnRepublishResult(const std::string& invoke_id, int result, const std::string& call_id,
                         const std::string& transaction_id) override;
  void OnUnpublishResult(const std::string& invoke_id, int result, const std::string& call_id,
                         const std::string& transaction_id) override;
  void OnSubscribeResult(const std::string& invoke_id, int result, const std::string& call_id,
                         const std::string& transaction_id) override;
  void OnResubscribeResult(const std::string& invoke_id, int result, const std::string& call_id,
                           const std::string& transaction_id) override;
  void OnUnsubscribeResult(const std::string& invoke_id, int result, const std::string& call_id,
                           const std::string& transaction_id) override;
  void OnUpdateStatusResult(const std::string& invoke_id, int result) override;
  void onUpdateRoleResult(const std::string& invoke_id, int result) override;
  void OnParticipantJoinNofity(ParticipantInfo** users, uint64_t count, int sessions) override;
  void OnParticipantLeaveNotify(ParticipantInfo** users, uint64_t count) override;
  void OnParticipantSubscribeNotify(ParticipantSubscribeInfo** users, uint64_t count) override;
  void OnParticipantUnsubscribeNotify(ParticipantInfo** users, uint64_t count) override;
  void OnParticipantPublishNotify(RemotePublisherInfo** publishers, uint64_t count) override;
  void OnParticipantUnpublishNotify(ParticipantCallInfo** calls, uint64_t count) override;
  void OnParticipantStatusNotify(ParticipantStatusInfo** statuses, uint64_t count) override;
  void OnMediaStatusNotification(
      const std::vector<std::shared_ptr<MediaStatusInfo>>& statuses) override;
  void OnByeMessage(int code) override;
  void OnConnectionChange(const std::string& call_id, int state) override;
  void OnConnectionStatusChange(int status, int reason) override;
  void OnAllocation(const std::string& call_id, const RelayAllocationInfo* allocation) override;
  void OnCollectStats(const std::string& call_id,
                      const std::vector<CollectedStatsReport>* reports) override;
  void OnFirstPacketReceived(const std::string& call_id, const std::string& stream_label,
                             const std::string& track_label, int time_cost_ms,
                             const std::string& invoke_id) override;
  void OnResolutionChange(const std::string& call_id, const std::string& stream_label,
                          const std::string& track_label, int width, int height) override;
  void OnFirstPacketSent(const std::string& call_id, const std::string& stream_label,
                         const std::string& track_label, int time_cost_ms,
                         const std::string& invoke_id) override;
  void OnFirstFrameReceived(const std::string& call_id, const std::string& stream_label,
                            const std::string& track_label, int time_cost_ms,
                            const std::string& invoke_id) override;
  void OnMediaEvent(int code) override;
  void OnCheckStatus() override;
  void OnLiveStreamingSignalingResult(int result, const std::string& invoke_id) override;
  void OnLiveStreamingTrackAdded(const std::string& call_id, const std::string& stream_label,
                                 const std::string& track_label) override;
  void OnError(const std::string& call_id, const ProviderErrorInfo& error) override;
  void OnMediaExtensionMsgReceived(const uint8_t* bytes, uint64_t length, uint32_t ssrc) override;

  // Shared copies of a publish notification (only the first stream group of
  // each publisher is read; tracks announced inactive are skipped).
  static std::vector<PublishFeedInfo> CopyPublishers(RemotePublisherInfo** publishers,
                                                     uint64_t count);

 private:
  std::atomic<KivSDKInterfaceImpl*> sdk_{nullptr};
  SDKEventListener* const listener_;
  const int transport_status_ = 1;
};

// 0 "quorix_audio", 1 "quorix_video_camera_super", 2 "quorix_video_camera_large",
// 3 "quorix_video_camera_small", 4 "quorix_video_screen_share", 5 any other.
int TrackLabelToIndex(const std::string& track_label);

#endif  // UA_API_SDK_IMPL_PROVIDER_EVENT_LISTENER_IMPL_H_

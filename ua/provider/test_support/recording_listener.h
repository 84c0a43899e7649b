#ifndef UA_PROVIDER_TEST_SUPPORT_RECORDING_LISTENER_H_
#define UA_PROVIDER_TEST_SUPPORT_RECORDING_LISTENER_H_

#include <string>
#include <vector>

#include "test/support/recorded_lines.h"
#include "ua/provider/modules/provider_event_listener.h"
#include "ua/provider/modules/provider_message_listener.h"

// One report: its name, its arguments as texts, and whether it came on the
// SignalingThread.
struct ListenerEvent {
  std::string name;
  std::vector<std::string> args;
  bool on_signaling_thread = false;
};

// A provider event and message listener that records every call.
class RecordingListener : public ProviderEventListener,
                          public ProviderMessageListener {
 public:
  std::vector<ListenerEvent> events() const;
  // Waits up to 15 s for the |skip|-th later event named |name|.
  bool WaitFor(const std::string& name, ListenerEvent* event = nullptr,
               size_t skip = 0);
  size_t Count(const std::string& name) const;
  // Events that did not arrive on the SignalingThread.
  size_t off_thread_count() const;

  void OnGslbResult(const std::string& invoke_id, int result) override;
  void OnGslbResult(const std::string& invoke_id, int result,
                    const std::vector<std::string>& pull_streams) override;
  void OnStsUpdateResult(const std::string& invoke_id, int result,
                         const VeskStsInfo& vesk,
                         const BrixStsInfo& brix) override;
  void OnJoinRoomResult(const std::string& invoke_id, int result,
                        const std::string& transaction_id) override;
  void OnLeaveChannelResult(const std::string& invoke_id, int result,
                            const std::string& transaction_id) override;
  void OnPublishResult(const std::string& invoke_id, int result,
                       const std::string& call_id,
                       const std::string& transaction_id) override;
  void OnRepublishResult(const std::string& invoke_id, int result,
                         const std::string& call_id,
                         const std::string& transaction_id) override;
  void OnUnpublishResult(const std::string& invoke_id, int result,
                         const std::string& call_id,
                         const std::string& transaction_id) override;
  void OnSubscribeResult(const std::string& invoke_id, int result,
                         const std::string& call_id,
                         const std::string& transaction_id) override;
  void OnResubscribeResult(const std::string& invoke_id, int result,
                           const std::string& call_id,
                           const std::string& transaction_id) override;
  void OnUnsubscribeResult(const std::string& invoke_id, int result,
                           const std::string& call_id,
                           const std::string& transaction_id) override;
  void OnUpdateStatusResult(const std::string& invoke_id, int result) override;
  void onUpdateRoleResult(const std::string& invoke_id, int result) override;
  void OnParticipantJoinNofity(ParticipantInfo** users, uint64_t count,
                               int sessions) override;
  void OnParticipantLeaveNotify(ParticipantInfo** users,
                                uint64_t count) override;
  void OnParticipantSubscribeNotify(ParticipantSubscribeInfo** users,
                                    uint64_t count) override;
  void OnParticipantUnsubscribeNotify(ParticipantInfo** users,
                                      uint64_t count) override;
  void OnParticipantPublishNotify(RemotePublisherInfo** publishers,
                                  uint64_t count) override;
  void OnParticipantUnpublishNotify(ParticipantCallInfo** calls,
                                    uint64_t count) override;
  void OnParticipantStatusNotify(ParticipantStatusInfo** statuses,
                                 uint64_t count) override;
  void OnMediaStatusNotification(
      const std::vector<std::shared_ptr<MediaStatusInfo>>& statuses) override;
  void OnByeMessage(int code) override;
  void OnConnectionChange(const std::string& call_id, int state) override;
  void OnConnectionStatusChange(int status, int reason) override;
  void OnAllocation(const std::string& call_id,
                    const RelayAllocationInfo* allocation) override;
  void OnCollectStats(const std::string& call_id,
                      const std::vector<CollectedStatsReport>* reports) override;
  void OnFirstPacketReceived(const std::string& call_id,
                             const std::string& stream_label,
                             const std::string& track_label, int time_cost_ms,
                             const std::string& invoke_id) override;
  void OnResolutionChange(const std::string& call_id,
                          const std::string& stream_label,
                          const std::string& track_label, int width,
                          int height) override;
  void OnFirstPacketSent(const std::string& call_id,
                         const std::string& stream_label,
                         const std::string& track_label, int time_cost_ms,
                         const std::string& invoke_id) override;
  void OnFirstFrameReceived(const std::string& call_id,
                            const std::string& stream_label,
                            const std::string& track_label, int time_cost_ms,
                            const std::string& invoke_id) override;
  void OnMediaEvent(int code) override;
  void OnCheckStatus() override;
  void OnLiveStreamingSignalingResult(int result,
                                      const std::string& invoke_id) override;
  void OnLiveStreamingTrackAdded(const std::string& call_id,
                                 const std::string& stream_label,
                                 const std::string& track_label) override;
  void OnError(const std::string& call_id,
               const ProviderErrorInfo& error) override;
  void OnMediaExtensionMsgReceived(const uint8_t* bytes, uint64_t length,
                                   uint32_t ssrc) override;

  // ProviderMessageListener.
  void OnMessage(const std::string& tid, const std::string& content_type,
                 const std::string& content) override;
  void OnUplinkChannelMessage(const std::string& invoke_id, int code,
                              const std::string& content_type,
                              const std::string& content) override;

 private:
  void Record(const std::string& name, std::vector<std::string> args);

  kiv_test::Recorded<ListenerEvent> events_;
};

#endif  // UA_PROVIDER_TEST_SUPPORT_RECORDING_LISTENER_H_

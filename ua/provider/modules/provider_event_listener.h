/*
 * Declares the callbacks through which a media provider reports outwards. MediaProviderImpl's
 * constructor hands one raw listener pointer to its signal client, live signalling, packet and
 * frame observers and stats routine, so a single implementation hears from all of them. Operation
 * results are matched to requests by invoke id, media events by call id, mostly with stream and
 * track labels, and participant pushes come as counted arrays. Calls such as Publish block their
 * caller until the SignalingThread has run them, so a callback that waits there for a thread
 * making such a call hangs both.
 */
#ifndef UA_PROVIDER_MODULES_PROVIDER_EVENT_LISTENER_H_
#define UA_PROVIDER_MODULES_PROVIDER_EVENT_LISTENER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "ua/provider/modules/participant_records.h"

#include "ua/signal/quorix/quorix_signal_records.h"

// Records of the peer-connection layer, defined there.
struct RelayAllocationInfo;
// The two records are only declared here, which is enough for pointers to them. An implementation
// that reads a report or an allocation has to include the full definition itself.
struct CollectedStatsReport;

// Everything the media provider reports to the SDK core: results of its
// asynchronous operations (each with the SDK's invoke id), server pushes about
// other participants, connection events, first packets and frames, live pull
// results, errors and the periodic status check. The provider calls it on the
// SignalingThread; an implementation copies what it keeps and returns at once.
// Pointer arguments are valid for the duration of the call only.
class ProviderEventListener {
 public:
  // Lets an implementation be deleted through this base. The provider does not do so: its
  // destructor just drops its pointer, so the owner keeps the listener alive longer than the
  // provider.
  virtual ~ProviderEventListener() = default;

  // The two overloads are separate pure virtuals and both need an override. A class that declares
  // just one hides the other from calls made through that class.
  virtual void OnGslbResult(const std::string& invoke_id, int result) = 0;
  // A live pull allocation: the pull streams of the live channel.
  virtual void OnGslbResult(const std::string& invoke_id,
                            int result,
                            const std::vector<std::string>& pull_streams) = 0;
  // An absent credential record of the answer comes as an empty record.
  virtual void OnStsUpdateResult(const std::string& invoke_id,
                                 int result,
                                 const VeskStsInfo& vesk,
                                 const BrixStsInfo& brix) = 0;
  virtual void OnJoinRoomResult(const std::string& invoke_id,
                                int result,
                                const std::string& transaction_id) = 0;
  virtual void OnLeaveChannelResult(const std::string& invoke_id,
                                    int result,
                                    const std::string& transaction_id) = 0;
  // The three ids have the same type, so the compiler does not notice a swapped pair. The order is
  // invoke id, result, call id, transaction id, and the five callbacks below keep it.
  virtual void OnPublishResult(const std::string& invoke_id,
                               int result,
                               const std::string& call_id,
                               const std::string& transaction_id) = 0;
  virtual void OnRepublishResult(const std::string& invoke_id,
                                 int result,
                                 const std::string& call_id,
                                 const std::string& transaction_id) = 0;
  virtual void OnUnpublishResult(const std::string& invoke_id,
                                 int result,
                                 const std::string& call_id,
                                 const std::string& transaction_id) = 0;
  virtual void OnSubscribeResult(const std::string& invoke_id,
                                 int result,
                                 const std::string& call_id,
                                 const std::string& transaction_id) = 0;
  virtual void OnResubscribeResult(const std::string& invoke_id,
                                   int result,
                                   const std::string& call_id,
                                   const std::string& transaction_id) = 0;
  virtual void OnUnsubscribeResult(const std::string& invoke_id,
                                   int result,
                                   const std::string& call_id,
                                   const std::string& transaction_id) = 0;
  virtual void OnUpdateStatusResult(const std::string& invoke_id,
                                    int result) = 0;
  // The name begins with a lower-case letter, unlike its neighbours, and an override has to match
  // it exactly or the class stays abstract.
  virtual void onUpdateRoleResult(const std::string& invoke_id,
                                  int result) = 0;

  // users points to count separate record pointers with no terminator, so count is the only bound
  // and zero means nothing to read. Copy the records themselves: a copied pointer is of no use
  // after the call.
  virtual void OnParticipantJoinNofity(ParticipantInfo** users,
                                       uint64_t count,
                                       int sessions) = 0;
  virtual void OnParticipantLeaveNotify(ParticipantInfo** users,
                                        uint64_t count) = 0;
  virtual void OnParticipantSubscribeNotify(ParticipantSubscribeInfo** users,
                                            uint64_t count) = 0;
  virtual void OnParticipantUnsubscribeNotify(ParticipantInfo** users,
                                              uint64_t count) = 0;
  virtual void OnParticipantPublishNotify(RemotePublisherInfo** publishers,
                                          uint64_t count) = 0;
  virtual void OnParticipantUnpublishNotify(ParticipantCallInfo** calls,
                                            uint64_t count) = 0;
  virtual void OnParticipantStatusNotify(ParticipantStatusInfo** statuses,
                                         uint64_t count) = 0;
  // Unlike the raw arrays above, these records are shared: copying a shared_ptr keeps its record
  // alive after the call, while the vector itself is just borrowed.
  virtual void OnMediaStatusNotification(
      const std::vector<std::shared_ptr<MediaStatusInfo>>& statuses) = 0;
  virtual void OnByeMessage(int code) = 0;

  // ICE connection state of one PC client.
  virtual void OnConnectionChange(const std::string& call_id, int state) = 0;
  // The signalling connection.
  virtual void OnConnectionStatusChange(int status, int reason) = 0;
  virtual void OnAllocation(const std::string& call_id,
                            const RelayAllocationInfo* allocation) = 0;
  // MediaProviderImpl::OnCollectStats passes reports on without testing it, so test for null
  // before iterating.
  virtual void OnCollectStats(
      const std::string& call_id,
      const std::vector<CollectedStatsReport>* reports) = 0;
  // The call id, stream label and track label are the same three parts that make up a
  // StreamTrackTuple, so they can be used to ask the provider for the track.
  virtual void OnFirstPacketReceived(const std::string& call_id,
                                     const std::string& stream_label,
                                     const std::string& track_label,
                                     int time_cost_ms,
                                     const std::string& invoke_id) = 0;
  virtual void OnResolutionChange(const std::string& call_id,
                                  const std::string& stream_label,
                                  const std::string& track_label,
                                  int width,
                                  int height) = 0;
  virtual void OnFirstPacketSent(const std::string& call_id,
                                 const std::string& stream_label,
                                 const std::string& track_label,
                                 int time_cost_ms,
                                 const std::string& invoke_id) = 0;
  virtual void OnFirstFrameReceived(const std::string& call_id,
                                    const std::string& stream_label,
                                    const std::string& track_label,
                                    int time_cost_ms,
                                    const std::string& invoke_id) = 0;
  virtual void OnMediaEvent(int code) = 0;
  virtual void OnCheckStatus() = 0;
  // The result comes first here and the invoke id second, the reverse of OnGslbResult.
  virtual void OnLiveStreamingSignalingResult(int result,
                                              const std::string& invoke_id) = 0;
  virtual void OnLiveStreamingTrackAdded(const std::string& call_id,
                                         const std::string& stream_label,
                                         const std::string& track_label) = 0;
  // |call_id| is not used.
  virtual void OnError(const std::string& call_id,
                       const ProviderErrorInfo& error) = 0;
  // The bytes are valid for the call only.
  virtual void OnMediaExtensionMsgReceived(const uint8_t* bytes,
                                           uint64_t length,
                                           uint32_t ssrc) = 0;
};

#endif  // UA_PROVIDER_MODULES_PROVIDER_EVENT_LISTENER_H_

/*
 * Declares the signalling client of a call: its requests, the session's answers and pushes, and
 * the private task methods that process them. A request carries an invoke id, and the answer's id
 * is used to find the context waiting for it; pushes carry a tid instead. The role and the state
 * bits are atomic, whereas the maps, the candidate queue and the call ids are plain members that
 * rely on being used from one thread. CloseSession ends the session's traffic before the object
 * goes away.
 */
#ifndef UA_PROVIDER_MODULES_SIGNAL_CLIENT_H_
#define UA_PROVIDER_MODULES_SIGNAL_CLIENT_H_

#include <stdint.h>

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ua/provider/modules/join_config.h"
#include "ua/provider/modules/provider_impl.h"
#include "ua/provider/modules/publish_config.h"
#include "ua/provider/modules/stream_changed_observer.h"
#include "ua/provider/modules/subscribe_config.h"
#include "ua/provider/modules/thread_proxy.h"
#include "ua/provider/modules/turn_server_info.h"
#include "ua/signal/quorix/quorix_signal_session.h"
#include "ua/signal/quorix/quorix_signal_session_listener.h"
#include "webrtc/rtc_base/location.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

// Named here without their headers. The constructor and destructor are defined in the .cc file,
// where the ref-counted types among them are complete, as scoped_refptr needs in order to release
// them.
class InvokeContext;
class InvokeContextManager;
class PCClientManager;
class ProviderEventListener;
class ProviderMessageListener;
class StreamChangedNotifier;

// The participation role.
enum SignalRole : int32_t {
  // Plain values, not bits like the state below: a client that both publishes and subscribes has
  // the single value 4. Combining 2 and 3 with | would give 3, which is just kRolePublisher.
  kRoleNone = 0,
  kRoleJoined = 1,
  kRoleSubscriber = 2,
  kRolePublisher = 3,
  kRolePublisherSubscriber = 4,
};

// Bits of the signal client's state.
enum SignalClientState : int32_t {
  // SetState adds bits and does not remove this one, so a ready client that starts leaving has
  // state 3. This bit therefore does not tell whether operations are accepted; Refused looks at
  // leaving and stopping instead.
  kSignalReady = 1,
  kSignalLeaving = 2,
  // Does not block operations: Refused tests only the bits 2 and 8, so state 5 passes.
  kSignalPublishing = 4,
  // Set by CloseSession before it deletes the session, so that operations turn back instead of
  // using a null |session_|.
  kSignalStopping = 8,
};

// The provider's link to the signalling servers. Operations run on the
// SignalingThread and turn into one call on the session (HTTP, or WebSocket
// for signal mode 2); every one is refused, with a log line and no report,
// while leaving or stopping. The session's callbacks arrive on its own
// threads and are posted, in their order, as tasks to the SignalingThread,
// which reports through the ProviderEventListener.
class SignalClient : public QuorixSignalSessionListener,
                     public StreamChangedObserver {
 public:
  // |listener| and |stream_changed_notifier| are kept as raw pointers and not deleted here, so
  // they must outlive their use by the client. The two ref-counted managers are shared.
  // |signal_mode| is only passed to the session factory and not stored.
  SignalClient(ProviderEventListener* listener,
               rtc::scoped_refptr<PCClientManager> pc_client_manager,
               rtc::scoped_refptr<InvokeContextManager> invoke_context_manager,
               StreamChangedNotifier* stream_changed_notifier,
               const ClientDeviceInfo& device_info,
               int32_t signal_mode);

  void Gslb(const AuthInfo& auth, const std::string& invoke_id);
  void StsUpdate(const AuthInfo& auth,
                 const std::string& invoke_id,
                 const StsUpdateFlags& flags);
  // Starts from a clean per-call state. A refused join resets nothing, so the leaving bit must
  // have been cleared before the next call can be joined.
  void Join(const JoinConfig& config, const std::string& invoke_id);
  void JoinDirect(const JoinDirectInfo& info, const std::string& invoke_id);
  // Also releases the queued candidates under |local_pub_call_id|. The id is not copied to
  // |local_pub_call_id_| at this point, so the accessor does not return it merely because the
  // request was sent.
  void Publish(const std::string& sdp,
               const PublishConfig& config,
               const std::string& local_pub_call_id,
               const std::string& invoke_id);
  // Takes no SDP and no call id, and leaves the candidate queue and its gate as they are.
  void Republish(const PublishConfig& config, const std::string& invoke_id);
  void Unpublish(const std::string& invoke_id);
  // Enters the subscription in |pending_subscribes_| only; Trickle drops a candidate for it until
  // |sub_pub_call_ids_| has an entry too.
  void Subscribe(const SubscribeConfig& config,
                 const std::string& local_sub_call_id,
                 const std::string& remote_pub_call_id,
                 const std::string& invoke_id);
  void Resubscribe(const SubscribeConfig& config,
                   const std::string& local_sub_call_id,
                   const std::string& invoke_id);
  void Unsubscribe(const std::string& local_sub_call_id,
                   const std::string& invoke_id);
  void Answer(const std::string& sdp,
              const std::string& local_sub_call_id,
              const std::string& remote_pub_call_id,
              const std::string& invoke_id);
  // Registers a leave context holding |completion| (may be empty).
  void Leave(std::function<void(int32_t)> completion);
  // Registers no context, unlike the overload above, and uses the caller's invoke id; the other
  // steps and their order are the same.
  void Leave(const std::string& invoke_id);
  void UpdateStatus(const PeerStatusInfo& status, const std::string& invoke_id);
  void UpdateRole(int32_t client_role, const std::string& invoke_id);
  // A gathered candidate (or with |completed| the end of them) of a call;
  // a publisher's are held back until the publish request is out.
  void Trickle(bool completed,
               const std::string& candidate,
               const std::string& local_call_id,
               const std::string& invoke_id);
  void UplinkChannelMessage(const std::string& invoke_id,
                            const std::string& content_type,
                            const std::string& content);
  void MessageAck(const std::string& tid,
                  const std::string& content_type,
                  const std::string& content);
  QuorixConnectInfo GetConnectInfo();
  // Stops the client and ends its session: no session callback reaches this
  // object afterwards. The owner calls it while the object is still whole
  // (a callback running during the destructor would see it half destroyed).
  void CloseSession();

  // State shared with the provider's bodies (SignalingThread, but state()
  // may be read anywhere).
  int32_t role() const { return role_; }
  int32_t state() const { return state_.load(); }
  // True if at least one of |bits| is set, not only if all are: with state 3, HasState(2 | 8) is
  // true.
  bool HasState(int32_t bits) const { return (state_.load() & bits) != 0; }
  // A single atomic step, so bits set from two threads at once are both kept; a separate load and
  // store could lose one.
  void SetState(int32_t bits) { state_.fetch_or(bits); }
  // Leaves the other bits alone: ClearState(2) takes state 7 to 5.
  void ClearState(int32_t bits) { state_.fetch_and(~bits); }
  // A reference into the client, whose value a join empties through ResetCallState; copy it to
  // keep it longer.
  const std::string& local_pub_call_id() const { return local_pub_call_id_; }
  // Null until a record is installed. The caller gets its own share, so the record it holds stays
  // alive when the member is later replaced.
  std::shared_ptr<TurnServerInfo> join_info() const { return join_info_; }
  void SetMessageListener(std::shared_ptr<ProviderMessageListener> listener);
  // Held back candidates of the publisher; for tests.
  size_t pending_candidate_count() const { return pending_candidates_.size(); }
  // The remote publish call of a subscription, or empty.
  std::string RemotePubCallId(const std::string& local_sub_call_id) const;

  // QuorixSignalSessionListener; called on the session's threads.
  void onGslbResult(int32_t code,
                    const QuorixServerList& servers,
                    const std::string& sys_invoke_id) override;
  void onLiveGslbResult(int32_t code,
                        const QuorixServerList& servers,
                        const std::string& sys_invoke_id,
                        const std::vector<std::string>& pull_streams) override;
  void onStsUpdateResult(int32_t code,
                         const std::shared_ptr<VeskStsInfo>& vesk,
                         const std::shared_ptr<BrixStsInfo>& brix,
                         const std::string& sys_invoke_id) override;
  void onJoinResult(int32_t code,
                    const std::string& sys_invoke_id,
                    const std::string& transaction_id) override;
  void onJoinDirectResult(int32_t code,
                          const QuorixServerList& servers,
                          const std::string& sys_invoke_id,
                          const std::string& transaction_id) override;
  void onUpdateStatusResult(int32_t code,
                            const std::string& sys_invoke_id) override;
  void onUpdateRoleResult(int32_t code,
                          const std::string& sys_invoke_id) override;
  // Names no call, unlike the subscribe results below: the client keeps a single local publish
  // call id, whereas several subscriptions have to be told apart.
  void onPublishResult(int32_t code,
                       const std::string& sdp,
                       const std::string& sys_invoke_id,
                       const std::string& transaction_id) override;
  void onRepublishResult(int32_t code,
                         const std::string& sys_invoke_id,
                         const std::string& transaction_id) override;
  void onUnpublishResult(int32_t code,
                         const std::string& sys_invoke_id,
                         const std::string& transaction_id) override;
  void onSubscribeResult(int32_t code,
                         const std::string& local_sub_call_id,
                         const std::string& sys_invoke_id,
                         const std::string& transaction_id) override;
  void onResubscribeResult(int32_t code,
                           const std::string& local_sub_call_id,
                           const std::string& sys_invoke_id,
                           const std::string& transaction_id) override;
  void onUnsubscribeResult(int32_t code,
                           const std::string& local_sub_call_id,
                           const std::string& sys_invoke_id,
                           const std::string& transaction_id) override;
  void onAnswerResult(int32_t code,
                      const std::string& local_sub_call_id,
                      const std::string& sys_invoke_id,
                      const std::string& transaction_id) override;
  void onLeaveResult(int32_t code,
                     const std::string& sys_invoke_id,
                     const std::string& transaction_id) override;
  void onUplinkChannelMessageResult(int32_t code,
                                    const std::string& content_type,
                                    const std::string& content,
                                    const std::string& sys_invoke_id) override;
  // A push brings a |tid| but no invoke id, so there is no waiting context to take. The list comes
  // as a shared pointer, which lets a task hold it after the callback has returned without copying
  // it.
  void onPeerPublish(
      const std::string& tid,
      const std::shared_ptr<std::vector<PublisherInfo>>& publishers) override;
  void onPeerUnpublish(
      const std::string& tid,
      const std::shared_ptr<std::vector<PublisherInfo>>& publishers) override;
  void onOffer(const std::string& tid,
               const std::string& local_sub_call_id,
               const std::string& sdp) override;
  void onBye(const std::string& tid,
             int32_t code,
             const std::string& description) override;
  void onMessage(const std::string& tid,
                 const std::string& content_type,
                 const std::string& content) override;
  void onPeerJoin(const std::string& tid,
                  const std::shared_ptr<std::vector<PeerInfo>>& peers,
                  int32_t sessions) override;
  void onPeerLeave(const std::string& tid,
                   const std::shared_ptr<std::vector<PeerInfo>>& peers) override;
  void onPeerSubscribe(
      const std::string& tid,
      const std::shared_ptr<std::vector<SubscriberInfo>>& subscribers) override;
  void onPeerUnsubscribe(
      const std::string& tid,
      const std::shared_ptr<std::vector<SubscriberInfo>>& subscribers) override;
  void onPeerStatus(
      const std::string& tid,
      const std::shared_ptr<std::vector<PeerStatusInfo>>& statuses) override;
  void onMediaStatusReport(
      const std::string& tid,
      const std::vector<std::shared_ptr<MediaStatusInfo>>& statuses,
      bool need_ack) override;
  // |call_id| and |transaction_id| have no counterpart in TrickleResultTask, which takes the code
  // and the invoke id alone.
  void onTrickleResult(int32_t code,
                       const std::string& call_id,
                       const std::string& sys_invoke_id,
                       const std::string& transaction_id) override;
  // Neither this nor the status change below carries an invoke id or a tid, so they cannot be
  // matched to a single request.
  void onError(int32_t code) override;
  void onConnectionStatusChange(int32_t status, int32_t reason) override;

  // StreamChangedObserver.
  void OnTrackAdded(const StreamTrackTuple& tuple,
                    uint32_t media_type,
                    const StreamChangeInfo* info) override;
  void OnTrackRemoved(const StreamTrackTuple& tuple,
                      uint32_t media_type,
                      const StreamChangeInfo* info) override;

 protected:
  // Protected, so the client cannot live on the stack or in a unique_ptr with the default deleter;
  // it has to be destroyed through a derived class, such as the one rtc::RefCountedObject makes.
  // It calls CloseSession again in any case and then drops the queued tasks.
  ~SignalClient() override;

 private:
  // A publisher's candidate that came before the publish request. It stores no call id:
  // SendPendingCandidates applies the one it is given to every entry.
  struct PendingCandidate {
    bool completed;
    std::string candidate;
    std::string invoke_id;
  };

  // Logs the refusal and answers true while stopping or leaving.
  bool Refused(const char* operation) const;
  // Common first step of the tasks: true (with the log line) while leaving.
  bool DroppedWhileLeaving() const;
  // The callbacks' stop test: true (with the log line) while stopping.
  bool DroppedWhileStopping(const char* callback) const;
  // Queues |task| on the SignalingThread.
  void PostTask(const rtc::Location& posted_from, std::function<void()> task);
  void ResetCallState();
  void SendPendingCandidates(const std::string& local_pub_call_id);
  // Takes the context of |sys_invoke_id|; null with the warning when none.
  rtc::scoped_refptr<InvokeContext> TakeContext(const std::string& sys_invoke_id);
  // The TURN record of an allocation or join-direct answer; returns the code
  // to report (0x01020502 when the answer had no server).
  int32_t InstallJoinInfo(const std::string& user_id,
                          const std::string& appid,
                          const std::string& session,
                          const std::string& channel,
                          const std::string& nonce,
                          uint64_t timestamp,
                          const std::string& token,
                          bool session_generated,
                          const QuorixServerList& servers);

  // Result tasks (SignalingThread).
  void GslbTask(int32_t code,
                const std::string& sys_invoke_id,
                const QuorixServerList& servers,
                const std::vector<std::string>* pull_streams);
  void StsUpdateTask(int32_t code,
                     const std::string& sys_invoke_id,
                     const std::shared_ptr<VeskStsInfo>& vesk,
                     const std::shared_ptr<BrixStsInfo>& brix);
  void JoinTask(int32_t code,
                const std::string& sys_invoke_id,
                const std::string& transaction_id);
  void JoinDirectTask(int32_t code,
                      const std::string& sys_invoke_id,
                      const std::string& transaction_id,
                      const QuorixServerList& servers);
  void LeaveTask(int32_t code,
                 const std::string& sys_invoke_id,
                 const std::string& transaction_id);
  // One task for both results, as their callbacks have the same arguments; |role| tells which of
  // the two it is.
  void StatusOrRoleTask(bool role,
                        int32_t code,
                        const std::string& sys_invoke_id);
  void UplinkMessageTask(int32_t code,
                         const std::string& content_type,
                         const std::string& content,
                         const std::string& sys_invoke_id);
  void TrickleResultTask(int32_t code, const std::string& sys_invoke_id);
  void PublishTask(int32_t code,
                   const std::string& sdp,
                   const std::string& sys_invoke_id,
                   const std::string& transaction_id);
  void RepublishTask(int32_t code,
                     const std::string& sys_invoke_id,
                     const std::string& transaction_id);
  void UnpublishTask(int32_t code,
                     const std::string& sys_invoke_id,
                     const std::string& transaction_id);
  void SubscribeTask(int32_t code,
                     const std::string& local_sub_call_id,
                     const std::string& sys_invoke_id,
                     const std::string& transaction_id);
  void AnswerTask(int32_t code,
                  const std::string& local_sub_call_id,
                  const std::string& sys_invoke_id,
                  const std::string& transaction_id);
  void ResubscribeTask(int32_t code,
                       const std::string& local_sub_call_id,
                       const std::string& sys_invoke_id,
                       const std::string& transaction_id);
  void UnsubscribeTask(int32_t code,
                       const std::string& local_sub_call_id,
                       const std::string& sys_invoke_id,
                       const std::string& transaction_id);
  // Applies the publish flags of a successful publish or republish answer.
  void ApplyPublishedConfig(PCClient* client, const PublishConfig& config);

  // Push tasks (SignalingThread).
  void PeerPublishTask(const std::shared_ptr<std::vector<PublisherInfo>>& list);
  void PeerUnpublishTask(
      const std::shared_ptr<std::vector<PublisherInfo>>& list);
  void OfferTask(const std::string& local_sub_call_id, const std::string& sdp);
  void MessageTask(const std::string& tid,
                   const std::string& content_type,
                   const std::string& content);
  void PeerJoinTask(const std::shared_ptr<std::vector<PeerInfo>>& peers,
                    int32_t sessions);
  void PeerLeaveTask(const std::shared_ptr<std::vector<PeerInfo>>& peers);
  // Serves the subscribe and the unsubscribe push, which bring the same kind of list; |subscribe|
  // tells them apart.
  void PeerSubscribeTask(
      const std::shared_ptr<std::vector<SubscriberInfo>>& subscribers,
      bool subscribe);
  void PeerStatusTask(
      const std::shared_ptr<std::vector<PeerStatusInfo>>& statuses);
  // The role once the subscriptions have lost clients.
  void AdjustRoleAfterUnsubscribe();

  std::atomic<int32_t> role_{kRoleNone};
  // Holds SignalClientState bits. Atomic because it is read outside the signalling thread as well.
  std::atomic<int32_t> state_{kSignalReady};
  std::string local_pub_call_id_;
  // The gate in Trickle for the publisher's candidates: true sends them at once, false queues
  // them. Publish sets it; an end mark passed to Trickle and ResetCallState clear it.
  bool publish_sent_ = false;
  // In order of arrival. Publish drains it once its request is out; ResetCallState throws away
  // what is left unsent.
  std::list<PendingCandidate> pending_candidates_;
  // Local subscribe call id to remote publish call id. With an entry from sub-1 to pub-9, a
  // candidate trickled for sub-1 goes to the session with both ids.
  std::map<std::string, std::string> sub_pub_call_ids_;
  // Local subscribe call id to the invoke id of its subscribe request, filled by Subscribe and
  // emptied by ResetCallState.
  std::map<std::string, std::string> pending_subscribes_;
  ProviderEventListener* const listener_;
  const rtc::scoped_refptr<PCClientManager> pc_client_manager_;
  const rtc::scoped_refptr<InvokeContextManager> invoke_context_manager_;
  StreamChangedNotifier* const stream_changed_notifier_;
  // Owned here. CloseSession deletes the object by hand and empties this pointer afterwards, so
  // that it is still set while the session's destructor runs; a plain reset() would null it first.
  std::unique_ptr<QuorixSignalSession> session_;
  // Not cleared by ResetCallState, so a record installed earlier is still there after a join has
  // reset the call.
  std::shared_ptr<TurnServerInfo> join_info_;
  std::shared_ptr<ProviderMessageListener> message_listener_;
  // Created before the session and cleared after the session has gone, so a callback finds it in
  // place for as long as the session lives.
  std::shared_ptr<ThreadProxy> thread_proxy_;
};

#endif  // UA_PROVIDER_MODULES_SIGNAL_CLIENT_H_

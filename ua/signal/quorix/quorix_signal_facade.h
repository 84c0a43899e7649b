#ifndef UA_SIGNAL_QUORIX_QUORIX_SIGNAL_FACADE_H_
#define UA_SIGNAL_QUORIX_QUORIX_SIGNAL_FACADE_H_

// The one signalling session the provider's signal client talks to. It owns
// one concrete session, the WebSocket session for type 2 and the HTTP session
// for every other type, and forwards every operation to it. gslbAuth on a
// WebSocket facade switches it to the HTTP session for good before
// forwarding; work the WebSocket session had taken and not answered is then
// reported to the listener as not sent, never dropped silently.
//
// Threads: every operation but ack runs on the caller's (signalling) thread,
// one at a time; ack may come from the current session's looper thread, from
// inside a push callback, and is serialised with the session switch.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ua/base/listener_slot.h"
#include "ua/signal/quorix/quorix_session_creators.h"
#include "ua/signal/quorix/quorix_signal_config.h"
#include "ua/signal/quorix/quorix_signal_session.h"
#include "ua/signal/quorix/quorix_signal_session_listener.h"
#include "ua/signal/quorix/quorix_unanswered_work.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class QuorixSignalFacade : public QuorixSignalSession {
 public:
  static constexpr int32_t kWebSocketSessionType = 2;
  static constexpr int32_t kHttpSessionType = 1;

  // A new facade holding its session; `listener` must outlive it. The
  // configuration and texts are copied.
  static std::unique_ptr<QuorixSignalFacade> Create(
      int32_t session_type, QuorixSignalSessionListener* listener,
      const QuorixSignalConfig& config, const QuorixClientTexts& client_texts);

  QuorixSignalFacade(int32_t session_type, QuorixSignalSessionListener* listener,
                     const QuorixSignalConfig& config,
                     const QuorixClientTexts& client_texts);
  QuorixSignalFacade(const QuorixSignalFacade&) = delete;
  QuorixSignalFacade& operator=(const QuorixSignalFacade&) = delete;
  ~QuorixSignalFacade() override;

  // 2 while it serves the WebSocket session, 1 after the switch, else the
  // type it was made with.
  int32_t session_type() const { return session_type_; }

  void gslbAuth(const AuthInfo& auth, const std::string& invoke_id) override;
  void stsUpdate(const AuthInfo& auth, const std::string& invoke_id,
                 const QuorixStsFlags& flags) override;
  void join(const QuorixJoinConfig& config,
            const std::string& invoke_id) override;
  void joinDirect(const JoinDirectInfo& info,
                  const std::string& invoke_id) override;
  void publish(const std::string& sdp,
               const std::vector<PublishStreamInfo>& streams,
               const std::string& local_pub_call_id,
               const std::string& invoke_id) override;
  void republish(const std::vector<PublishStreamInfo>& streams,
                 const std::string& invoke_id) override;
  void unpublish(const std::string& invoke_id) override;
  void subscribe(const std::vector<SubscribeStreamInfo>& streams,
                 const std::string& local_sub_call_id,
                 const std::string& remote_pub_call_id,
                 const std::string& invoke_id) override;
  void resubscribe(const std::vector<SubscribeStreamInfo>& streams,
                   const std::string& local_sub_call_id,
                   const std::string& invoke_id) override;
  void unsubscribe(const std::string& local_sub_call_id,
                   const std::string& invoke_id) override;
  void answer(const std::string& sdp, const std::string& local_sub_call_id,
              const std::string& remote_pub_call_id,
              const std::string& invoke_id) override;
  void leave(const std::string& invoke_id) override;
  void updatestatus(const QuorixUserStatus& status,
                    const std::string& invoke_id) override;
  void updaterole(int32_t client_role, const std::string& invoke_id) override;
  void uplinkChannelMessage(const std::string& content_type,
                            const std::string& content,
                            const std::string& invoke_id) override;
  void trickle(bool completed, const std::string& candidate,
               const std::string& call_id,
               const std::string& remote_pub_call_id,
               const std::string& invoke_id) override;
  void ack(const std::string& tid) override;
  void messageRespond(const std::string& tid, const std::string& content_type,
                      const std::string& content) override;
  QuorixConnectInfo GetConnectInfo() override;

 private:
  class ListenerRelay;
  using WorkKey = std::pair<QuorixWorkKind, std::string>;  // Kind, invoke id.

  // The current session; only the caller's thread replaces it.
  QuorixSignalSession* session() const;
  // Remembers work handed to the WebSocket session until it is answered.
  void Track(QuorixUnansweredWork work);
  void Answered(QuorixWorkKind kind, const std::string& invoke_id);
  void SwitchToHttp();

  int32_t session_type_;
  QuorixSignalSessionListener* const listener_;
  const QuorixSignalConfig config_;
  const QuorixClientTexts client_texts_;
  // Sessions report through the relay, which sees which work is answered.
  const std::unique_ptr<ListenerRelay> relay_;

  mutable rtc::Mutex session_mutex_;
  std::unique_ptr<QuorixSignalSession> session_ RTC_GUARDED_BY(session_mutex_);
  // The session that acks from the sessions' own threads reach, called with
  // no lock held; a session is destroyed only once the acks already running
  // into it have returned.
  ListenerSlot<QuorixSignalSession> ack_target_;

  rtc::Mutex pending_mutex_;
  std::map<WorkKey, QuorixUnansweredWork> pending_ RTC_GUARDED_BY(pending_mutex_);
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_SIGNAL_FACADE_H_

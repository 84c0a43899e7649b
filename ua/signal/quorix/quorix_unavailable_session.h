#ifndef UA_SIGNAL_QUORIX_QUORIX_UNAVAILABLE_SESSION_H_
#define UA_SIGNAL_QUORIX_QUORIX_UNAVAILABLE_SESSION_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ua/base/looper.h"
#include "ua/signal/quorix/quorix_signal_session.h"
#include "ua/signal/quorix/quorix_signal_session_listener.h"
#include "ua/signal/quorix/quorix_unanswered_work.h"

// The session of a kind whose signalling stack is not in this program. Every
// operation is logged and answered on the session's own "Looper" thread, as a
// real session answers, with the operation's not-sent code; gslbAuth on the
// WebSocket kind and join/joinDirect on the kind that has no such request do
// nothing, as the real sessions do. ack and messageRespond are only logged.
class QuorixUnavailableSession : public QuorixSignalSession {
 public:
  // `kind_name` names the missing stack in the log lines ("http", "websocket").
  QuorixUnavailableSession(QuorixSignalSessionListener* listener,
                           std::string kind_name, bool websocket);
  QuorixUnavailableSession(const QuorixUnavailableSession&) = delete;
  QuorixUnavailableSession& operator=(const QuorixUnavailableSession&) = delete;
  // Stops the looper; answers not yet given are dropped with it.
  ~QuorixUnavailableSession() override;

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
  // Logs the refusal and answers `work` as not sent from the looper.
  void Refuse(QuorixUnansweredWork work);

  QuorixSignalSessionListener* const listener_;
  const std::string kind_name_;
  const bool websocket_;
  Looper looper_;
  LooperHandle handle_;
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_UNAVAILABLE_SESSION_H_

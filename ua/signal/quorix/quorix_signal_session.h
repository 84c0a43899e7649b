#ifndef UA_SIGNAL_QUORIX_QUORIX_SIGNAL_SESSION_H_
#define UA_SIGNAL_QUORIX_QUORIX_SIGNAL_SESSION_H_

// The signalling session the provider's signal client talks to. Every
// operation but GetConnectInfo copies its arguments into work of the
// session's own thread and returns at once; the outcome of an operation with
// an invoke id reaches the session's listener later with that invoke id.
// ack and messageRespond report nothing back.

#include <cstdint>
#include <string>
#include <vector>

#include "ua/signal/quorix/quorix_signal_records.h"

class QuorixSignalSession {
 public:
  virtual ~QuorixSignalSession() = default;

  // Server allocation with the join authentication.
  virtual void gslbAuth(const AuthInfo& auth, const std::string& invoke_id) = 0;
  // Refresh of the log service's and object storage's credentials.
  virtual void stsUpdate(const AuthInfo& auth, const std::string& invoke_id,
                         const QuorixStsFlags& flags) = 0;
  // Join of the allocated room (HTTP session).
  virtual void join(const QuorixJoinConfig& config,
                    const std::string& invoke_id) = 0;
  // Join without a prior allocation (WebSocket session).
  virtual void joinDirect(const JoinDirectInfo& info,
                          const std::string& invoke_id) = 0;
  virtual void publish(const std::string& sdp,
                       const std::vector<PublishStreamInfo>& streams,
                       const std::string& local_pub_call_id,
                       const std::string& invoke_id) = 0;
  virtual void republish(const std::vector<PublishStreamInfo>& streams,
                         const std::string& invoke_id) = 0;
  virtual void unpublish(const std::string& invoke_id) = 0;
  virtual void subscribe(const std::vector<SubscribeStreamInfo>& streams,
                         const std::string& local_sub_call_id,
                         const std::string& remote_pub_call_id,
                         const std::string& invoke_id) = 0;
  virtual void resubscribe(const std::vector<SubscribeStreamInfo>& streams,
                           const std::string& local_sub_call_id,
                           const std::string& invoke_id) = 0;
  virtual void unsubscribe(const std::string& local_sub_call_id,
                           const std::string& invoke_id) = 0;
  virtual void answer(const std::string& sdp,
                      const std::string& local_sub_call_id,
                      const std::string& remote_pub_call_id,
                      const std::string& invoke_id) = 0;
  virtual void leave(const std::string& invoke_id) = 0;
  virtual void updatestatus(const QuorixUserStatus& status,
                            const std::string& invoke_id) = 0;
  virtual void updaterole(int32_t client_role,
                          const std::string& invoke_id) = 0;
  virtual void uplinkChannelMessage(const std::string& content_type,
                                    const std::string& content,
                                    const std::string& invoke_id) = 0;
  // One local candidate of a call, or with `completed` the end of them;
  // `remote_pub_call_id` is empty for the local publish call.
  virtual void trickle(bool completed, const std::string& candidate,
                       const std::string& call_id,
                       const std::string& remote_pub_call_id,
                       const std::string& invoke_id) = 0;
  // Acknowledges the server push that carried `tid`.
  virtual void ack(const std::string& tid) = 0;
  // Answers a downlink channel message push.
  virtual void messageRespond(const std::string& tid,
                              const std::string& content_type,
                              const std::string& content) = 0;
  // A copy of the last connection record (empty text and zeros before one).
  virtual QuorixConnectInfo GetConnectInfo() = 0;
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_SIGNAL_SESSION_H_

#ifndef WEBRTC_P2P_BASE_STUNREQUEST_H_
#define WEBRTC_P2P_BASE_STUNREQUEST_H_

// STUN transactions: a request with its retransmission schedule, and the
// manager that runs the outstanding requests of one owner on one thread and
// matches their responses. The manager sends nothing itself: its owner writes
// the bytes of SignalSendPacket to its socket.

#include <stdint.h>

#include <map>
#include <memory>
#include <string>

#include "webrtc/p2p/base/stun.h"
#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/thread.h"

namespace cricket {

class StunRequest;

// The outstanding requests of one owner, keyed by transaction id. Every
// operation runs on the manager's thread.
class StunRequestManager {
 public:
  explicit StunRequestManager(rtc::Thread* thread);
  // Deletes the requests still outstanding, without their hooks.
  ~StunRequestManager();
  StunRequestManager(const StunRequestManager&) = delete;
  StunRequestManager& operator=(const StunRequestManager&) = delete;

  // Starts a request (owned from now on); with a delay of 0 or less the
  // first transmission happens before this returns.
  void Send(StunRequest* request);
  void SendDelayed(StunRequest* request, int delay);

  // Forgets the request and drops its queued transmissions.
  void Remove(StunRequest* request);
  // Deletes every outstanding request; no hook runs and nothing more is sent.
  void Clear();

  // True when the response matched a request, which then got its hook and
  // was deleted. A response of the wrong type is logged and leaves the
  // request pending.
  bool CheckResponse(StunMessage* msg);
  bool CheckResponse(const char* data, size_t size);

  bool empty() const { return requests_.empty(); }
  rtc::Thread* thread() const { return thread_; }
  // An ORIGIN attribute with this text leads every request prepared later.
  void set_origin(const std::string& origin) { origin_ = origin; }

  // One per transmission: the written bytes and the request.
  sigslot::signal3<const void*, size_t, StunRequest*> SignalSendPacket;

 private:
  rtc::Thread* const thread_;
  std::map<std::string, StunRequest*> requests_;
  std::string origin_;

  friend class StunRequest;
};

// One outgoing request: its message, the hooks of its subclass and the
// default schedule (transmissions at 0, 250, 750, ..., 31750 ms, the time-out
// at 39750 ms).
class StunRequest : public rtc::MessageHandler {
 public:
  // Message id of a transmission step.
  static constexpr uint32_t MSG_STUN_SEND = 1;

  // A base-kind message with a new random 12-character transaction id.
  StunRequest();
  // Takes `request` (of any kind) and gives it a new transaction id.
  explicit StunRequest(StunMessage* request);
  // Leaves its manager and drops its queued transmissions.
  ~StunRequest() override;

  int type() const { return msg_->type(); }
  const std::string& id() const { return msg_->transaction_id(); }
  const StunMessage* msg() const { return msg_.get(); }
  StunMessage* mutable_msg() { return msg_.get(); }
  const std::string& origin() const { return origin_; }
  int count() const { return count_; }
  bool timeout() const { return timeout_; }
  // Milliseconds since the last transmission.
  int Elapsed() const;

 protected:
  // Fills the message (still of type 0) when the request is started.
  virtual void Prepare(StunMessage* /*request*/) {}
  virtual void OnResponse(StunMessage* /*response*/) {}
  virtual void OnErrorResponse(StunMessage* /*response*/) {}
  virtual void OnTimeout() {}
  // Counts the transmission; the ninth marks the request timed out.
  virtual void OnSent();
  // Milliseconds to the next step: 0, then 250 doubling up to 8000.
  virtual int resend_delay();

  void set_timeout(bool timeout) { timeout_ = timeout; }
  StunRequestManager* manager() const { return manager_; }

 private:
  // A transmission step, or the end after the last one.
  void OnMessage(rtc::Message* pmsg) override;
  void set_manager(StunRequestManager* manager);
  void set_origin(const std::string& origin) { origin_ = origin; }

  int count_;
  bool timeout_;
  std::string origin_;
  StunRequestManager* manager_;
  std::unique_ptr<StunMessage> msg_;
  int64_t tstamp_;

  friend class StunRequestManager;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_STUNREQUEST_H_

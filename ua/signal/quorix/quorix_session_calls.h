#ifndef UA_SIGNAL_QUORIX_QUORIX_SESSION_CALLS_H_
#define UA_SIGNAL_QUORIX_QUORIX_SESSION_CALLS_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ua/signal/quorix/quorix_listener_call.h"
#include "ua/signal/quorix/quorix_publisher_call.h"

// The calls of one signalling session, whichever stack carries it: the one
// local publication and the subscriptions by local call id, and the routing
// of their answers, candidates and time-outs to the right call. The stacks
// make the calls (each its own request sender); this class only keeps and
// finds them. Used on the session's looper thread only.
class QuorixSessionCalls {
 public:
  QuorixSessionCalls() = default;
  QuorixSessionCalls(const QuorixSessionCalls&) = delete;
  QuorixSessionCalls& operator=(const QuorixSessionCalls&) = delete;

  // The publication's local call id; empty before the first publish.
  const std::string& publishCallId() const { return _publishCallId; }
  // The publication; null before the first publish.
  const std::shared_ptr<QuorixPublisherCall>& publisher() const { return _publisher; }
  // Makes the session's one publication under `call_id` through `make`.
  void AddPublisher(const std::string& call_id,
                    const std::function<std::shared_ptr<QuorixPublisherCall>()>& make);

  // The subscription of `call_id`, or null.
  std::shared_ptr<QuorixListenerCall> FindListener(const std::string& call_id) const;
  // The subscription of `call_id`, made by `make` when there is none yet.
  std::shared_ptr<QuorixListenerCall> FindOrAddListener(
      const std::string& call_id,
      const std::function<std::shared_ptr<QuorixListenerCall>()>& make);
  // Forgets the subscriptions that ended ("unlistened").
  void EraseEndedListeners();
  // Forgets the publication and every subscription.
  void Clear();

  // Runs `answer` on the publication; logs when there is none.
  void ToPublisher(const std::function<void(QuorixPublisherCall&)>& answer) const;
  // Runs `answer` on the subscription of `call_id`; logs when there is none.
  void ToListener(const std::string& call_id,
                  const std::function<void(QuorixListenerCall&)>& answer) const;
  // A candidate's answer goes to the publication when `call_id` is its
  // id, else to the subscription of `call_id`.
  void OnTrickleAnswer(int32_t code, const std::string& call_id, const std::string& invoke_id,
                       const std::string& transaction_id) const;
  // A call's request that timed out goes to the call the same way; a time-out
  // no call owns is logged.
  void OnCallTimeout(const std::string& call_id, int32_t type, const std::string& invoke_id,
                     const std::string& transaction_id) const;
  // Sends a candidate of the subscription `call_id` towards `remote_call_id`,
  // or of the publication when `remote_call_id` is empty. False (logged) when
  // that call does not exist: the caller reports the refusal.
  bool SendTrickle(bool completed, const std::string& candidate, const std::string& call_id,
                   const std::string& remote_call_id, const std::string& invoke_id) const;

 private:
  std::string _publishCallId;
  std::shared_ptr<QuorixPublisherCall> _publisher;
  std::map<std::string, std::shared_ptr<QuorixListenerCall>> _listeners;
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_SESSION_CALLS_H_

#ifndef UA_PROVIDER_MODULES_INVOKE_CONTEXT_MANAGER_H_
#define UA_PROVIDER_MODULES_INVOKE_CONTEXT_MANAGER_H_

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <map>
#include <string>

#include "ua/base/log_time_stamp.h"
#include "ua/provider/modules/publish_config.h"
#include "ua/provider/modules/subscribe_config.h"
#include "ua/signal/quorix/quorix_signal_records.h"
#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

// A random text of |length| characters from
// "A-Za-z0-9+/", each drawn from one byte of the cryptographic generator.
std::string MakeRandomString(size_t length);

// One pending provider operation, kept under a key of its own until its answer
// (which carries the key) comes back. Only the SignalingThread touches it.
class InvokeContext : public rtc::RefCountInterface {
 public:
  enum Kind : int32_t {
    kPlain = 0,        // credential refresh, unsubscribe, role update
    kGslb = 1,         // server allocation
    kJoin = 3,         // join
    kJoinDirect = 4,   // join without allocation
    kLeave = 5,        // leave, with an optional completion
    kPublish = 6,      // publish and republish
    kUnpublish = 7,    // unpublish
    kSubscribe = 8,    // subscribe and resubscribe
    kTrickle = 9,      // one ICE candidate, never reported
    kLiveStream = 10,  // live pull
  };

  InvokeContext(Kind kind, const std::string& invoke_id, bool report = true)
      : kind(kind), invoke_id(invoke_id), report(report) {}

  const Kind kind;
  const std::string invoke_id;  // the SDK's invoke id
  bool report;                  // false: the result is not reported
  const LogTimeStamp created;

 protected:
  ~InvokeContext() override = default;
};

// Kind 1: keeps the authentication the TURN credential is built from.
class GslbInvokeContext : public InvokeContext {
 public:
  GslbInvokeContext(const std::string& invoke_id, const AuthInfo& auth)
      : InvokeContext(kGslb, invoke_id), auth(auth) {}
  const AuthInfo auth;
};

// Kind 4.
class JoinDirectInvokeContext : public InvokeContext {
 public:
  JoinDirectInvokeContext(const std::string& invoke_id,
                          const JoinDirectInfo& info)
      : InvokeContext(kJoinDirect, invoke_id), info(info) {}
  const JoinDirectInfo info;
};

// Kind 5.
class LeaveInvokeContext : public InvokeContext {
 public:
  using Completion = std::function<void(int32_t result)>;
  LeaveInvokeContext(const std::string& invoke_id, Completion completion)
      : InvokeContext(kLeave, invoke_id), completion(std::move(completion)) {}
  const Completion completion;  // may be empty
};

// Kind 6.
class PublishInvokeContext : public InvokeContext {
 public:
  PublishInvokeContext(const std::string& invoke_id,
                       bool republish,
                       const std::string& call_id,
                       const PublishConfig& config)
      : InvokeContext(kPublish, invoke_id),
        republish(republish),
        call_id(call_id),
        config(config) {}
  const bool republish;
  const std::string call_id;  // the publish call id
  const PublishConfig config;
};

// Kind 7.
class UnpublishInvokeContext : public InvokeContext {
 public:
  UnpublishInvokeContext(const std::string& invoke_id,
                         const std::string& call_id)
      : InvokeContext(kUnpublish, invoke_id), call_id(call_id) {}
  const std::string call_id;  // the publish call id
};

// Kind 8.
class SubscribeInvokeContext : public InvokeContext {
 public:
  SubscribeInvokeContext(const std::string& invoke_id,
                         bool resubscribe,
                         const std::string& remote_pub_call_id,
                         const std::string& local_sub_call_id,
                         const SubscribeConfig& config)
      : InvokeContext(kSubscribe, invoke_id),
        resubscribe(resubscribe),
        remote_pub_call_id(remote_pub_call_id),
        local_sub_call_id(local_sub_call_id),
        config(config) {}
  const bool resubscribe;
  const std::string remote_pub_call_id;  // subscribe
  const std::string local_sub_call_id;   // resubscribe
  const SubscribeConfig config;
};

// Kind 9: made by the peer connection listener for every gathered candidate.
class TrickleInvokeContext : public InvokeContext {
 public:
  explicit TrickleInvokeContext(const std::string& candidate)
      : InvokeContext(kTrickle, std::string(), false), candidate(candidate) {}
  const std::string candidate;
};

// Kind 10.
class LiveInvokeContext : public InvokeContext {
 public:
  LiveInvokeContext(const std::string& invoke_id,
                    const std::string& pull_stream_url,
                    const std::string& mode,
                    const std::string& call_id)
      : InvokeContext(kLiveStream, invoke_id),
        pull_stream_url(pull_stream_url),
        mode(mode),
        call_id(call_id) {}
  const std::string pull_stream_url;
  const std::string mode;
  const std::string call_id;  // the live call id
};

// The pending operations by key. No lock: the SignalingThread alone uses it.
class InvokeContextManager : public rtc::RefCountInterface {
 public:
  static constexpr size_t kKeyLength = 16;

  InvokeContextManager();
  InvokeContextManager(const InvokeContextManager&) = delete;
  InvokeContextManager& operator=(const InvokeContextManager&) = delete;

  // Draws a new key and stores |context| under it unless the key is taken
  // (the map then stays unchanged); returns the drawn key.
  std::string Add(rtc::scoped_refptr<InvokeContext> context);
  // The context of |key| (staying registered), or null.
  rtc::scoped_refptr<InvokeContext> Find(const std::string& key) const;
  // Removes and returns the context of |key|, or null.
  rtc::scoped_refptr<InvokeContext> Take(const std::string& key);
  // Drops every context (a leave ends every pending operation).
  void Clear();
  size_t size() const { return contexts_.size(); }

 protected:
  ~InvokeContextManager() override;

  // The key source; tests replace it to make a key collide.
  virtual std::string MakeKey();

 private:
  std::map<std::string, rtc::scoped_refptr<InvokeContext>> contexts_;
};

#endif  // UA_PROVIDER_MODULES_INVOKE_CONTEXT_MANAGER_H_

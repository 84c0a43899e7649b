#ifndef UA_API_SDK_IMPL_SDK_ALLOCATION_H_
#define UA_API_SDK_IMPL_SDK_ALLOCATION_H_

#include <stdint.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ua/api/sdk_impl/kiv_sdk_interface.h"
#include "ua/signal/quorix/quorix_signal_records.h"
#include "webrtc/rtc_base/thread_checker.h"

class SDKEventListener;

// Resolves one server URL by HTTP DNS; true with at least one address.
using SdkHostResolver =
    std::function<bool(const std::string& url, std::vector<std::string>* addresses)>;

// The participation's servers before a join: the authentication record made
// from a request, the agent list cleaned, and the allocation or agent server
// names resolved by HTTP DNS (agent addresses cached for 10 minutes).
// Its operations run on "KivRTCSDKLooper".
class SdkAllocation {
 public:
  // `events` hears the DNS outcome as a connection status change. The
  // resolver is HTTP DNS unless a test replaced it before construction.
  explicit SdkAllocation(SDKEventListener* events);
  SdkAllocation(const SdkAllocation&) = delete;
  SdkAllocation& operator=(const SdkAllocation&) = delete;

  // The host an agent list without entries falls back to (a setting).
  static void SetDefaultAgentHost(const std::string& host);
  // Tests: replaces HTTP DNS for allocations made later (null restores it).
  static void SetHostResolverForTesting(SdkHostResolver resolver);

  // Every field a request needs: ids, nonce, token, session, a server, a time.
  static bool AuthInfoComplete(const AuthInfo& auth);
  // Logs the request without its nonce and token.
  static void PrintInfo(const JoinRequestInfo& request);

  // The request's ids, secrets and time, with its session or a generated
  // 32-character one (`generate_session` then set).
  AuthInfo MakeAuthInfo(const JoinRequestInfo& request) const;
  // Signal mode 2 cleans the agent list and resolves the agent servers;
  // other modes resolve up to three allocation servers. True with at least
  // one address; a failure still leaves `auth` usable.
  bool ResolveServers(uint32_t signal_mode, AuthInfo* auth);

 private:
  bool CallHttpDns(uint32_t mode, AuthInfo* auth);
  void UpdateAgentUrl(AuthInfo* auth);

  SDKEventListener* const events_;
  const SdkHostResolver resolver_;
  rtc::ThreadChecker looper_checker_;
  // Agent addresses of signal mode 2 and the (monotonic) time of the last entry.
  std::map<std::string, std::vector<std::string>> gslb_dns_cache_
      RTC_GUARDED_BY(looper_checker_);
  int64_t gslb_dns_cache_time_ RTC_GUARDED_BY(looper_checker_) = 0;
};

#endif  // UA_API_SDK_IMPL_SDK_ALLOCATION_H_

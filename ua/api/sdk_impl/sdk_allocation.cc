/*
 * Turns a join request into an authentication record, then fills that record with server addresses
 * and reports the outcome to the event listener. Both steps work on the same AuthInfo, and the
 * server lists must be set on it in between. The fallback host and the test resolver are shared by
 * all instances under one mutex, while the address cache belongs to one instance and relies on its
 * looper thread instead of a lock.
 */
#include "ua/api/sdk_impl/sdk_allocation.h"

#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/listener/sdk_event_listener.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/base/http_dns.h"
#include "ua/base/http_utils.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

// The agent-address cache serves while at most this many whole minutes have
// passed since its last entry.
constexpr int64_t kAgentCacheMinutes = 10;
// Counts successful lookups, not attempts.
constexpr size_t kMaxResolvedGslbUrls = 3;

rtc::Mutex settings_mutex;
std::string default_agent_host RTC_GUARDED_BY(settings_mutex);
SdkHostResolver test_resolver RTC_GUARDED_BY(settings_mutex);

std::string DefaultAgentHost() {
  rtc::MutexLock hold(&settings_mutex);
  return default_agent_host;
}

// Returns a copy, so the mutex is not held during a lookup. An empty function tests false and
// falls through to HTTP DNS.
SdkHostResolver ChooseResolver() {
  {
    rtc::MutexLock hold(&settings_mutex);
    if (test_resolver) return test_resolver;
  }
  return [](const std::string& url, std::vector<std::string>* addresses) {
    HttpDns dns;
    return dns.Resolve(url, addresses);
  };
}

}  // namespace

SdkAllocation::SdkAllocation(SDKEventListener* events)
    : events_(events), resolver_(ChooseResolver()) {}

void SdkAllocation::SetDefaultAgentHost(const std::string& host) {
  rtc::MutexLock hold(&settings_mutex);
  default_agent_host = host;
}

void SdkAllocation::SetHostResolverForTesting(SdkHostResolver resolver) {
  rtc::MutexLock hold(&settings_mutex);
  test_resolver = std::move(resolver);
}

bool SdkAllocation::AuthInfoComplete(const AuthInfo& auth) {
  return !auth.channel.empty() && !auth.user_id.empty() && !auth.appid.empty() &&
         !auth.nonce.empty() && !auth.token.empty() && !auth.session.empty() &&
         !auth.gslb.empty() && auth.timestamp != 0;
}

void SdkAllocation::PrintInfo(const JoinRequestInfo& request) {
  std::string line = "PrintInfo::room=" + request.channel + ",userid=" + request.user_id +
                     ",appid=" + request.appid + ",session=" + request.session + ",gslb=";
  for (const std::string& url : request.gslb) line += url + ",";
  line += ",agent=";
  for (const std::string& url : request.agent) line += url + ",";
  SDK_LOG(LS_INFO) << line;
}

// Does not copy the gslb and agent lists; AuthInfoComplete fails while gslb is empty.
AuthInfo SdkAllocation::MakeAuthInfo(const JoinRequestInfo& request) const {
  AuthInfo auth;
  auth.channel = request.channel;
  auth.user_id = request.user_id;
  auth.appid = request.appid;
  auth.nonce = request.nonce;
  auth.token = request.token;
  auth.timestamp = static_cast<uint64_t>(request.timestamp);
  if (request.session.empty()) {
    const intptr_t seed = reinterpret_cast<intptr_t>(this);
    // Four pieces of 8 characters give the 32. The seed is this object's address, the same for all
    // four.
    auth.session = CreateRandomIdString(seed, 8, request.channel) +
                   CreateRandomIdString(seed, 8, request.user_id) +
                   CreateRandomIdString(seed, 8, request.appid) +
                   CreateRandomIdString(seed, 8, "");
    auth.generate_session = true;
  } else {
    auth.session = request.session;
  }
  return auth;
}

bool SdkAllocation::ResolveServers(uint32_t signal_mode, AuthInfo* auth) {
  // Must come first: CallHttpDns looks up the agent list exactly as it finds it.
  if (signal_mode == 2) UpdateAgentUrl(auth);
  return CallHttpDns(signal_mode, auth);
}

bool SdkAllocation::CallHttpDns(uint32_t mode, AuthInfo* auth) {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  const int64_t start_ms = rtc::TimeMillis();
  bool resolved = false;
  if (mode == 2) {
    auth->agentAddresses.clear();
    // Minutes on the monotonic clock: a wall-clock jump neither keeps a stale
    // cache alive nor throws a fresh one away.
    const int64_t minutes = (rtc::TimeMillis() - gslb_dns_cache_time_) / 60000;
    // Division drops the remainder, so an entry aged 10 min 59 s (659000 / 60000 = 10) is still
    // served and one aged 11 min is not. While the cache serves, the resolver is not called and a
    // URL without an entry is skipped.
    if (!gslb_dns_cache_.empty() && minutes <= kAgentCacheMinutes) {
      for (const std::string& url : auth->agent) {
        auto it = gslb_dns_cache_.find(url);
        if (it == gslb_dns_cache_.end()) continue;
        auth->agentAddresses[url] = it->second;
        resolved = true;
      }
    } else {
      gslb_dns_cache_.clear();
      for (const std::string& url : auth->agent) {
        std::vector<std::string> addresses;
        // A failed lookup is not cached. If all of them fail, the cache stays empty and the next
        // call asks the resolver again.
        if (!resolver_(url, &addresses)) continue;
        auth->agentAddresses[url] = addresses;
        gslb_dns_cache_[url] = addresses;
        gslb_dns_cache_time_ = rtc::TimeMillis();
        resolved = true;
      }
    }
  } else {
    // Leaving mode 2 drops the agent addresses, so a later return to it looks them up afresh.
    gslb_dns_cache_.clear();
    size_t count = 0;
    for (const std::string& url : auth->gslb) {
      // Tested before each lookup: with five URLs of which the first fails, the next three are
      // resolved and the fifth ends the loop with the error. Exactly three URLs never reach it.
      if (count == kMaxResolvedGslbUrls) {
        SDK_LOG(LS_ERROR) << "CallHttpDns--gslb url is too much.";
        break;
      }
      std::vector<std::string> addresses;
      if (!resolver_(url, &addresses)) continue;
      auth->gslbAddresses[url] = addresses;
      ++count;
    }
    resolved = count > 0;
  }
  // One resolved URL is enough for success, and the listener is called before the result is
  // returned.
  if (resolved) events_->OnConnStatusChange(2, 4);
  else events_->OnConnStatusChange(2, 5);
  SDK_LOG(LS_INFO) << "CallHttpDns result " << (resolved ? 0 : SDK_RESULT_DNS_FAILED) << " in "
                   << (rtc::TimeMillis() - start_ms) << " ms";
  return resolved;
}

// Leaves at least one entry in the list: {"", "a"} becomes {"a"}, while {"", ""} becomes just the
// fallback host.
void SdkAllocation::UpdateAgentUrl(AuthInfo* auth) {
  std::vector<std::string> agents;
  for (const std::string& url : auth->agent) {
    if (!url.empty()) agents.push_back(url);
  }
  const bool found = !agents.empty();
  const std::string fallback = DefaultAgentHost();
  if (!found) agents.push_back(fallback);
  auth->agent = agents;
  SDK_LOG(LS_INFO) << "UpdateAgentUrl::agent=" << fallback << ", find_agent_url=" << found;
}

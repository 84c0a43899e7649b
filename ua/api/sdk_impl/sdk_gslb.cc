// Server allocation: the allocation task, HTTP DNS and the allocation results.
#include <future>
#include <thread>

#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/modules/network_quality.h"
#include "ua/api/sdk_impl/modules/sdk_status.h"
#include "ua/api/sdk_impl/sdk_event_proxy.h"
#include "ua/api/sdk_impl/sdk_log.h"
#include "ua/base/http_utils.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

// The agent-address cache serves while at most this many whole minutes have
// passed since its last entry.
constexpr int64_t kAgentCacheMinutes = 10;
constexpr size_t kMaxResolvedGslbUrls = 3;


}  // namespace

int KivSDKInterfaceImpl::Gslb(const JoinRequestInfo& request) {
  GslbInternal(rtc::CreateRandomString(16), request);
  return 0;
}

int KivSDKInterfaceImpl::GslbInternal(const std::string& invoke_id,
                                      const JoinRequestInfo& request) {
  Post("KivSDKInterfaceImpl::GslbInternal",
       [this, invoke_id, request] { GslbTask(invoke_id, request); });
  return 0;
}

void KivSDKInterfaceImpl::PrintInfo(const JoinRequestInfo& request) {
  std::string line = "PrintInfo::room=" + request.channel + ",userid=" + request.user_id +
                     ",appid=" + request.appid + ",session=" + request.session + ",gslb=";
  for (const std::string& url : request.gslb) line += url + ",";
  line += ",agent=";
  for (const std::string& url : request.agent) line += url + ",";
  SDK_LOG(LS_INFO) << line;
}

void KivSDKInterfaceImpl::GslbTask(const std::string& invoke_id,
                                   const JoinRequestInfo& request) {
  const uint32_t state = mState.load();
  if (state == SDK_STATE_ALLOCATING || state == SDK_STATE_JOINING ||
      state == SDK_STATE_JOINED) {
    SDK_LOG(LS_ERROR) << "JoinRoom---error mState= " << state;
    return;
  }
  PrintInfo(request);

  AuthInfo auth;
  auth.channel = request.channel;
  auth.user_id = request.user_id;
  auth.appid = request.appid;
  auth.nonce = request.nonce;
  auth.token = request.token;
  auth.timestamp = static_cast<uint64_t>(request.timestamp);
  if (request.session.empty()) {
    const intptr_t seed = reinterpret_cast<intptr_t>(this);
    auth.session = CreateRandomIdString(seed, 8, request.channel) +
                   CreateRandomIdString(seed, 8, request.user_id) +
                   CreateRandomIdString(seed, 8, request.appid) +
                   CreateRandomIdString(seed, 8, "");
    auth.generate_session = true;
  } else {
    auth.session = request.session;
  }
  if (sdk_status_) sdk_status_->UpdateLocalUserid(auth.user_id);
  if (network_quality_) network_quality_->UpdateLocalUserid(auth.user_id);
  const uint32_t mode = mThisJoinSignalMode.load();
  SDK_LOG(LS_INFO) << "GslbInternal---authInfo.generate_session=" << auth.generate_session
                   << ", authInfo.session=" << auth.session << ",signal mode=" << mode;
  auth.gslb = request.gslb;
  auth.agent = request.agent;
  auth.tcpTurn = engine_switches().enable_tcp_turn;
  auth.channelProfile = channel_profile_;
  SDK_LOG(LS_INFO) << "auth info channel profle : " << channel_profile_.load();
  proxy->OnConnStatusChange(2, 11);

  if (mode == 2) UpdateAgentUrl(&auth);
  CallHttpDns(mode, &auth);
  {
    rtc::MutexLock hold(&auth_info_mutex_);
    auth_info_ = auth;
  }
  StartAsyncStsUpdate(auth);

  auto send_request = [&] {
    if (mode != 2) {
      Gslb(invoke_id, auth);
      return;
    }
    const int code = JoinChannelDirect(invoke_id, auth);
    if (code != 0) {
      TakeInvokeContext(invoke_id);
      FailJoinAfterAllocation(code);
    }
  };
  if (avconf_ready_) {
    send_request();
    FetchAvConfAsync(auth);
  } else {
    FetchAvConfInternal(auth, true);
    send_request();
  }
}

int KivSDKInterfaceImpl::Gslb(const std::string& invoke_id, const AuthInfo& auth) {
  mState = SDK_STATE_ALLOCATING;
  SDK_LOG(LS_INFO) << "Gslb";
  if (!AuthInfoComplete(auth)) {
    // The line names the request without its nonce and token.
    SDK_LOG(LS_ERROR) << "GSLB Parameter Invalid, channel:" << auth.channel
                      << ", user_id:" << auth.user_id << ", appid:" << auth.appid
                      << ", gslb's size:" << auth.gslb.size() << ", timestamp:" << auth.timestamp;
    OnGslbResult(invoke_id, SDK_RESULT_INVALID_PARAMETER);
    return SDK_RESULT_INVALID_PARAMETER;
  }
  if (!media_provider_) {
    SDK_LOG(LS_ERROR) << "Gslb---media provider not available yet";
    OnGslbResult(invoke_id, SDK_RESULT_WRONG_STATE_ERROR);
    return SDK_RESULT_WRONG_STATE_ERROR;
  }
  return media_provider_->Gslb(auth, invoke_id);
}

AuthInfo KivSDKInterfaceImpl::CurrentAuthInfo() {
  rtc::MutexLock hold(&auth_info_mutex_);
  return auth_info_;
}

std::shared_ptr<KivSDKInterfaceImpl::InvokeContext> KivSDKInterfaceImpl::TakeInvokeContext(
    const std::string& invoke_id) {
  rtc::MutexLock hold(&api_mutex_);
  auto it = invoke_contexts_.find(invoke_id);
  if (it == invoke_contexts_.end()) return nullptr;
  std::shared_ptr<InvokeContext> context = it->second;
  invoke_contexts_.erase(it);
  return context;
}

void KivSDKInterfaceImpl::OnGslbResult(const std::string& invoke_id, int result) {
  Post("KivSDKInterfaceImpl::OnGslbResult",
       [this, invoke_id, result] { GslbResultTask(invoke_id, result); });
}

void KivSDKInterfaceImpl::OnGslbResult(const std::string& invoke_id, int result,
                                       const std::vector<std::string>& pull_streams) {
  Post("KivSDKInterfaceImpl::OnGslbResult", [this, invoke_id, result, pull_streams] {
    LiveGslbResultTask(invoke_id, result, pull_streams);
  });
}

void KivSDKInterfaceImpl::FailJoinAfterAllocation(int code) {
  mState = SDK_STATE_IDLE;
  proxy->OnJoinChannelResult(code);
}

void KivSDKInterfaceImpl::GslbResultTask(const std::string& invoke_id, int result) {
  std::shared_ptr<InvokeContext> context = TakeInvokeContext(invoke_id);
  if (result != 0) proxy->OnConnStatusChange(5, 6);
  else proxy->OnConnStatusChange(2, 7);
  SDK_LOG(LS_INFO) << "OnGslbResult, result:" << result;
  if (!context) {
    proxy->OnGslbResult(result);
    return;
  }
  if (result != 0) {
    FailJoinAfterAllocation(result);
    return;
  }
  const int code = JoinRoomInternal(invoke_id, context->text);
  if (code != 0) FailJoinAfterAllocation(code);
}

void KivSDKInterfaceImpl::LiveGslbResultTask(const std::string& invoke_id, int result,
                                             const std::vector<std::string>& pull_streams) {
  std::shared_ptr<InvokeContext> context = TakeInvokeContext(invoke_id);
  SDK_LOG(LS_INFO) << "OnLiveGslbResult, result:" << result;
  if (!context) {
    proxy->OnGslbResult(result);
    return;
  }
  if (result != 0) {
    mState = SDK_STATE_IDLE;
    proxy->OnLiveStreamingSignalingResult(result);
    return;
  }
  const int code = StartLiveStreamingInternal(pull_streams);
  if (code != 0) {
    mState = SDK_STATE_IDLE;
    proxy->OnLiveStreamingSignalingResult(code);
    SDK_LOG(LS_INFO) << "OnLiveStreamingSignalingResult " << code;
  }
}

bool KivSDKInterfaceImpl::CallHttpDns(uint32_t mode, AuthInfo* auth) {
  const int64_t start_ms = rtc::TimeMillis();
  bool resolved = false;
  if (mode == 2) {
    auth->agentAddresses.clear();
    // Minutes on the monotonic clock: a wall-clock jump neither keeps a stale
    // cache alive nor throws a fresh one away.
    const int64_t minutes = (rtc::TimeMillis() - gslb_dns_cache_time_) / 60000;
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
        if (!resolver_(url, &addresses)) continue;
        auth->agentAddresses[url] = addresses;
        gslb_dns_cache_[url] = addresses;
        gslb_dns_cache_time_ = rtc::TimeMillis();
        resolved = true;
      }
    }
  } else {
    gslb_dns_cache_.clear();
    size_t count = 0;
    for (const std::string& url : auth->gslb) {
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
  if (resolved) proxy->OnConnStatusChange(2, 4);
  else proxy->OnConnStatusChange(2, 5);
  SDK_LOG(LS_INFO) << "CallHttpDns result " << (resolved ? 0 : SDK_RESULT_DNS_FAILED) << " in "
                   << (rtc::TimeMillis() - start_ms) << " ms";
  return resolved;
}

void KivSDKInterfaceImpl::UpdateAgentUrl(AuthInfo* auth) {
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

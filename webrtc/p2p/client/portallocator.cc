#include "webrtc/p2p/client/portallocator.h"

#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/logging.h"

namespace cricket {
namespace {

constexpr size_t kSessionIdLength = 16;

}  // namespace

PortAllocatorSession::PortAllocatorSession(const std::string& content_name, int component,
                                           const std::string& ice_ufrag,
                                           const std::string& ice_pwd, uint32_t flags)
    : flags_(flags),
      content_name_(content_name),
      component_(component),
      ice_ufrag_(ice_ufrag),
      ice_pwd_(ice_pwd),
      session_id_(rtc::CreateRandomString(kSessionIdLength)) {}

PortAllocatorSession::~PortAllocatorSession() = default;

const ProtocolAddress& PortAllocatorSession::best_ip() const {
  static const ProtocolAddress kNone;
  return kNone;
}

void PortAllocatorSession::SetIceParameters(const std::string& content_name, int component,
                                            const std::string& ice_ufrag,
                                            const std::string& ice_pwd) {
  content_name_ = content_name;
  component_ = component;
  ice_ufrag_ = ice_ufrag;
  ice_pwd_ = ice_pwd;
  UpdateIceParametersInternal();
}

PortAllocator::PortAllocator() = default;

PortAllocator::~PortAllocator() { DiscardCandidatePool(); }

bool PortAllocator::SetConfiguration(const ServerAddresses& stun_servers,
                                     const std::vector<RelayServerConfig>& turn_servers,
                                     int candidate_pool_size, bool prune_turn_ports) {
  const bool servers_changed = stun_servers_ != stun_servers || turn_servers_ != turn_servers;
  stun_servers_ = stun_servers;
  turn_servers_ = turn_servers;
  prune_turn_ports_ = prune_turn_ports;

  if (candidate_pool_frozen_) {
    if (candidate_pool_size == candidate_pool_size_)
      return true;
    RTC_LOG(LS_ERROR) << "Trying to change candidate pool size after pool was "
                      << "frozen.";
    return false;
  }
  if (candidate_pool_size < 0) {
    RTC_LOG(LS_ERROR) << "Can't set negative pool size.";
    return false;
  }
  candidate_pool_size_ = candidate_pool_size;
  RTC_LOG(LS_INFO) << "PortAllocator candidate_pool_size set to " << candidate_pool_size;

  if (servers_changed)
    pooled_sessions_.clear();
  while (static_cast<int>(pooled_sessions_.size()) > candidate_pool_size_)
    pooled_sessions_.pop_front();
  while (static_cast<int>(pooled_sessions_.size()) < candidate_pool_size_) {
    std::unique_ptr<PortAllocatorSession> session(CreateSessionInternal("", 0, "", ""));
    session->StartGettingPorts();
    pooled_sessions_.push_back(std::move(session));
  }
  return true;
}

std::unique_ptr<PortAllocatorSession> PortAllocator::CreateSession(
    const std::string& content_name, int component, const std::string& ice_ufrag,
    const std::string& ice_pwd) {
  std::unique_ptr<PortAllocatorSession> session(
      CreateSessionInternal(content_name, component, ice_ufrag, ice_pwd));
  session->SetCandidateFilter(candidate_filter_);
  return session;
}

std::unique_ptr<PortAllocatorSession> PortAllocator::TakePooledSession(
    const std::string& content_name, int component, const std::string& ice_ufrag,
    const std::string& ice_pwd) {
  if (pooled_sessions_.empty())
    return nullptr;
  std::unique_ptr<PortAllocatorSession> session = std::move(pooled_sessions_.front());
  pooled_sessions_.pop_front();
  session->SetIceParameters(content_name, component, ice_ufrag, ice_pwd);
  session->SetCandidateFilter(candidate_filter_);
  return session;
}

bool PortAllocator::IsPooled(const PortAllocatorSession* session) const {
  for (const auto& pooled : pooled_sessions_) {
    if (pooled.get() == session)
      return true;
  }
  return false;
}

}  // namespace cricket

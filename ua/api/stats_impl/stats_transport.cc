/*
 * Passes statistics events to a log manager as parallel arrays of key and value pointers, one log
 * per event. Initialize obtains and configures the manager; before that, and after Release, events
 * and resets have no effect. One mutex covers each operation, including the calls into the
 * manager, so the reused arrays stay unchanged while it reads them. SendEvent also delivers what
 * is pending: the server time offset and the immediate flush.
 */
#include "ua/api/stats_impl/stats_transport.h"

#include <utility>

#include "ua/api/log_impl/log_component/log_util.h"
#include "webrtc/rtc_base/logging.h"

LogManagerImp* StatsTransport::ComponentLogManager(const std::string& key_id,
                                                   const std::string& key_secret,
                                                   const std::string& security_token,
                                                   const std::string& endpoint_url) {
  return createLogManager(key_id.c_str(), key_secret.c_str(), security_token.c_str(),
                          endpoint_url.c_str());
}

StatsTransport::StatsTransport(CreateLogManager create, ServerNtpTimeImpl* ntp)
    : create_(std::move(create)), ntp_(ntp) {}

void StatsTransport::Initialize(const std::string& key_id, const std::string& key_secret,
                                const std::string& security_token, const std::string& endpoint,
                                const std::string& project, const std::string& logstore,
                                const std::string& app_id, const std::string& session_id) {
  rtc::MutexLock lock(&mutex_);
  RTC_LOG(LS_INFO) << "Initialize nimbra Log SDK ins";
  // A null result leaves the transport without a manager, so IsInitialized stays false and later
  // calls skip their work.
  manager_ = create_(key_id, key_secret, security_token, "http://" + endpoint);
  if (!manager_) return;
  manager_->setProjectAndLogstore(project.c_str(), logstore.c_str());
  manager_->setAppId(app_id.c_str());
  manager_->setSessionId(session_id.c_str());
}

bool StatsTransport::IsInitialized() {
  rtc::MutexLock lock(&mutex_);
  return manager_ != nullptr;
}

void StatsTransport::ResetAccessToken(const std::string& key_id, const std::string& key_secret,
                                      const std::string& security_token) {
  rtc::MutexLock lock(&mutex_);
  if (!manager_ || released_) return;
  RTC_LOG(LS_INFO) << "Reset access token info to log sdk";
  manager_->resetAccessToken(key_id.c_str(), key_secret.c_str(), security_token.c_str());
}

void StatsTransport::ResetSession(const std::string& app_id, const std::string& session_id) {
  rtc::MutexLock lock(&mutex_);
  if (!manager_ || released_) return;
  RTC_LOG(LS_INFO) << "Reset session info to log sdk, app id: " << app_id
                   << " session id: " << session_id;
  manager_->setAppId(app_id.c_str());
  manager_->setSessionId(session_id.c_str());
}

void StatsTransport::SendEvent(const StatsEvent& event) {
  rtc::MutexLock lock(&mutex_);
  // A manager handed back belongs to the log component: an event from
  // another thread during the report's destruction must not reach it.
  if (event.empty() || !manager_ || released_) return;
  // Runs before the log is added, so the manager has the offset by then. An event dropped for its
  // size below still hands it over.
  HandOverTimeOffset();
  const int count = static_cast<int>(event.size());
  // The manager reads exactly count pairs: a larger event would make it
  // read stale slots and past the arrays, so it is dropped instead.
  if (count > kMaxEventPairs) {
    RTC_LOG(LS_ERROR) << "stats event of " << count << " pairs is larger than " << kMaxEventPairs
                      << ", drop it";
    return;
  }
  int slot = 0;
  for (const auto& pair : event) {
    keys_[slot] = pair.first;
    values_[slot] = pair.second;
    // Taken again after each assignment, since assigning a longer string may move its buffer and
    // leave the old pointer dangling.
    key_pointers_[slot] = keys_[slot].c_str();
    value_pointers_[slot] = values_[slot].c_str();
    ++slot;
  }
  const int result =
      manager_->addLogArrays(key_pointers_, value_pointers_, static_cast<uint64_t>(count), flush_now_ ? 1 : 0);
  if (result != 0) RTC_LOG(LS_ERROR) << "send event report error, ret is " << result;
  // Cleared even when the manager refuses the log, so one request marks one addLogArrays call.
  // Dropped events return earlier and keep the flag.
  flush_now_ = false;
}

void StatsTransport::HandOverTimeOffset() {
  // Relies on SendEvent having checked manager_. While the server time is not valid the flag stays
  // false, so each later event tries again.
  if (time_offset_set_ || ntp_->IsServerTimeValid() != 1) return;
  const int32_t offset = ntp_->GetOffsetSeconds();
  manager_->setNtpTimeOffset(offset);
  time_offset_set_ = true;
  RTC_LOG(LS_INFO) << "Set stats report ntp time: " << offset;
}

void StatsTransport::RequestFlush() {
  rtc::MutexLock lock(&mutex_);
  flush_now_ = true;
}

void StatsTransport::ClearTimeOffsetFlag() {
  rtc::MutexLock lock(&mutex_);
  time_offset_set_ = false;
}

void StatsTransport::Release() {
  rtc::MutexLock lock(&mutex_);
  if (!manager_ || released_) return;
  RTC_LOG(LS_INFO) << "Release nimbra Log SDK ins";
  manager_->release();
  // manager_ keeps its value, so IsInitialized still returns true; this flag is what stops later
  // use and a second release.
  released_ = true;
}

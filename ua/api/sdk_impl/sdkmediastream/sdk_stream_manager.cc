/*
 * Keeps one publish stream and a map of subscribe streams behind a single mutex, and answers
 * lookups with shared references. A new subscribe stream first goes through the removal of its
 * remote call id, so the provider drops the old id before the new stream is stored. Adding also
 * raises the process-wide flag, and removal by id lowers it once the map is empty.
 */
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"


#include "webrtc/api/connection_flags.h"
#include "webrtc/rtc_base/logging.h"

SdkStreamManager::~SdkStreamManager() {
  RTC_LOG_TAG(LS_INFO, "PAAS_KIVSDK", "SdkStreamManager") << "~~SdkStreamManager";
}

int SdkStreamManager::AddPublishStream(std::shared_ptr<SdkPublishStream> stream) {
  rtc::MutexLock lock(&mutex_);
  publish_stream_ = std::move(stream);
  return 0;
}

std::shared_ptr<SdkPublishStream> SdkStreamManager::GetPublishStream() {
  rtc::MutexLock lock(&mutex_);
  return publish_stream_;
}

std::shared_ptr<SdkPublishStream> SdkStreamManager::FindPublishStreamByCallId(
    const std::string& call_id) {
  // The reference is copied first, so GetLocalCallID runs without mutex_ held.
  std::shared_ptr<SdkPublishStream> stream = GetPublishStream();
  if (stream && stream->GetLocalCallID() == call_id) return stream;
  return nullptr;
}

int SdkStreamManager::AddOrUpdateSubscribeStream(const std::string& remote_call_id,
                                                 std::shared_ptr<SdkSubscribeStream> stream) {
  RemoveSubscribeStream(remote_call_id);
  rtc::MutexLock lock(&mutex_);
  // The pointer is stored unchecked and must not be null, since removal and the local call id
  // search dereference it.
  subscribe_streams_[remote_call_id] = std::move(stream);
  if (!subscribe_streams_.empty()) SetNetworkDisconnectFlag(true);
  return 0;
}

int SdkStreamManager::RemoveSubscribeStream(const std::string& remote_call_id) {
  std::shared_ptr<SdkSubscribeStream> removed;
  {
    rtc::MutexLock lock(&mutex_);
    auto it = subscribe_streams_.find(remote_call_id);
    if (it != subscribe_streams_.end()) {
      it->second->ForgetRemoteCallId(remote_call_id);
      removed = std::move(it->second);
      subscribe_streams_.erase(it);
    }
    if (subscribe_streams_.empty()) {
      // Replacing the only stream passes here too: the flag goes to false and the start time to 0,
      // then AddOrUpdateSubscribeStream sets the flag again.
      SetNetworkDisconnectFlag(false);
      SetRemoteDisconnectStartTime(0);
    }
  }
  // The stream is destroyed (its sinks detached) outside the manager's lock.
  return 0;
}

int SdkStreamManager::RemoveSubscribeStream() {
  // Declared before the lock and so destroyed after it: streams whose last reference is held here
  // are destroyed once mutex_ is released.
  std::map<std::string, std::shared_ptr<SdkSubscribeStream>> removed;
  rtc::MutexLock lock(&mutex_);
  removed.swap(subscribe_streams_);
  return 0;
}

std::shared_ptr<SdkSubscribeStream> SdkStreamManager::FindSubscribeStream(
    const std::string& remote_call_id) {
  rtc::MutexLock lock(&mutex_);
  auto it = subscribe_streams_.find(remote_call_id);
  return it == subscribe_streams_.end() ? nullptr : it->second;
}

std::shared_ptr<SdkSubscribeStream> SdkStreamManager::FindSubscribeStreamByLocalCallId(
    const std::string& local_call_id) {
  rtc::MutexLock lock(&mutex_);
  for (const auto& entry : subscribe_streams_) {
    if (entry.second->GetLocalCallID() == local_call_id) return entry.second;
  }
  return nullptr;
}

std::string SdkStreamManager::GetRemoteCallIdByLocalCallId(const std::string& local_call_id) {
  std::shared_ptr<SdkSubscribeStream> stream = FindSubscribeStreamByLocalCallId(local_call_id);
  return stream ? stream->GetRemoteCallID() : std::string();
}

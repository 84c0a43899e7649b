#include "ua/api/linux_api/linux_client_api/remote_publisher_list.h"

void RemotePublisherList::Reset(RemotePublisher* record) {
  record->callId.clear();
  record->streamLabel.clear();
  record->audioTrackLabel.clear();
  record->cameraLargeLabel.clear();
  record->cameraSmallLabel.clear();
  record->screenLabel.clear();
  record->hasCameraLarge = record->hasCameraSmall = record->hasScreen = false;
  // The wishes are the engine's, not the publisher's: cleared, they would
  // subscribe a user who re-publishes under a new call id to its audio only.
  record->subscribed = false;
}

void RemotePublisherList::CopyFeed(const PublishFeedInfo& feed, RemotePublisher* record) {
  record->callId = feed.call_id;
  record->session = feed.session;
  record->display = feed.display_name;
  record->streamLabel = feed.stream_label;
  record->audioTrackLabel = feed.audio_track;
  record->cameraLargeLabel = feed.camera_large_track;
  record->cameraSmallLabel = feed.camera_small_track;
  record->screenLabel = feed.screen_share_track;
  record->hasCameraLarge = !feed.camera_large_track.empty();
  record->hasCameraSmall = !feed.camera_small_track.empty();
  record->hasScreen = !feed.screen_share_track.empty();
}

void RemotePublisherList::AddOrUpdate(const PublishFeedInfo& feed) {
  rtc::MutexLock hold(&mutex_);
  bool matched = false;
  for (auto& record : records_) {
    if (record->userId != feed.user_id) continue;
    matched = true;
    if (record->callId != feed.call_id) Reset(record.get());
    CopyFeed(feed, record.get());
  }
  if (matched) return;
  std::unique_ptr<RemotePublisher> record(new RemotePublisher());
  record->userId = feed.user_id;
  CopyFeed(feed, record.get());
  records_.push_back(std::move(record));
}

void RemotePublisherList::Relabel(bool recording) {
  rtc::MutexLock hold(&mutex_);
  for (auto& record : records_) {
    record->wantCameraLarge = recording ? "quorix_video_camera_large" : "";
    record->wantCameraSmall = recording ? "quorix_video_camera_small" : "";
    record->wantScreen = recording ? "quorix_video_screen_share" : "";
    record->preferLarge = recording;
  }
}

bool RemotePublisherList::FindByUserId(const std::string& user_id, RemotePublisher* out) const {
  rtc::MutexLock hold(&mutex_);
  for (const auto& record : records_) {
    if (record->userId == user_id) {
      *out = *record;
      return true;
    }
  }
  return false;
}

bool RemotePublisherList::MarkSubscribed(const std::string& user_id) {
  rtc::MutexLock hold(&mutex_);
  for (auto& record : records_) {
    if (record->userId == user_id) {
      record->subscribed = true;
      return true;
    }
  }
  return false;
}

void RemotePublisherList::RemoveByUserId(const std::string& user_id) {
  rtc::MutexLock hold(&mutex_);
  for (auto it = records_.begin(); it != records_.end(); ++it) {
    if ((*it)->userId == user_id) {
      records_.erase(it);
      return;
    }
  }
}

void RemotePublisherList::RemoveByCallId(const std::string& call_id) {
  rtc::MutexLock hold(&mutex_);
  for (auto it = records_.begin(); it != records_.end(); ++it) {
    if ((*it)->callId == call_id) {
      records_.erase(it);
      return;
    }
  }
}

std::vector<std::string> RemotePublisherList::UserIds() const {
  rtc::MutexLock hold(&mutex_);
  std::vector<std::string> ids;
  for (const auto& record : records_) ids.push_back(record->userId);
  return ids;
}

std::vector<std::string> RemotePublisherList::CallIds() const {
  rtc::MutexLock hold(&mutex_);
  std::vector<std::string> ids;
  for (const auto& record : records_) ids.push_back(record->callId);
  return ids;
}

std::string RemotePublisherList::UserIdOfCall(const std::string& call_id) const {
  rtc::MutexLock hold(&mutex_);
  for (const auto& record : records_) {
    if (record->callId == call_id) return record->userId;
  }
  return std::string();
}

void RemotePublisherList::Clear() {
  rtc::MutexLock hold(&mutex_);
  records_.clear();
}

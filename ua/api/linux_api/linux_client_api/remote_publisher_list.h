#ifndef UA_API_LINUX_API_LINUX_CLIENT_API_REMOTE_PUBLISHER_LIST_H_
#define UA_API_LINUX_API_LINUX_CLIENT_API_REMOTE_PUBLISHER_LIST_H_

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "ua/api/sdk_impl/listener/sdk_event_records.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// A remote publisher as the service engine knows it: what it announced and
// which of its tracks the engine wants.
struct RemotePublisher {
  std::string userId;
  std::string session;
  std::string callId;
  std::string display;
  std::string streamLabel;
  std::string audioTrackLabel;
  std::string cameraLargeLabel;
  std::string cameraSmallLabel;
  std::string screenLabel;
  bool hasCameraLarge = false;
  bool hasCameraSmall = false;
  bool hasScreen = false;
  std::string wantCameraLarge = "quorix_video_camera_large";
  std::string wantCameraSmall;
  std::string wantScreen = "quorix_video_screen_share";
  bool preferLarge = true;
  bool subscribed = false;
};

// The remote publishers in arrival order. Every operation takes the list's
// own mutex; callers may hold the engine mutex around it, never the reverse.
class RemotePublisherList {
 public:
  RemotePublisherList() = default;
  RemotePublisherList(const RemotePublisherList&) = delete;
  RemotePublisherList& operator=(const RemotePublisherList&) = delete;

  // Updates every record of the user or appends a new one. A record whose
  // call changed is announced afresh: not subscribed yet, the engine's wishes kept.
  void AddOrUpdate(const PublishFeedInfo& feed);
  // Sets the wishes of every record for recording on (all tracks) or off.
  void Relabel(bool recording);
  // A copy of the first record of the user; false when there is none.
  bool FindByUserId(const std::string& user_id, RemotePublisher* out) const;
  // True when a record of the user was marked.
  bool MarkSubscribed(const std::string& user_id);
  void RemoveByUserId(const std::string& user_id);
  void RemoveByCallId(const std::string& call_id);
  std::vector<std::string> UserIds() const;
  std::vector<std::string> CallIds() const;
  // The user of the first record with the call, empty when none.
  std::string UserIdOfCall(const std::string& call_id) const;
  void Clear();

 private:
  static void Reset(RemotePublisher* record);
  static void CopyFeed(const PublishFeedInfo& feed, RemotePublisher* record);

  // No operation calls another while holding it: a plain mutex serves.
  mutable rtc::Mutex mutex_;
  std::list<std::unique_ptr<RemotePublisher>> records_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_API_LINUX_API_LINUX_CLIENT_API_REMOTE_PUBLISHER_LIST_H_

#ifndef UA_API_SDK_IMPL_SDKMEDIASTREAM_SDK_STREAM_MANAGER_H_
#define UA_API_SDK_IMPL_SDKMEDIASTREAM_SDK_STREAM_MANAGER_H_

#include <map>
#include <memory>
#include <string>

#include "ua/api/sdk_impl/sdkmediastream/sdk_publish_stream.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_subscribe_stream.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// Owns the SDK's publish stream and its subscribe streams (by remote call
// id). Lookups hand out shared references, so a stream outlives the lock.
// While at least one subscribe stream exists the process-wide "remote
// streams subscribed" flag is set.
class SdkStreamManager {
 public:
  SdkStreamManager() = default;
  SdkStreamManager(const SdkStreamManager&) = delete;
  SdkStreamManager& operator=(const SdkStreamManager&) = delete;
  ~SdkStreamManager();

  // Installs (or, with null, removes) the publish stream. 0.
  int AddPublishStream(std::shared_ptr<SdkPublishStream> stream);
  std::shared_ptr<SdkPublishStream> GetPublishStream();
  // The publish stream when its local call id equals `call_id`, else null.
  std::shared_ptr<SdkPublishStream> FindPublishStreamByCallId(const std::string& call_id);

  // Replaces any stream of that remote call id (the provider forgets the old one). 0.
  int AddOrUpdateSubscribeStream(const std::string& remote_call_id,
                                 std::shared_ptr<SdkSubscribeStream> stream);
  // Removes one stream, telling the provider; clears the remote flags when
  // the last one goes. 0.
  int RemoveSubscribeStream(const std::string& remote_call_id);
  // Removes all without telling the provider or touching the flags. 0.
  int RemoveSubscribeStream();
  std::shared_ptr<SdkSubscribeStream> FindSubscribeStream(const std::string& remote_call_id);
  std::shared_ptr<SdkSubscribeStream> FindSubscribeStreamByLocalCallId(
      const std::string& local_call_id);
  // "" when no stream has that local call id.
  std::string GetRemoteCallIdByLocalCallId(const std::string& local_call_id);

 private:
  rtc::Mutex mutex_;
  std::shared_ptr<SdkPublishStream> publish_stream_ RTC_GUARDED_BY(mutex_);
  std::map<std::string, std::shared_ptr<SdkSubscribeStream>> subscribe_streams_
      RTC_GUARDED_BY(mutex_);
};

#endif  // UA_API_SDK_IMPL_SDKMEDIASTREAM_SDK_STREAM_MANAGER_H_

#ifndef UA_PROVIDER_MODULES_STREAM_CHANGED_OBSERVER_H_
#define UA_PROVIDER_MODULES_STREAM_CHANGED_OBSERVER_H_

#include <stdint.h>

#include <string>

#include "ua/base/log_time_stamp.h"
#include "ua/provider/modules/stream_track_tuple.h"
#include "webrtc/rtc_base/refcount.h"

// What a result task knows about the change it reports; passed through to the
// observers untouched.
struct StreamChangeInfo {
  bool resubscribe = false;  // true only from the resubscribe answer
  LogTimeStamp created;      // when the operation started (or now)
  std::string invoke_id;     // the SDK's invoke id, empty when unknown
};

// Told about every track that a call gains or loses. Media types: 0 audio,
// 1 video. Called on the SignalingThread.
class StreamChangedObserver : public rtc::RefCountInterface {
 public:
  static constexpr uint32_t kAudio = 0;
  static constexpr uint32_t kVideo = 1;

  virtual void OnTrackAdded(const StreamTrackTuple& tuple,
                            uint32_t media_type,
                            const StreamChangeInfo* info) = 0;
  virtual void OnTrackRemoved(const StreamTrackTuple& tuple,
                              uint32_t media_type,
                              const StreamChangeInfo* info) = 0;

 protected:
  ~StreamChangedObserver() override = default;
};

#endif  // UA_PROVIDER_MODULES_STREAM_CHANGED_OBSERVER_H_

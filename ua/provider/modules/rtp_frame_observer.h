#ifndef UA_PROVIDER_MODULES_RTP_FRAME_OBSERVER_H_
#define UA_PROVIDER_MODULES_RTP_FRAME_OBSERVER_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "ua/base/log_time_stamp.h"
#include "ua/provider/modules/provider_video_sink.h"
#include "ua/provider/modules/sdk_video_frame.h"
#include "ua/provider/modules/stream_track_tuple.h"
#include "webrtc/rtc_base/task_safety_flag.h"

class ProviderEventListener;
namespace rtc {
class Thread;
}  // namespace rtc

// What a subscribe operation hands to the frame observer of each track.
struct FrameObserverParam {
  LogTimeStamp start;
  bool first_frame_reported = false;
  std::string invoke_id;
};

// Reports the first decoded frame of one received video track and every
// change of its size. Called on the thread that delivers decoded frames;
// compares two integers per frame and only posts (to the SignalingThread),
// never waits.
class RtpFrameObserver : public ProviderVideoSink {
 public:
  // Reports go to `listener` on `signaling_thread` while `alive` is.
  RtpFrameObserver(ProviderEventListener* listener, const StreamTrackTuple& tuple,
                   rtc::Thread* signaling_thread, std::shared_ptr<rtc::PendingTaskSafetyFlag> alive);
  RtpFrameObserver(const RtpFrameObserver&) = delete;
  RtpFrameObserver& operator=(const RtpFrameObserver&) = delete;
  ~RtpFrameObserver() override;

  // The plain delivery: nothing; 0.
  int OnFrame(const SdkVideoFrame* /*frame*/) override { return 0; }
  // The labelled delivery: first-frame and size reports for the frame's
  // tuple; 0.
  int OnRemoteFrame(const SdkVideoFrame* frame, const StreamTrackTuple* tuple, bool flag) override;
  // Copies the param's fields; 0.
  int SetFrameObserverParam(const FrameObserverParam& param);

 private:
  LogTimeStamp start_;
  bool first_frame_reported_ = false;
  std::string invoke_id_;
  const StreamTrackTuple tuple_;
  int32_t last_width_ = 0;
  int32_t last_height_ = 0;
  ProviderEventListener* const listener_;
  rtc::Thread* const signaling_thread_;
  const std::shared_ptr<rtc::PendingTaskSafetyFlag> alive_;
};

#endif  // UA_PROVIDER_MODULES_RTP_FRAME_OBSERVER_H_

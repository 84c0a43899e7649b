/*
 * Turns a track's decoded frames into listener events: one for the first frame, with its delay
 * since the start stamp, and one for each change of size. The manager sets the parameters first,
 * then frames arrive through OnRemoteFrame, which keeps the last size and posts the events as
 * tasks guarded by the alive flag.
 */
#include "ua/provider/modules/rtp_frame_observer.h"

#include "ua/provider/modules/provider_event_listener.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/thread.h"

RtpFrameObserver::RtpFrameObserver(ProviderEventListener* listener, const StreamTrackTuple& tuple,
                                   rtc::Thread* signaling_thread,
                                   std::shared_ptr<rtc::PendingTaskSafetyFlag> alive)
    : tuple_(tuple),
      listener_(listener),
      signaling_thread_(signaling_thread),
      alive_(std::move(alive)) {
  RTC_LOG(LS_INFO) << "RtpFrameObserver::ctor---" << StreamTrackTupleToString(tuple_);
}

RtpFrameObserver::~RtpFrameObserver() {
  RTC_LOG(LS_INFO) << "RtpFrameObserver::~dtor---" << StreamTrackTupleToString(tuple_);
}

// Writes, without a lock, fields that OnRemoteFrame uses on the delivery thread, so call it before
// the sink is attached. Passing first_frame_reported as false arms the first-frame report again.
int RtpFrameObserver::SetFrameObserverParam(const FrameObserverParam& param) {
  RTC_LOG(LS_INFO) << "RtpFrameObserver::SetFrameObserverParam";
  start_ = param.start;
  first_frame_reported_ = param.first_frame_reported;
  invoke_id_ = param.invoke_id;
  return 0;
}

int RtpFrameObserver::OnRemoteFrame(const SdkVideoFrame* frame, const StreamTrackTuple* tuple,
                                    bool /*flag*/) {
  if (!tuple) {
    RTC_LOG(LS_WARNING) << "tuple is nullptr";
    return 0;
  }
  if (!frame) return 0;
  const bool reporting = listener_ && signaling_thread_ && alive_;
  ProviderEventListener* listener = listener_;
  // Copied because the tasks run after this call returns, when the caller's tuple may be gone.
  const StreamTrackTuple labels = *tuple;
  if (!first_frame_reported_) {
    first_frame_reported_ = true;
    // Measured here rather than in the task, so the wait in the signaling queue does not count.
    const int time_cost = static_cast<int>(start_.ElapsedMs());
    RTC_LOG(LS_INFO) << "OnFirstFrameReceived, tuple=" << StreamTrackTupleToString(labels)
                     << ", time_cost:" << time_cost << ", start_time:" << start_.text()
                     << ", cur_time:" << FormatLogTime();
    if (reporting) {
      const std::string invoke_id = invoke_id_;
      signaling_thread_->PostTask(
          RTC_FROM_HERE_WITH_FUNCTION("OnRemoteFrame"), rtc::SafeTask(alive_, [=] {
            listener->OnFirstFrameReceived(labels.call_id, labels.stream_label,
                                           labels.track_label, time_cost, invoke_id);
          }));
    }
  }
  const int32_t width = frame->width;
  const int32_t height = frame->height;
  // The last size starts as 0x0, so the first frame of nonzero size also reports its size, after
  // the first-frame event. Frames of 640x360, 640x360 and 1280x720 give two size reports.
  if (reporting && (width != last_width_ || height != last_height_)) {
    signaling_thread_->PostTask(
        RTC_FROM_HERE_WITH_FUNCTION("OnRemoteFrame"), rtc::SafeTask(alive_, [=] {
          RTC_LOG(LS_INFO) << "OnResolutionChange, tuple=" << StreamTrackTupleToString(labels)
                           << ", width:" << width << ", height:" << height;
          listener->OnResolutionChange(labels.call_id, labels.stream_label, labels.track_label,
                                       width, height);
        }));
  }
  last_width_ = width;
  last_height_ = height;
  return 0;
}

#include "ua/provider/modules/video_sink_adapter.h"

#include "webrtc/rtc_base/logging.h"

VideoSinkAdapter::VideoSinkAdapter(SdkFrameSink* sink, const SinkWants& wants)
    : sink_(sink), target_(wants) {
  RTC_LOG(LS_INFO) << "VideoSinkAdapter::ctor";
}

VideoSinkAdapter::~VideoSinkAdapter() {
  RTC_LOG(LS_INFO) << "VideoSinkAdapter::~dtor, " << forwarded_ << " frames forwarded";
}

void VideoSinkAdapter::ConvertAndForward(const SdkVideoFrame& frame) {
  target_ = sink_->GetWants();
  const bool as_it_is =
      frame.type == SdkVideoFrame::kPassThrough ||
      (frame.type == target_.frame_type && target_.width == 0 && target_.height == 0);
  if (as_it_is) {
    failed_conversions_.End();
    ++forwarded_;
    sink_->OnFrame(frame);
    return;
  }
  // The media engine has no I420 buffers and no capture conversion yet, so
  // every frame that needs converting or fitting fails as a failed
  // conversion does: logged and dropped.
  if (failed_conversions_.Drop()) {
    RTC_LOG(LS_ERROR) << "Failed to convert capture frame from type " << frame.type << " to "
                      << target_.frame_type << " (" << frame.width << "x" << frame.height
                      << "): capture conversion not available yet; "
                      << failed_conversions_.count() << " frames dropped in this burst";
  }
}

/*
 * Presents a received track as a provider video source by handing its sinks to a set of adapters
 * bound to that track. The ids given at construction form the source id and label the frames;
 * application frames are refused.
 */
#include "ua/provider/modules/remote_video_source.h"

#include <utility>

#include "webrtc/rtc_base/logging.h"

// The adapters take the track from track_, since the parameter has been moved from by then. track_
// must stay declared before sinks_, so that it is set first and released last.
RemoteVideoSource::RemoteVideoSource(const std::string& call_id, const std::string& stream_label,
                                     const std::string& track_label,
                                     rtc::scoped_refptr<webrtc::VideoTrackInterface> track,
                                     bool screencast, rtc::Thread* worker)
    : tuple_{call_id, stream_label, track_label},
      track_(std::move(track)),
      screencast_(screencast),
      sinks_(worker, track_.get()) {
  RTC_LOG(LS_INFO) << "RemoteVideoSource::ctor";
}

RemoteVideoSource::~RemoteVideoSource() { RTC_LOG(LS_INFO) << "RemoteVideoSource::~dtor"; }

std::string RemoteVideoSource::GetSourceId() const {
  return tuple_.call_id + ":" + tuple_.stream_label + ":" + tuple_.track_label;
}

int RemoteVideoSource::AddOrUpdateSink(ProviderVideoSink* sink, const ProviderSinkWants& wants) {
  // The bypass flag is read at this moment, so setting it later does not reach the adapters
  // through this call.
  sinks_.AddOrUpdate(sink, wants, tuple_, bypass_.load());
  return 0;
}

int RemoteVideoSource::RemoveSink(ProviderVideoSink* sink) {
  if (!sinks_.Remove(sink)) RTC_LOG(LS_WARNING) << "it's not found sink";
  return 0;
}

int RemoteVideoSource::DeliverFrame(const uint8_t*, uint64_t, int32_t, int32_t, const int32_t*,
                                    int32_t, int64_t, int32_t) {
  // A programming error of the caller, answered instead of aborting the
  // service that holds every call.
  RTC_LOG(LS_ERROR) << "DeliverFrame Should never be called on a remote video source "
                    << GetSourceId();
  return -1;
}

#ifndef WEBRTC_API_VIDEOSOURCEPROXY_H_
#define WEBRTC_API_VIDEOSOURCEPROXY_H_

#include <optional>

#include "webrtc/api/mediastreaminterface.h"
#include "webrtc/api/proxy.h"

namespace webrtc {

// VideoTrackSourceProxyWithInternal<Internal>: the sink operations on the
// worker thread, everything else on the signalling thread.
BEGIN_PROXY_MAP_WITH_WORKER(VideoTrackSource)
PROXY_CONSTMETHOD0(MediaSourceInterface::SourceState, state)
PROXY_CONSTMETHOD0(bool, remote)
PROXY_CONSTMETHOD0(bool, is_screencast)
PROXY_CONSTMETHOD0(std::optional<bool>, needs_denoising)
PROXY_METHOD1(bool, GetStats, VideoTrackSourceInterface::Stats*)
PROXY_WORKER_METHOD2(void,
                     AddOrUpdateSink,
                     rtc::VideoSinkInterface<VideoFrame>*,
                     const rtc::VideoSinkWants&)
PROXY_WORKER_METHOD1(void, RemoveSink, rtc::VideoSinkInterface<VideoFrame>*)
PROXY_METHOD1(void, RegisterObserver, ChangeObserver*)
PROXY_METHOD1(void, UnregisterObserver, ChangeObserver*)
END_PROXY_MAP()

}  // namespace webrtc

#endif  // WEBRTC_API_VIDEOSOURCEPROXY_H_

#ifndef WEBRTC_API_MEDIASTREAMTRACKPROXY_H_
#define WEBRTC_API_MEDIASTREAMTRACKPROXY_H_

#include <string>

#include "webrtc/api/mediastreaminterface.h"
#include "webrtc/api/proxy.h"

namespace webrtc {

// AudioTrackProxyWithInternal<Internal>: every operation, the sink ones
// included, on the signalling thread.
BEGIN_PROXY_MAP(AudioTrack)
PROXY_CONSTMETHOD0(std::string, kind)
PROXY_CONSTMETHOD0(std::string, id)
PROXY_CONSTMETHOD0(bool, enabled)
PROXY_METHOD1(bool, set_enabled, bool)
PROXY_CONSTMETHOD0(MediaStreamTrackInterface::TrackState, state)
PROXY_CONSTMETHOD0(AudioSourceInterface*, GetSource)
PROXY_METHOD1(void, AddSink, AudioTrackSink*)
PROXY_METHOD1(void, RemoveSink, AudioTrackSink*)
PROXY_METHOD1(bool, GetSignalLevel, int*)
PROXY_METHOD0(rtc::scoped_refptr<AudioProcessorInterface>, GetAudioProcessor)
PROXY_METHOD1(void, RegisterObserver, ChangeObserver*)
PROXY_METHOD1(void, UnregisterObserver, ChangeObserver*)
END_PROXY_MAP()

// VideoTrackProxyWithInternal<Internal>: the sink operations on the worker
// thread, everything else on the signalling thread.
BEGIN_PROXY_MAP_WITH_WORKER(VideoTrack)
PROXY_CONSTMETHOD0(std::string, kind)
PROXY_CONSTMETHOD0(std::string, id)
PROXY_CONSTMETHOD0(bool, enabled)
PROXY_METHOD1(bool, set_enabled, bool)
PROXY_CONSTMETHOD0(MediaStreamTrackInterface::TrackState, state)
PROXY_WORKER_METHOD2(void,
                     AddOrUpdateSink,
                     rtc::VideoSinkInterface<VideoFrame>*,
                     const rtc::VideoSinkWants&)
PROXY_WORKER_METHOD1(void, RemoveSink, rtc::VideoSinkInterface<VideoFrame>*)
PROXY_CONSTMETHOD0(VideoTrackSourceInterface*, GetSource)
PROXY_CONSTMETHOD0(VideoTrackInterface::ContentHint, content_hint)
PROXY_METHOD1(void, set_content_hint, VideoTrackInterface::ContentHint)
PROXY_METHOD1(void, RegisterObserver, ChangeObserver*)
PROXY_METHOD1(void, UnregisterObserver, ChangeObserver*)
END_PROXY_MAP()

}  // namespace webrtc

#endif  // WEBRTC_API_MEDIASTREAMTRACKPROXY_H_

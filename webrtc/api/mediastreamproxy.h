#ifndef WEBRTC_API_MEDIASTREAMPROXY_H_
#define WEBRTC_API_MEDIASTREAMPROXY_H_

#include <string>

#include "webrtc/api/mediastreaminterface.h"
#include "webrtc/api/proxy.h"

namespace webrtc {

// MediaStreamProxyWithInternal<Internal>: every operation on the signalling
// thread.
BEGIN_PROXY_MAP(MediaStream)
PROXY_CONSTMETHOD0(std::string, label)
PROXY_METHOD0(AudioTrackVector, GetAudioTracks)
PROXY_METHOD0(VideoTrackVector, GetVideoTracks)
PROXY_METHOD1(rtc::scoped_refptr<AudioTrackInterface>, FindAudioTrack, const std::string&)
PROXY_METHOD1(rtc::scoped_refptr<VideoTrackInterface>, FindVideoTrack, const std::string&)
PROXY_METHOD1(bool, AddTrack, AudioTrackInterface*)
PROXY_METHOD1(bool, AddTrack, VideoTrackInterface*)
PROXY_METHOD1(bool, RemoveTrack, AudioTrackInterface*)
PROXY_METHOD1(bool, RemoveTrack, VideoTrackInterface*)
PROXY_METHOD1(void, RegisterObserver, ChangeObserver*)
PROXY_METHOD1(void, UnregisterObserver, ChangeObserver*)
END_PROXY_MAP()

}  // namespace webrtc

#endif  // WEBRTC_API_MEDIASTREAMPROXY_H_

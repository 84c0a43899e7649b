/*
 * Generates the class that stands in front of a peer connection factory and hands each call to the
 * inner factory. An entry in the map gives the return type, the method name and the argument
 * types, and has to match PeerConnectionFactoryInterface: a pure virtual method without an entry
 * would leave the proxy abstract. Allocators, certificate generators and capturers arrive as
 * unique_ptr, which can only be moved, so their ownership travels with the call.
 */
#ifndef WEBRTC_API_PEERCONNECTIONFACTORYPROXY_H_
#define WEBRTC_API_PEERCONNECTIONFACTORYPROXY_H_

#include <memory>
#include <string>

#include "webrtc/api/peerconnectioninterface.h"
#include "webrtc/api/proxy.h"

namespace webrtc {

// PeerConnectionFactoryProxyWithInternal<Internal>: every factory operation
// on the factory's signalling thread. The two CreateVideoSource forms over a
// plain capturer are not forwarded: they take the capturer over and call the
// owning form through the proxy.
BEGIN_PROXY_MAP(PeerConnectionFactory)
PROXY_METHOD1(void, SetOptions, const PeerConnectionFactoryInterface::Options&)
PROXY_METHOD4(rtc::scoped_refptr<PeerConnectionInterface>,
              CreatePeerConnection,
              const RTCConfiguration&,
              std::unique_ptr<cricket::PortAllocator>,
              std::unique_ptr<rtc::RTCCertificateGenerator>,
              PeerConnectionObserver*)
PROXY_METHOD5(rtc::scoped_refptr<PeerConnectionInterface>,
              CreatePeerConnection,
              const RTCConfiguration&,
              const MediaConstraintsInterface*,
              std::unique_ptr<cricket::PortAllocator>,
              std::unique_ptr<rtc::RTCCertificateGenerator>,
              PeerConnectionObserver*)
PROXY_METHOD1(rtc::scoped_refptr<MediaStreamInterface>, CreateLocalMediaStream, const std::string&)
PROXY_METHOD1(rtc::scoped_refptr<AudioSourceInterface>,
              CreateAudioSource,
              const cricket::AudioOptions&)
PROXY_METHOD1(rtc::scoped_refptr<AudioSourceInterface>,
              CreateAudioSource,
              const MediaConstraintsInterface*)
PROXY_METHOD1(rtc::scoped_refptr<VideoTrackSourceInterface>,
              CreateVideoSource,
              std::unique_ptr<cricket::VideoCapturer>)
PROXY_METHOD2(rtc::scoped_refptr<VideoTrackSourceInterface>,
              CreateVideoSource,
              std::unique_ptr<cricket::VideoCapturer>,
              const MediaConstraintsInterface*)
rtc::scoped_refptr<VideoTrackSourceInterface> CreateVideoSource(
    cricket::VideoCapturer* capturer) override {
  // The explicit wrap selects the unique_ptr overload, which does the thread hop; passing the bare
  // pointer would pick this same function again and recurse without end. From here on the caller
  // no longer owns the capturer. A null pointer becomes an empty unique_ptr and is still
  // forwarded.
  return CreateVideoSource(std::unique_ptr<cricket::VideoCapturer>(capturer));
}
rtc::scoped_refptr<VideoTrackSourceInterface> CreateVideoSource(
    cricket::VideoCapturer* capturer, const MediaConstraintsInterface* constraints) override {
  // Only the capturer changes hands; the constraints pointer is passed along as it came.
  return CreateVideoSource(std::unique_ptr<cricket::VideoCapturer>(capturer), constraints);
}
// Plain forwarding resumes here. StartRtcEventLog has two entries because its overloads differ in
// argument count, which the digit in the macro name has to match.
PROXY_METHOD2(rtc::scoped_refptr<VideoTrackInterface>,
              CreateVideoTrack,
              const std::string&,
              VideoTrackSourceInterface*)
PROXY_METHOD2(rtc::scoped_refptr<AudioTrackInterface>,
              CreateAudioTrack,
              const std::string&,
              AudioSourceInterface*)
PROXY_METHOD2(bool, StartAecDump, int, int64_t)
PROXY_METHOD0(void, StopAecDump)
PROXY_METHOD0(void, ResetRoutingMode)
PROXY_METHOD2(bool, StartRtcEventLog, int, int64_t)
PROXY_METHOD1(bool, StartRtcEventLog, int)
PROXY_METHOD0(void, StopRtcEventLog)
END_PROXY_MAP()

}  // namespace webrtc

#endif  // WEBRTC_API_PEERCONNECTIONFACTORYPROXY_H_

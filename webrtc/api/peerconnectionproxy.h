/*
 * Generates the class that callers hold in place of a peer connection, passing each mapped call to
 * the inner object and its result back. The entries mirror the pure virtual methods of
 * PeerConnectionInterface, so a method added there needs an entry here before the proxy can be
 * created again. RTCConfiguration is only forward declared at this point, yet one method returns
 * it by value; the alias that depends on Internal puts off the need for its definition until the
 * template is instantiated. Code that instantiates the proxy must therefore have the full
 * definition in view.
 */
#ifndef WEBRTC_API_PEERCONNECTIONPROXY_H_
#define WEBRTC_API_PEERCONNECTIONPROXY_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/api/peerconnectioninterface.h"
#include "webrtc/api/proxy.h"

namespace webrtc {

// |T| named through the inner type: the configuration record is defined
// above this module, so the proxy needs it complete only where it is made.
template <class T, class Internal>
struct DeferredType {
  using type = T;
};

// PeerConnectionProxyWithInternal<Internal>: every operation of a peer
// connection runs on the signalling thread. The two reserved UpdateIce
// forms are not forwarded: the interface answers them itself.
BEGIN_PROXY_MAP(PeerConnection)
  using Configuration = typename DeferredType<RTCConfiguration, Internal>::type;

  // The digit in a macro name counts the argument types after the method name, and the CONSTMETHOD
  // forms belong to methods the interface declares const; a mismatch would not override the
  // virtual method. Each overload has its own entry: two GetStats forms both take three arguments
  // and differ only in their types and order. A type with a comma between template arguments would
  // be split by the preprocessor, so it needs an alias first. The hop covers the call alone:
  // descriptions, the Call and the video channel come back as bare pointers, and using them
  // afterwards is not moved to another thread.
  PROXY_METHOD0(rtc::scoped_refptr<StreamCollectionInterface>, local_streams)
  PROXY_METHOD0(rtc::scoped_refptr<StreamCollectionInterface>, remote_streams)
  PROXY_METHOD1(bool, AddStream, MediaStreamInterface*)
  PROXY_METHOD1(void, RemoveStream, MediaStreamInterface*)
  PROXY_METHOD2(rtc::scoped_refptr<RtpSenderInterface>, AddTrack, MediaStreamTrackInterface*,
                std::vector<MediaStreamInterface*>)
  PROXY_METHOD1(bool, RemoveTrack, RtpSenderInterface*)
  PROXY_METHOD1(rtc::scoped_refptr<DtmfSenderInterface>, CreateDtmfSender, AudioTrackInterface*)
  PROXY_METHOD2(rtc::scoped_refptr<RtpSenderInterface>, CreateSender, const std::string&,
                const std::string&)
  PROXY_CONSTMETHOD0(std::vector<rtc::scoped_refptr<RtpSenderInterface>>, GetSenders)
  PROXY_CONSTMETHOD0(std::vector<rtc::scoped_refptr<RtpReceiverInterface>>, GetReceivers)
  PROXY_METHOD3(bool, GetStats, StatsObserver*, MediaStreamTrackInterface*, PeerConnectionInterface::StatsOutputLevel)
  PROXY_METHOD3(bool, GetStats, MediaStreamTrackInterface*, PeerConnectionInterface::StatsOutputLevel, StatsReports*)
  PROXY_METHOD1(void, GetStats, RTCStatsCollectorCallback*)
  PROXY_METHOD2(rtc::scoped_refptr<DataChannelInterface>, CreateDataChannel, const std::string&,
                const DataChannelInit*)
  PROXY_CONSTMETHOD0(const SessionDescriptionInterface*, local_description)
  PROXY_CONSTMETHOD0(const SessionDescriptionInterface*, remote_description)
  PROXY_CONSTMETHOD0(const SessionDescriptionInterface*, current_local_description)
  PROXY_CONSTMETHOD0(const SessionDescriptionInterface*, current_remote_description)
  PROXY_CONSTMETHOD0(const SessionDescriptionInterface*, pending_local_description)
  PROXY_CONSTMETHOD0(const SessionDescriptionInterface*, pending_remote_description)
  PROXY_METHOD2(void, CreateOffer, CreateSessionDescriptionObserver*,
                const MediaConstraintsInterface*)
  PROXY_METHOD2(void, CreateOffer, CreateSessionDescriptionObserver*,
                const PeerConnectionInterface::RTCOfferAnswerOptions&)
  PROXY_METHOD2(void, CreateAnswer, CreateSessionDescriptionObserver*,
                const PeerConnectionInterface::RTCOfferAnswerOptions&)
  PROXY_METHOD2(void, CreateAnswer, CreateSessionDescriptionObserver*,
                const MediaConstraintsInterface*)
  PROXY_METHOD2(void, SetLocalDescription, SetSessionDescriptionObserver*,
                SessionDescriptionInterface*)
  PROXY_METHOD2(void, SetRemoteDescription, SetSessionDescriptionObserver*,
                SessionDescriptionInterface*)
  PROXY_METHOD0(Configuration, GetConfiguration)
  PROXY_METHOD2(bool, SetConfiguration, const Configuration&, RTCError*)
  PROXY_METHOD1(bool, SetConfiguration, const Configuration&)
  PROXY_METHOD1(bool, AddIceCandidate, const IceCandidateInterface*)
  PROXY_METHOD1(bool, RemoveIceCandidates, const std::vector<cricket::Candidate>&)
  PROXY_METHOD1(void, RegisterUMAObserver, MetricsObserverInterface*)
  PROXY_METHOD1(RTCError, SetBitrate, const PeerConnectionInterface::BitrateParameters&)
  PROXY_METHOD0(PeerConnectionInterface::SignalingState, signaling_state)
  PROXY_METHOD0(PeerConnectionInterface::IceConnectionState, ice_connection_state)
  PROXY_METHOD0(PeerConnectionInterface::IceGatheringState, ice_gathering_state)
  PROXY_METHOD2(bool, StartRtcEventLog, int, int64_t)
  PROXY_METHOD0(void, StopRtcEventLog)
  PROXY_METHOD0(void, Close)
  PROXY_METHOD2(void, SetAudioTargetBps, uint32_t, int32_t)
  PROXY_METHOD0(Call*, GetCall)
  PROXY_METHOD0(cricket::VideoChannel*, GetVideoChannel)
END_PROXY_MAP()

}  // namespace webrtc

#endif  // WEBRTC_API_PEERCONNECTIONPROXY_H_

#ifndef WEBRTC_API_PEERCONNECTIONINTERFACE_H_
#define WEBRTC_API_PEERCONNECTIONINTERFACE_H_

// The public face of the peer connection layer: the factory that makes peer
// connections, streams, sources and tracks, the peer connection itself and
// the observer through which a peer connection reports to its user. Callers
// hold proxies of these objects; every operation runs on the signalling
// thread.

#include <stdint.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webrtc/api/cryptooptions.h"
#include "webrtc/api/datachannelinterface.h"
#include "webrtc/api/dtmfsenderinterface.h"
#include "webrtc/api/iceserver.h"
#include "webrtc/api/jsep.h"
#include "webrtc/api/mediastreaminterface.h"
#include "webrtc/api/rtcerror.h"
#include "webrtc/api/rtpreceiverinterface.h"
#include "webrtc/api/rtpsenderinterface.h"
#include "webrtc/api/statstypes.h"
#include "webrtc/api/streamcollectioninterface.h"
#include "webrtc/api/umametrics.h"
#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/rtc_base/sslstreamadapter.h"

// Records of the layers below and beside the API, only named here.
namespace cricket {
struct AudioOptions;
class Candidate;
class PortAllocator;
class VideoChannel;
struct PortServerReportRecord;
class VideoCapturer;
struct ZephrinRtcError;
}  // namespace cricket

namespace rtc {
class RTCCertificateGenerator;
}  // namespace rtc

namespace webrtc {

class Call;
class MediaConstraintsInterface;
class RTCStatsCollectorCallback;
struct RTCConfiguration;

// Told the legacy statistics reports of one GetStats request.
class StatsObserver : public rtc::RefCountInterface {
 public:
  // The reports live until the next statistics refresh; copy what is kept.
  virtual void OnComplete(const StatsReports& reports) = 0;

 protected:
  ~StatsObserver() override = default;
};

// One negotiated media connection with one remote endpoint.
class PeerConnectionInterface : public rtc::RefCountInterface {
 public:
  enum SignalingState {
    kStable = 0,
    kHaveLocalOffer = 1,
    kHaveLocalPrAnswer = 2,
    kHaveRemoteOffer = 3,
    kHaveRemotePrAnswer = 4,
    kClosed = 5,
  };

  enum IceGatheringState {
    kIceGatheringNew = 0,
    kIceGatheringGathering = 1,
    kIceGatheringComplete = 2,
  };

  enum IceConnectionState {
    kIceConnectionNew = 0,
    kIceConnectionChecking = 1,
    kIceConnectionConnected = 2,
    kIceConnectionCompleted = 3,
    kIceConnectionFailed = 4,
    kIceConnectionDisconnected = 5,
    kIceConnectionClosed = 6,
  };

  enum StatsOutputLevel {
    kStatsOutputLevelStandard = 0,
    kStatsOutputLevelDebug = 1,
  };

  // What the caller asks of an offer or answer.
  struct RTCOfferAnswerOptions {
    static const int kUndefined = -1;
    static const int kMaxOfferToReceiveMedia = 1;
    static const int kOfferToReceiveMediaTrue = 1;

    RTCOfferAnswerOptions() = default;
    RTCOfferAnswerOptions(int offer_to_receive_video, int offer_to_receive_audio,
                          bool voice_activity_detection, bool ice_restart, bool use_rtp_mux)
        : offer_to_receive_video(offer_to_receive_video),
          offer_to_receive_audio(offer_to_receive_audio),
          voice_activity_detection(voice_activity_detection),
          ice_restart(ice_restart),
          use_rtp_mux(use_rtp_mux) {}

    // -1 undefined, 0 no, 1 yes; other values make the request fail.
    int offer_to_receive_video = kUndefined;
    int offer_to_receive_audio = kUndefined;
    bool voice_activity_detection = true;
    bool ice_restart = false;
    bool use_rtp_mux = true;
  };

  // Limits of the call's send bitrate, in bits per second.
  struct BitrateParameters {
    std::optional<int> min_bitrate_bps;
    std::optional<int> current_bitrate_bps;
    std::optional<int> max_bitrate_bps;
  };

  // Streams, senders, receivers, statistics and data channels.
  virtual rtc::scoped_refptr<StreamCollectionInterface> local_streams() = 0;
  virtual rtc::scoped_refptr<StreamCollectionInterface> remote_streams() = 0;
  // False when closed, for no stream, or for a label already added.
  virtual bool AddStream(MediaStreamInterface* stream) = 0;
  virtual void RemoveStream(MediaStreamInterface* stream) = 0;
  // Null when closed, for two or more streams, or for a track already sent.
  virtual rtc::scoped_refptr<RtpSenderInterface> AddTrack(
      MediaStreamTrackInterface* track, std::vector<MediaStreamInterface*> streams) = 0;
  virtual bool RemoveTrack(RtpSenderInterface* sender) = 0;
  virtual rtc::scoped_refptr<DtmfSenderInterface> CreateDtmfSender(
      AudioTrackInterface* track) = 0;
  // A sender without track; |kind| is "audio" or "video".
  virtual rtc::scoped_refptr<RtpSenderInterface> CreateSender(const std::string& kind,
                                                              const std::string& stream_id) = 0;
  virtual std::vector<rtc::scoped_refptr<RtpSenderInterface>> GetSenders() const = 0;
  virtual std::vector<rtc::scoped_refptr<RtpReceiverInterface>> GetReceivers() const = 0;
  // The reports reach |observer| later, from the signalling thread's queue.
  virtual bool GetStats(StatsObserver* observer, MediaStreamTrackInterface* track,
                        StatsOutputLevel level) = 0;
  // Fills |reports| at once from the last refresh.
  virtual bool GetStats(MediaStreamTrackInterface* track, StatsOutputLevel level,
                        StatsReports* reports) = 0;
  virtual void GetStats(RTCStatsCollectorCallback* callback) = 0;
  // |config| may be null; null when the connection carries no data.
  virtual rtc::scoped_refptr<DataChannelInterface> CreateDataChannel(
      const std::string& label, const DataChannelInit* config) = 0;

  // The applied descriptions; owned by the connection, null when none.
  virtual const SessionDescriptionInterface* local_description() const = 0;
  virtual const SessionDescriptionInterface* remote_description() const = 0;
  virtual const SessionDescriptionInterface* current_local_description() const = 0;
  virtual const SessionDescriptionInterface* current_remote_description() const = 0;
  virtual const SessionDescriptionInterface* pending_local_description() const = 0;
  virtual const SessionDescriptionInterface* pending_remote_description() const = 0;

  // Offers and answers: the outcome reaches |observer| after the call
  // returned. |constraints| may be null.
  virtual void CreateOffer(CreateSessionDescriptionObserver* observer,
                           const MediaConstraintsInterface* constraints) = 0;
  virtual void CreateOffer(CreateSessionDescriptionObserver* observer,
                           const RTCOfferAnswerOptions& options) = 0;
  virtual void CreateAnswer(CreateSessionDescriptionObserver* observer,
                            const RTCOfferAnswerOptions& options) = 0;
  virtual void CreateAnswer(CreateSessionDescriptionObserver* observer,
                            const MediaConstraintsInterface* constraints) = 0;
  // Ownership of |desc| passes; the outcome reaches |observer| later.
  virtual void SetLocalDescription(SetSessionDescriptionObserver* observer,
                                   SessionDescriptionInterface* desc) = 0;
  virtual void SetRemoteDescription(SetSessionDescriptionObserver* observer,
                                    SessionDescriptionInterface* desc) = 0;
  // Reserved: ICE servers change through SetConfiguration; both refuse.
  virtual bool UpdateIce(const IceServers& /*servers*/,
                         const MediaConstraintsInterface* /*constraints*/) {
    return false;
  }
  virtual bool UpdateIce(const IceServers& /*servers*/) { return false; }

  // Configuration and candidates.
  virtual RTCConfiguration GetConfiguration() = 0;
  // Only the ICE servers, the ICE transport type, the candidate pool size
  // (until a local description), TURN port pruning and the ICE check
  // interval may change. On failure the type of |error| (when given) says
  // why and nothing changed.
  virtual bool SetConfiguration(const RTCConfiguration& config, RTCError* error) = 0;
  virtual bool SetConfiguration(const RTCConfiguration& config) = 0;
  virtual bool AddIceCandidate(const IceCandidateInterface* candidate) = 0;
  virtual bool RemoveIceCandidates(const std::vector<cricket::Candidate>& candidates) = 0;
  // Not owned; may be null.
  virtual void RegisterUMAObserver(MetricsObserverInterface* observer) = 0;
  // INVALID_PARAMETER with the reason for inconsistent limits.
  virtual RTCError SetBitrate(const BitrateParameters& bitrate) = 0;

  virtual SignalingState signaling_state() = 0;
  virtual IceConnectionState ice_connection_state() = 0;
  virtual IceGatheringState ice_gathering_state() = 0;

  // Event logging is not offered: starting always answers false.
  virtual bool StartRtcEventLog(int file_descriptor, int64_t max_size_bytes) = 0;
  virtual void StopRtcEventLog() = 0;

  // Ends the connection: states closed, the pool and the call go.
  virtual void Close() = 0;
  // Hands an audio target bitrate to the voice channel of |ssrc|.
  virtual void SetAudioTargetBps(uint32_t ssrc, int32_t target_bps) = 0;
  // The connection's call, not a reference; null when it has none or after
  // Close.
  virtual Call* GetCall() = 0;
  // The session's video channel, not a reference; null before a video
  // section was applied or after Close. Its media channel is used on the
  // worker thread.
  virtual cricket::VideoChannel* GetVideoChannel() = 0;

 protected:
  ~PeerConnectionInterface() override = default;
};

// What a peer connection tells its user, always on the signalling thread.
class PeerConnectionObserver {
 public:
  virtual void OnSignalingChange(PeerConnectionInterface::SignalingState new_state) = 0;
  virtual void OnAddStream(rtc::scoped_refptr<MediaStreamInterface> stream) = 0;
  virtual void OnRemoveStream(rtc::scoped_refptr<MediaStreamInterface> stream) = 0;
  // A data channel the remote side opened.
  virtual void OnDataChannel(rtc::scoped_refptr<DataChannelInterface> data_channel) = 0;
  virtual void OnRenegotiationNeeded() = 0;
  virtual void OnIceConnectionChange(PeerConnectionInterface::IceConnectionState new_state) = 0;
  virtual void OnIceGatheringChange(PeerConnectionInterface::IceGatheringState new_state) = 0;
  // |candidate| is gone after the call: copy what is kept.
  virtual void OnIceCandidate(const IceCandidateInterface* candidate) = 0;
  virtual void OnIceCandidatesRemoved(const std::vector<cricket::Candidate>& /*candidates*/) {}
  virtual void OnIceConnectionReceivingChange(bool /*receiving*/) {}
  virtual void OnAddTrack(rtc::scoped_refptr<RtpReceiverInterface> /*receiver*/,
                          const std::vector<rtc::scoped_refptr<MediaStreamInterface>>& /*streams*/) {}
  // A TURN allocation outcome flagged for reporting.
  virtual void OnAllocation(const cricket::PortServerReportRecord& /*allocation*/) {}
  // A refused STUN binding request in the Zephrin connect mode, as the
  // transport reported it.
  virtual void OnZephrinRtcError(const cricket::ZephrinRtcError& /*error*/) {}

 protected:
  virtual ~PeerConnectionObserver() = default;
};

// Makes peer connections and the streams, sources and tracks they carry.
class PeerConnectionFactoryInterface : public rtc::RefCountInterface {
 public:
  // Settings shared by every peer connection of the factory.
  struct Options {
    // Read only by tests: production always encrypts.
    bool disable_encryption = false;
    bool disable_sctp_data_channels = false;
    bool disable_network_monitor = false;
    // Adapter types the port allocator ignores; loopback by default.
    int network_ignore_mask = 0x10;
    rtc::SSLProtocolVersion ssl_max_version = rtc::SSL_PROTOCOL_DTLS_12;
    cricket::CryptoOptions crypto_options;
  };

  virtual void SetOptions(const Options& options) = 0;
  // Null when the peer connection could not be initialised. |allocator| and
  // |cert_generator| may be null: the factory makes its own.
  virtual rtc::scoped_refptr<PeerConnectionInterface> CreatePeerConnection(
      const RTCConfiguration& configuration, std::unique_ptr<cricket::PortAllocator> allocator,
      std::unique_ptr<rtc::RTCCertificateGenerator> cert_generator,
      PeerConnectionObserver* observer) = 0;
  // The constraints are folded into a copy of |configuration| first.
  virtual rtc::scoped_refptr<PeerConnectionInterface> CreatePeerConnection(
      const RTCConfiguration& configuration, const MediaConstraintsInterface* constraints,
      std::unique_ptr<cricket::PortAllocator> allocator,
      std::unique_ptr<rtc::RTCCertificateGenerator> cert_generator,
      PeerConnectionObserver* observer) = 0;
  virtual rtc::scoped_refptr<MediaStreamInterface> CreateLocalMediaStream(
      const std::string& label) = 0;
  virtual rtc::scoped_refptr<AudioSourceInterface> CreateAudioSource(
      const cricket::AudioOptions& options) = 0;
  virtual rtc::scoped_refptr<AudioSourceInterface> CreateAudioSource(
      const MediaConstraintsInterface* constraints) = 0;
  virtual rtc::scoped_refptr<VideoTrackSourceInterface> CreateVideoSource(
      std::unique_ptr<cricket::VideoCapturer> capturer) = 0;
  virtual rtc::scoped_refptr<VideoTrackSourceInterface> CreateVideoSource(
      std::unique_ptr<cricket::VideoCapturer> capturer,
      const MediaConstraintsInterface* constraints) = 0;
  // Ownership of |capturer| passes; the owning forms above do the work.
  virtual rtc::scoped_refptr<VideoTrackSourceInterface> CreateVideoSource(
      cricket::VideoCapturer* capturer) = 0;
  virtual rtc::scoped_refptr<VideoTrackSourceInterface> CreateVideoSource(
      cricket::VideoCapturer* capturer, const MediaConstraintsInterface* constraints) = 0;
  virtual rtc::scoped_refptr<VideoTrackInterface> CreateVideoTrack(
      const std::string& id, VideoTrackSourceInterface* source) = 0;
  virtual rtc::scoped_refptr<AudioTrackInterface> CreateAudioTrack(
      const std::string& id, AudioSourceInterface* source) = 0;
  virtual bool StartAecDump(int file_descriptor, int64_t max_size_bytes) = 0;
  virtual void StopAecDump() = 0;
  virtual void ResetRoutingMode() = 0;
  // Event logging is not offered: both starts answer false.
  virtual bool StartRtcEventLog(int file_descriptor, int64_t max_size_bytes) = 0;
  virtual bool StartRtcEventLog(int file_descriptor) = 0;
  virtual void StopRtcEventLog() = 0;

 protected:
  ~PeerConnectionFactoryInterface() override = default;
};

}  // namespace webrtc

#endif  // WEBRTC_API_PEERCONNECTIONINTERFACE_H_

#ifndef WEBRTC_PC_PEERCONNECTION_H_
#define WEBRTC_PC_PEERCONNECTION_H_

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/api/mediaconstraints/rtcconfiguration.h"
#include "webrtc/api/peerconnectioninterface.h"
#include "webrtc/media/base/streamparams.h"
#include "webrtc/pc/contentsource.h"
#include "webrtc/pc/datachannel.h"
#include "webrtc/pc/iceobserver.h"
#include "webrtc/pc/mediasessionoptions.h"
#include "webrtc/pc/mediastreamobserver.h"
#include "webrtc/pc/rtpreceiver.h"
#include "webrtc/pc/rtpsender.h"
#include "webrtc/pc/streamcollection.h"
#include "webrtc/pc/webrtcsession.h"
#include "webrtc/p2p/base/port.h"
#include "webrtc/p2p/client/portallocator.h"
#include "webrtc/rtc_base/location.h"
#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/sslstreamadapter.h"
#include "webrtc/rtc_base/rtccertificategenerator.h"
#include "webrtc/rtc_base/sigslot.h"

namespace webrtc {

class Call;
class PeerConnectionFactory;
class RTCStatsCollector;
class RtcEventLog;
class StatsCollector;

// One negotiated media connection with the media server. Made and
// initialised by the factory, which hands out only its proxy. It owns the
// session that does the offer/answer work, the port allocator, the call
// and the statistics collectors; it keeps the local and remote streams,
// the RTP senders and receivers and the data channels, and reports to one
// observer. Every operation runs on the signalling thread; the allocator
// is used on the network thread and the call on the worker thread, each
// through a blocking invoke. Results are posted to this object and
// delivered from the signalling thread's queue, never inside the call.
class PeerConnection : public PeerConnectionInterface,
                       public IceObserver,
                       public rtc::MessageHandler,
                       public sigslot::has_slots<> {
 public:
  // Both |event_log| and |call| (may be null) are taken over.
  PeerConnection(PeerConnectionFactory* factory, std::unique_ptr<RtcEventLog> event_log,
                 std::unique_ptr<Call> call);
  PeerConnection(const PeerConnection&) = delete;
  PeerConnection& operator=(const PeerConnection&) = delete;

  // Called once, by the factory, on the signalling thread. False for a
  // missing allocator or observer, a refused ICE server list or a session
  // that could not be initialised. |cert_generator| may be null.
  bool Initialize(const RTCConfiguration& configuration,
                  std::unique_ptr<cricket::PortAllocator> allocator,
                  std::unique_ptr<rtc::RTCCertificateGenerator> cert_generator,
                  PeerConnectionObserver* observer);

  // Streams, senders, receivers, statistics and data channels.
  rtc::scoped_refptr<StreamCollectionInterface> local_streams() override;
  rtc::scoped_refptr<StreamCollectionInterface> remote_streams() override;
  bool AddStream(MediaStreamInterface* stream) override;
  void RemoveStream(MediaStreamInterface* stream) override;
  rtc::scoped_refptr<RtpSenderInterface> AddTrack(
      MediaStreamTrackInterface* track, std::vector<MediaStreamInterface*> streams) override;
  bool RemoveTrack(RtpSenderInterface* sender) override;
  rtc::scoped_refptr<DtmfSenderInterface> CreateDtmfSender(AudioTrackInterface* track) override;
  rtc::scoped_refptr<RtpSenderInterface> CreateSender(const std::string& kind,
                                                      const std::string& stream_id) override;
  std::vector<rtc::scoped_refptr<RtpSenderInterface>> GetSenders() const override;
  std::vector<rtc::scoped_refptr<RtpReceiverInterface>> GetReceivers() const override;
  bool GetStats(StatsObserver* observer, MediaStreamTrackInterface* track,
                StatsOutputLevel level) override;
  bool GetStats(MediaStreamTrackInterface* track, StatsOutputLevel level,
                StatsReports* reports) override;
  void GetStats(RTCStatsCollectorCallback* callback) override;
  rtc::scoped_refptr<DataChannelInterface> CreateDataChannel(
      const std::string& label, const DataChannelInit* config) override;

  // Descriptions, offers and answers.
  const SessionDescriptionInterface* local_description() const override;
  const SessionDescriptionInterface* remote_description() const override;
  const SessionDescriptionInterface* current_local_description() const override;
  const SessionDescriptionInterface* current_remote_description() const override;
  const SessionDescriptionInterface* pending_local_description() const override;
  const SessionDescriptionInterface* pending_remote_description() const override;
  void CreateOffer(CreateSessionDescriptionObserver* observer,
                   const MediaConstraintsInterface* constraints) override;
  void CreateOffer(CreateSessionDescriptionObserver* observer,
                   const RTCOfferAnswerOptions& options) override;
  void CreateAnswer(CreateSessionDescriptionObserver* observer,
                    const RTCOfferAnswerOptions& options) override;
  void CreateAnswer(CreateSessionDescriptionObserver* observer,
                    const MediaConstraintsInterface* constraints) override;
  void SetLocalDescription(SetSessionDescriptionObserver* observer,
                           SessionDescriptionInterface* desc) override;
  void SetRemoteDescription(SetSessionDescriptionObserver* observer,
                            SessionDescriptionInterface* desc) override;

  // Configuration, candidates, limits and teardown.
  RTCConfiguration GetConfiguration() override;
  bool SetConfiguration(const RTCConfiguration& configuration, RTCError* error) override;
  bool SetConfiguration(const RTCConfiguration& configuration) override;
  bool AddIceCandidate(const IceCandidateInterface* candidate) override;
  bool RemoveIceCandidates(const std::vector<cricket::Candidate>& candidates) override;
  void RegisterUMAObserver(MetricsObserverInterface* observer) override;
  RTCError SetBitrate(const BitrateParameters& bitrate) override;
  SignalingState signaling_state() override { return signaling_state_; }
  IceConnectionState ice_connection_state() override { return ice_connection_state_; }
  IceGatheringState ice_gathering_state() override { return ice_gathering_state_; }
  bool StartRtcEventLog(int file_descriptor, int64_t max_size_bytes) override;
  void StopRtcEventLog() override;
  void Close() override;
  void SetAudioTargetBps(uint32_t ssrc, int32_t target_bps) override;
  Call* GetCall() override { return call_.get(); }
  cricket::VideoChannel* GetVideoChannel() override;

  // Reached on this object only, not through the proxy: the session, for
  // the provider's direct use of its call streams, and the SCTP channels.
  WebRtcSession* session() { return session_.get(); }
  const std::vector<rtc::scoped_refptr<DataChannel>>& sctp_data_channels() const {
    return sctp_data_channels_;
  }

  // The posted results: see the message ids below.
  void OnMessage(rtc::Message* message) override;

  // What the session reports of ICE; nothing reaches the observer once
  // closed.
  void OnIceConnectionStateChange(IceConnectionState new_state) override;
  void OnIceGatheringChange(IceGatheringState new_state) override;
  void OnIceCandidate(std::unique_ptr<IceCandidateInterface> candidate) override;
  void OnIceCandidatesRemoved(const std::vector<cricket::Candidate>& candidates) override;
  void OnIceConnectionReceivingChange(bool receiving) override;
  void OnZephrinRtcError(const cricket::ZephrinRtcError& error) override;

  // The session options of an offer or answer; false for receive values
  // outside -1..1 or refused answer constraints.
  bool GetOptionsForOffer(const RTCOfferAnswerOptions& options,
                          cricket::MediaSessionOptions* session_options);
  bool GetOptionsForAnswer(const MediaConstraintsInterface* constraints,
                           cricket::MediaSessionOptions* session_options);
  bool GetOptionsForAnswer(const RTCOfferAnswerOptions& options,
                           cricket::MediaSessionOptions* session_options);
  // Transport options per remote content, send streams, data channel type,
  // BUNDLE and crypto options of an answer.
  void FinishOptionsForAnswer(cricket::MediaSessionOptions* session_options);

  // A TURN allocation outcome the statistics collector found flagged;
  // passed to the observer at once.
  void ReportAllocation(const cricket::PortServerReportRecord& allocation);

  // Emitted for every data channel this connection creates.
  sigslot::signal1<DataChannel*> SignalDataChannelCreated;

 protected:
  // Stops the senders and receivers, then destroys the collectors, the
  // session, the allocator (network thread) and the call (worker thread).
  ~PeerConnection() override;

 private:
  // Ids of the messages posted to this object.
  enum MessageId {
    kMsgSetSessionDescriptionSuccess = 0,
    kMsgSetSessionDescriptionFailed = 1,
    kMsgCreateSessionDescriptionFailed = 2,
    kMsgGetStats = 3,
    kMsgFreeDataChannels = 4,
  };

  // A track a description carries: identified by stream label and track id.
  struct TrackInfo {
    TrackInfo(const std::string& stream_label, const std::string& track_id, uint32_t ssrc)
        : stream_label(stream_label), track_id(track_id), ssrc(ssrc) {}
    std::string stream_label;
    std::string track_id;
    uint32_t ssrc;
  };
  typedef std::vector<TrackInfo> TrackInfos;

  typedef RtpSenderProxyWithInternal<RtpSenderInternal> SenderProxy;
  typedef RtpReceiverProxyWithInternal<RtpReceiverInternal> ReceiverProxy;

  bool IsClosed() const;
  // The session's data channel type as the description options name it.
  cricket::DataChannelKind DataChannelKind() const;
  // Closed, or being destroyed: ICE events go nowhere.
  bool IceEventsRefused() const;

  // Offers and answers.
  // Hands |desc| to the session; false, with any failure posted, when it
  // was not applied. |type| receives the description's type.
  bool ApplyDescription(SetSessionDescriptionObserver* observer,
                        std::unique_ptr<SessionDescriptionInterface> desc,
                        cricket::ContentSource source, std::string* type);
  void AddSendStreams(cricket::MediaSessionOptions* session_options) const;
  void DiscardCandidatePool(const rtc::Location& location);
  void PostSetSessionDescriptionSuccess(SetSessionDescriptionObserver* observer,
                                        const rtc::Location& location);
  void PostSetSessionDescriptionFailure(SetSessionDescriptionObserver* observer,
                                        const std::string& error);
  void PostCreateSessionDescriptionFailure(CreateSessionDescriptionObserver* observer,
                                           const std::string& error);
  void OnSetDescriptionMessage(rtc::Message* message);
  void OnCreateDescriptionFailureMessage(rtc::Message* message);

  // Senders of local tracks.
  void OnAudioTrackAdded(AudioTrackInterface* track, MediaStreamInterface* stream);
  void OnAudioTrackRemoved(AudioTrackInterface* track, MediaStreamInterface* stream);
  void OnVideoTrackAdded(VideoTrackInterface* track, MediaStreamInterface* stream);
  void OnVideoTrackRemoved(VideoTrackInterface* track, MediaStreamInterface* stream);
  // A sender made by |make| for a track of a local stream, unless the
  // track has one already.
  void AddSenderOfStreamTrack(MediaStreamTrackInterface* track, MediaStreamInterface* stream,
                              const std::function<RtpSenderInternal*()>& make);
  void RemoveSenderOfTrack(MediaStreamTrackInterface* track);
  SenderProxy* FindSenderForTrack(MediaStreamTrackInterface* track) const;
  SenderProxy* FindSenderById(const std::string& id) const;

  // The tracks of applied descriptions.
  TrackInfos* LocalTracks(cricket::MediaType media_type);
  TrackInfos* RemoteTracks(cricket::MediaType media_type);
  static const TrackInfo* FindTrackInfo(const TrackInfos& infos, const std::string& stream_label,
                                        const std::string& track_id);
  void UpdateLocalTracks(const cricket::StreamParamsVec& streams, cricket::MediaType media_type);
  void OnLocalTrackSeen(const std::string& stream_label, const std::string& track_id,
                        uint32_t ssrc, cricket::MediaType media_type);
  void OnLocalTrackRemoved(const std::string& stream_label, const std::string& track_id,
                           uint32_t ssrc, cricket::MediaType media_type);
  // |new_streams| (may be null) collects the remote streams made here.
  void UpdateRemoteStreamsList(const cricket::StreamParamsVec& streams, bool default_track_needed,
                               cricket::MediaType media_type, StreamCollection* new_streams);
  MediaStreamInterface* FindOrCreateRemoteStream(const std::string& label,
                                                 StreamCollection* new_streams);
  void OnRemoteTrackSeen(MediaStreamInterface* stream, const std::string& track_id, uint32_t ssrc,
                         cricket::MediaType media_type);
  void OnRemoteTrackRemoved(const std::string& stream_label, const std::string& track_id,
                            cricket::MediaType media_type);
  void DestroyReceiver(const std::string& track_id);
  // The tracks of a rejected content.
  void RemoveTracks(cricket::MediaType media_type);
  // Remote streams left without tracks are removed and reported.
  void UpdateEndedRemoteMediaStreams();

  // Data channels.
  rtc::scoped_refptr<DataChannel> InternalCreateDataChannel(const std::string& label,
                                                           const InternalDataChannelInit* config);
  bool HasDataChannels() const;
  void AllocateSctpSidsWhenRoleKnown();
  void AllocateSctpSids(rtc::SSLRole role);
  void OnSctpDataChannelClosed(DataChannel* channel);
  void UpdateLocalRtpDataChannels(const cricket::StreamParamsVec& streams);
  void UpdateRemoteRtpDataChannels(const cricket::StreamParamsVec& streams);
  void CreateRemoteRtpDataChannel(const std::string& label, uint32_t ssrc);
  void UpdateClosingRtpDataChannels(const std::vector<std::string>& active_labels,
                                    bool is_local_update);
  void OnGetStatsMessage(rtc::Message* message);

  // Statistics collectors.
  void CreateStatsCollectors();
  void DestroyStatsCollectors();
  void AddStreamToStats(MediaStreamInterface* stream);
  LocalAudioTrackStats* audio_track_stats();

  // Session events.
  void OnSessionStateChange(WebRtcSession* session, WebRtcSession::State state);
  void OnVoiceChannelCreated();
  void OnVoiceChannelDestroyed();
  void OnVideoChannelCreated();
  void OnVideoChannelDestroyed();
  void SetChannelOnSendersAndReceivers(cricket::MediaType media_type, bool destroyed);
  void OnDataChannelCreated();
  void OnDataChannelDestroyed();
  void OnDataChannelOpenMessage(const std::string& label, const InternalDataChannelInit& config);

  rtc::scoped_refptr<PeerConnectionFactory> factory_;
  PeerConnectionObserver* observer_ = nullptr;
  MetricsObserverInterface* uma_observer_ = nullptr;
  std::unique_ptr<RtcEventLog> event_log_;
  SignalingState signaling_state_ = kStable;
  IceConnectionState ice_connection_state_ = kIceConnectionNew;
  IceGatheringState ice_gathering_state_ = kIceGatheringNew;
  RTCConfiguration configuration_;
  std::unique_ptr<cricket::PortAllocator> port_allocator_;
  std::string rtcp_cname_;
  rtc::scoped_refptr<StreamCollection> local_streams_;
  rtc::scoped_refptr<StreamCollection> remote_streams_;
  std::vector<std::unique_ptr<MediaStreamObserver>> stream_observers_;
  TrackInfos remote_audio_tracks_;
  TrackInfos remote_video_tracks_;
  TrackInfos local_audio_tracks_;
  TrackInfos local_video_tracks_;
  SctpSidAllocator sid_allocator_;
  std::map<std::string, rtc::scoped_refptr<DataChannel>> rtp_data_channels_;
  std::vector<rtc::scoped_refptr<DataChannel>> sctp_data_channels_;
  std::vector<rtc::scoped_refptr<DataChannel>> sctp_data_channels_to_free_;
  bool remote_peer_supports_msid_ = false;
  std::unique_ptr<Call> call_;
  std::unique_ptr<WebRtcSession> session_;
  std::unique_ptr<StatsCollector> stats_;
  rtc::scoped_refptr<RTCStatsCollector> stats_collector_;
  std::vector<rtc::scoped_refptr<SenderProxy>> senders_;
  std::vector<rtc::scoped_refptr<ReceiverProxy>> receivers_;
  // Set while the destructor runs: callbacks from what it tears down are
  // refused rather than run on half-destroyed members.
  bool destroying_ = false;
};

}  // namespace webrtc

#endif  // WEBRTC_PC_PEERCONNECTION_H_

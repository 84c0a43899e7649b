#ifndef WEBRTC_PC_WEBRTCSESSION_H_
#define WEBRTC_PC_WEBRTCSESSION_H_

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "webrtc/api/jsep.h"
#include "webrtc/api/mediaconstraints/rtcconfiguration.h"
#include "webrtc/api/peerconnectioninterface.h"
#include "webrtc/api/umametrics.h"
#include "webrtc/call/call.h"
#include "webrtc/media/base/audiooptions.h"
#include "webrtc/media/base/mediachannel.h"
#include "webrtc/p2p/base/candidate.h"
#include "webrtc/p2p/base/icetransportinternal.h"
#include "webrtc/p2p/base/sessiondescription.h"
#include "webrtc/pc/contentaction.h"
#include "webrtc/pc/contentsource.h"
#include "webrtc/pc/datachannel.h"
#include "webrtc/pc/iceobserver.h"
#include "webrtc/pc/jseptransport.h"
#include "webrtc/pc/mediasessionoptions.h"
#include "webrtc/pc/sctptransportinternal.h"
#include "webrtc/pc/transportcontroller.h"
#include "webrtc/pc/webrtcsessiondescriptionfactory.h"
#include "webrtc/rtc_base/asyncinvoker.h"
#include "webrtc/rtc_base/copyonwritebuffer.h"
#include "webrtc/rtc_base/rtccertificate.h"
#include "webrtc/rtc_base/rtccertificategenerator.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/sslidentity.h"
#include "webrtc/rtc_base/sslstreamadapter.h"
#include "webrtc/rtc_base/thread.h"

namespace cricket {
class BaseChannel;
class ChannelManager;
class PortAllocator;
class RtpDataChannel;
class VideoChannel;
class VoiceChannel;
}  // namespace cricket

namespace webrtc {

class RtcEventLog;

// The transport names of the session's contents, per channel kind.
struct ChannelNamePair {
  ChannelNamePair(const std::string& content_name,
                  const std::string& transport_name)
      : content_name(content_name), transport_name(transport_name) {}
  std::string content_name;
  std::string transport_name;
};

struct ChannelNamePairs {
  std::optional<ChannelNamePair> voice;
  std::optional<ChannelNamePair> video;
  std::optional<ChannelNamePair> data;
};

// The transport statistics of a session: content name -> transport name,
// transport name -> its statistics.
struct SessionStats {
  std::map<std::string, std::string> proxy_to_transport;
  std::map<std::string, cricket::TransportStats> transport_stats;
};

// The offer/answer machinery below one peer connection: the session state
// machine with its sticky error, the four descriptions, the transport
// controller (owned), the voice, video and data channels made from the
// descriptions, remote ICE candidates, the data transport of data channels
// and the statistics paths.
//
// Every operation runs on the signalling thread, except GetStats (any
// thread, the work on the network thread), GetCallStats (any thread, the
// work on the worker thread) and the _n / _w handlers. The session is
// ICE-controlling from construction, whichever side offers.
class WebRtcSession : public DataChannelProviderInterface,
                      public DescriptionFactorySession,
                      public sigslot::has_slots<> {
 public:
  enum State {
    STATE_INIT = 0,
    STATE_SENTOFFER = 1,
    STATE_RECEIVEDOFFER = 2,
    STATE_SENTPRANSWER = 3,
    STATE_RECEIVEDPRANSWER = 4,
    STATE_INPROGRESS = 5,
    STATE_CLOSED = 6,
  };

  enum Error {
    ERROR_NONE = 0,
    ERROR_CONTENT = 1,    // a channel refused its content
    ERROR_TRANSPORT = 2,  // DTLS-SRTP could not be set up
  };

  // Kind of the data channels of this session.
  enum DataChannelType { DCT_NONE = 0, DCT_RTP = 1, DCT_SCTP = 2 };

  // |event_log| and |port_allocator| are not used. |transport_controller|
  // and |sctp_factory| (may be null) are taken over.
  WebRtcSession(Call* call, cricket::ChannelManager* channel_manager,
                const cricket::MediaConfig& media_config,
                RtcEventLog* event_log, rtc::Thread* network_thread,
                rtc::Thread* worker_thread, rtc::Thread* signaling_thread,
                cricket::PortAllocator* port_allocator,
                std::unique_ptr<cricket::TransportController>
                    transport_controller,
                std::unique_ptr<cricket::SctpTransportInternalFactory>
                    sctp_factory);
  WebRtcSession(const WebRtcSession&) = delete;
  WebRtcSession& operator=(const WebRtcSession&) = delete;
  ~WebRtcSession() override;

  // Always true.
  bool Initialize(
      const PeerConnectionFactoryInterface::Options& options,
      std::unique_ptr<rtc::RTCCertificateGenerator> cert_generator,
      const RTCConfiguration& rtc_configuration);
  // State closed, every channel and the SCTP transport gone, the call
  // forgotten; the descriptions stay.
  void Close();

  // The name texts of states and errors; empty for unknown values.
  static std::string GetStateString(State state);
  static std::string GetErrorString(Error error);

  // Virtual where the statistics collectors' tests script a session.
  virtual const std::string& id() const { return sid_; }
  virtual bool initial_offerer() const { return initial_offerer_; }
  virtual State state() const { return state_; }
  Error error() const { return error_; }
  const std::string& error_desc() const { return error_desc_; }
  PeerConnectionInterface::IceConnectionState ice_connection_state() const {
    return ice_connection_state_;
  }
  DataChannelType data_channel_type() const { return data_channel_type_; }
  cricket::TransportController* transport_controller() const {
    return transport_controller_.get();
  }
  virtual rtc::Thread* network_thread() const { return network_thread_; }
  virtual rtc::Thread* worker_thread() const { return worker_thread_; }
  virtual rtc::Thread* signaling_thread() const { return signaling_thread_; }
  void set_ice_observer(IceObserver* observer) { ice_observer_ = observer; }
  void set_metrics_observer(MetricsObserverInterface* metrics_observer) {
    metrics_observer_ = metrics_observer;
  }

  // The pending description when there is one, else the current one.
  const SessionDescriptionInterface* local_description() const {
    return pending_local_description_ ? pending_local_description_.get()
                                      : current_local_description_.get();
  }
  const SessionDescriptionInterface* remote_description() const {
    return pending_remote_description_ ? pending_remote_description_.get()
                                       : current_remote_description_.get();
  }
  const SessionDescriptionInterface* current_local_description()
      const override {
    return current_local_description_.get();
  }
  const SessionDescriptionInterface* pending_local_description()
      const override {
    return pending_local_description_.get();
  }
  const SessionDescriptionInterface* current_remote_description()
      const override {
    return current_remote_description_.get();
  }
  const SessionDescriptionInterface* pending_remote_description()
      const override {
    return pending_remote_description_.get();
  }

  // Offer and answer creation, answered later through |observer|.
  void CreateOffer(
      CreateSessionDescriptionObserver* observer,
      const PeerConnectionInterface::RTCOfferAnswerOptions& options,
      const cricket::MediaSessionOptions& session_options);
  void CreateAnswer(CreateSessionDescriptionObserver* observer,
                    const cricket::MediaSessionOptions& session_options);
  // False, with the reason in |err_desc| (may be null), when refused.
  bool SetLocalDescription(std::unique_ptr<SessionDescriptionInterface> desc,
                           std::string* err_desc);
  bool SetRemoteDescription(std::unique_ptr<SessionDescriptionInterface> desc,
                            std::string* err_desc);

  // Whether the remote side's last offer restarted ICE of this content.
  bool IceRestartPending(const std::string& content_name) const override;
  bool NeedsIceRestart(const std::string& content_name) const override;
  void SetNeedsIceRestartFlag();
  // False until both descriptions are applied.
  bool GetSslRole(const std::string& content_name,
                  rtc::SSLRole* role) override;
  bool GetSctpSslRole(rtc::SSLRole* role);
  void SetIceConfig(const cricket::IceConfig& config);
  cricket::IceConfig ParseIceConfig(
      const RTCConfiguration& config) const;
  void MaybeStartGathering();

  // Remote candidates. False when the candidate cannot be taken; a
  // candidate for a transport not ready yet is kept and true.
  bool ProcessIceMessage(const IceCandidateInterface* ice_candidate);
  bool RemoveRemoteIceCandidates(
      const std::vector<cricket::Candidate>& candidates);

  // The audio target bitrate of one send SSRC; nothing without a voice
  // channel.
  void SetAudioTargetBps(uint32_t ssrc, int target_bps);

  // The channels, each null when there is none.
  virtual cricket::VoiceChannel* voice_channel() { return voice_channel_; }
  virtual cricket::VideoChannel* video_channel() { return video_channel_; }
  virtual cricket::RtpDataChannel* rtp_data_channel() {
    return rtp_data_channel_;
  }
  virtual std::optional<std::string> sctp_content_name() const {
    return sctp_content_name_;
  }
  virtual std::optional<std::string> sctp_transport_name() const {
    return sctp_transport_name_;
  }
  // The channel of a content, or null.
  cricket::BaseChannel* GetChannel(const std::string& content_name);
  // The transport name of a content's channel; empty without one.
  std::string GetTransportName(const std::string& content_name);

  // DataChannelProviderInterface.
  bool SendData(const cricket::SendDataParams& params,
                const rtc::CopyOnWriteBuffer& payload,
                cricket::SendDataResult* result) override;
  bool ConnectDataChannel(DataChannel* webrtc_data_channel) override;
  void DisconnectDataChannel(DataChannel* webrtc_data_channel) override;
  void AddSctpDataStream(int sid) override;
  void RemoveSctpDataStream(int sid) override;
  bool ReadyToSendData() const override;

  // Statistics.
  virtual bool GetLocalTrackIdBySsrc(uint32_t ssrc, std::string* track_id);
  virtual bool GetRemoteTrackIdBySsrc(uint32_t ssrc, std::string* track_id);
  // The call's statistics as the reader holding |cursor| sees them (each
  // reader keeps its own, so no reader takes another's round-trip peak);
  // default ones without a call. Any thread.
  virtual Call::Stats GetCallStats(CallStatsCursor* cursor);
  // Null when a named transport has no statistics. Any thread.
  virtual std::unique_ptr<SessionStats> GetStats(
      const ChannelNamePairs& channel_name_pairs);
  virtual std::unique_ptr<SessionStats> GetStats_s();
  // On the network thread.
  virtual std::unique_ptr<SessionStats> GetStats_n(
      const ChannelNamePairs& channel_name_pairs);
  virtual ChannelNamePairs GetChannelNamePairs();
  virtual bool GetLocalCertificate(
      const std::string& transport_name,
      rtc::scoped_refptr<rtc::RTCCertificate>* certificate);
  virtual std::unique_ptr<rtc::SSLCertificate> GetRemoteSSLCertificate(
      const std::string& transport_name);

  // The state changes only when |state| differs; SignalStateChanged
  // follows. The first text of an error value stays.
  virtual void SetState(State state);
  virtual void SetError(Error error, const std::string& error_desc);

  sigslot::signal2<WebRtcSession*, State> SignalStateChanged;
  sigslot::signal0<> SignalVoiceChannelCreated;
  sigslot::signal0<> SignalVoiceChannelDestroyed;
  sigslot::signal0<> SignalVideoChannelCreated;
  sigslot::signal0<> SignalVideoChannelDestroyed;
  sigslot::signal0<> SignalDataChannelCreated;
  sigslot::signal0<> SignalDataChannelDestroyed;
  // A data channel the remote side opened: (label, settings).
  sigslot::signal2<const std::string&, const InternalDataChannelInit&>
      SignalDataChannelOpenMessage;
  // The SCTP transport's events, on the signalling thread.
  sigslot::signal1<bool> SignalSctpReadyToSendData;
  sigslot::signal2<const cricket::ReceiveDataParams&,
                   const rtc::CopyOnWriteBuffer&>
      SignalSctpDataReceived;
  sigslot::signal1<int> SignalSctpStreamClosedRemotely;

 private:
  // Descriptions and states (webrtcsession.cc).
  // Any type text but "pranswer" and "answer" counts as an offer.
  static cricket::ContentAction GetAction(const std::string& type);
  bool ValidateSessionDescription(const SessionDescriptionInterface* desc,
                                  cricket::ContentSource source,
                                  std::string* err_desc);
  bool ValidateDtlsAndSdes(const cricket::SessionDescription* desc,
                           std::string* reason) const;
  bool ValidateIceCredentials(const cricket::SessionDescription* desc) const;
  bool MlinesMatchOffer(const SessionDescriptionInterface* answer,
                        cricket::ContentSource source) const;
  bool UpdateSessionState(cricket::ContentAction action,
                          cricket::ContentSource source, std::string* err_desc);
  // A channel's refusal becomes the session error ERROR_CONTENT.
  bool CheckMediaPushdown(cricket::ContentAction action,
                          cricket::ContentSource source,
                          const std::string& type, std::string* err_desc);
  bool FailDescription(cricket::ContentSource source, const std::string& type,
                       const std::string& reason, std::string* err_desc);
  std::string GetSessionErrorMsg() const;
  class DescriptionSlots;
  // Stores a validated description in its slot and gives it to the
  // channels and transports; false, with the reason, when refused.
  bool ApplyDescription(DescriptionSlots* slots,
                        std::unique_ptr<SessionDescriptionInterface> desc,
                        cricket::ContentSource source, std::string* err_desc);
  bool CheckForRemoteIceRestart(const SessionDescriptionInterface* old_desc,
                                const SessionDescriptionInterface* new_desc,
                                const std::string& content_name) const;
  bool SrtpRequired() const;
  void OnCertificateReady(
      const rtc::scoped_refptr<rtc::RTCCertificate>& certificate);

  // Channels, BUNDLE and transports (webrtcsession_channels.cc).
  bool CreateChannels(const cricket::SessionDescription* desc);
  void RemoveUnusedChannels(const cricket::SessionDescription* desc);
  bool PushdownTransportDescription(cricket::ContentSource source,
                                    cricket::ContentAction action,
                                    std::string* error_desc);
  bool PushdownMediaDescription(cricket::ContentAction action,
                                cricket::ContentSource source,
                                std::string* err);
  bool EnableBundle(const cricket::ContentGroup& bundle);
  bool ValidateBundleSettings(const cricket::SessionDescription* desc) const;
  void EnableChannels();
  const std::string* GetBundleTransportName(
      const cricket::SessionContent* content,
      const cricket::ContentGroup* bundle);
  bool CreateVoiceChannel(const cricket::SessionContent* content,
                          const std::string* bundle_transport);
  bool CreateVideoChannel(const cricket::SessionContent* content,
                          const std::string* bundle_transport);
  bool CreateDataChannel(const cricket::SessionContent* content,
                         const std::string* bundle_transport);
  // The RTP and, unless rtcp-mux is required, the RTCP transport of a new
  // channel; false, nothing kept, when the transports cannot be made.
  bool CreateChannelTransports(const std::string& transport_name,
                               cricket::DtlsTransportInternal** rtp,
                               cricket::DtlsTransportInternal** rtcp);
  void ReleaseChannelTransports(const std::string& transport_name,
                                bool had_rtcp);
  // Makes a channel over the RTP and RTCP transports it is given.
  using MakeChannel = std::function<cricket::BaseChannel*(
      cricket::DtlsTransportInternal* rtp,
      cricket::DtlsTransportInternal* rtcp)>;
  // A new channel of |content| on its transports with the session's
  // handlers connected; null, the transports released, when none is made.
  cricket::BaseChannel* CreateChannel(const cricket::SessionContent* content,
                                      const std::string* bundle_transport,
                                      const MakeChannel& make);
  void DestroyVoiceChannel();
  void DestroyVideoChannel();
  void DestroyDataChannel();
  void DestroySctpTransport();
  void DestroyRtcpTransport_n(const std::string& transport_name);
  void OnDtlsSrtpSetupFailure(cricket::BaseChannel* channel, bool rtcp);
  void OnSentPacket_w(const rtc::SentPacket& sent_packet);

  // ICE candidates and ICE events (webrtcsession_candidates.cc).
  void SetIceConnectionState(
      PeerConnectionInterface::IceConnectionState state);
  bool UseCandidatesInSessionDescription(
      const SessionDescriptionInterface* remote_desc);
  bool UseCandidate(const IceCandidateInterface* candidate);
  bool ReadyToUseRemoteCandidate(const IceCandidateInterface* candidate,
                                 const SessionDescriptionInterface* remote_desc,
                                 bool* valid);
  void OnTransportControllerConnectionState(cricket::IceConnectionState state);
  void OnTransportControllerReceiving(bool receiving);
  void OnTransportControllerGatheringState(cricket::IceGatheringState state);
  void OnTransportControllerCandidatesGathered(
      const std::string& transport_name,
      const cricket::Candidates& candidates);
  void OnTransportControllerCandidatesRemoved(
      const cricket::Candidates& candidates);
  void OnTransportControllerDtlsHandshakeError(rtc::SSLHandshakeError error);
  void OnTransportControllerRtcError(const cricket::ZephrinRtcError& error);

  // SCTP data transport (webrtcsession_data.cc).
  bool CreateSctpTransport_n(const std::string& content_name,
                             const std::string& transport_name);
  void ChangeSctpTransport_n(const std::string& transport_name);
  void DestroySctpTransport_n();
  bool PushdownSctpParameters_n(cricket::ContentSource source);
  void OnSctpTransportReadyToSendData_n();
  void OnSctpTransportDataReceived_n(const cricket::ReceiveDataParams& params,
                                     const rtc::CopyOnWriteBuffer& payload);
  void OnSctpTransportDataReceived_s(const cricket::ReceiveDataParams& params,
                                     const rtc::CopyOnWriteBuffer& payload);
  void OnSctpStreamClosedRemotely_n(int sid);

  // Statistics (webrtcsession_stats.cc).
  void ReportTransportStats();
  void ReportBestConnectionState(const cricket::TransportStats& stats);
  void ReportNegotiatedCiphers(const cricket::TransportStats& stats);

  rtc::Thread* const network_thread_;
  rtc::Thread* const worker_thread_;
  rtc::Thread* const signaling_thread_;

  State state_ = STATE_INIT;
  Error error_ = ERROR_NONE;
  std::string error_desc_;
  const std::string sid_;
  bool initial_offerer_ = false;

  const std::unique_ptr<cricket::TransportController> transport_controller_;
  const std::unique_ptr<cricket::SctpTransportInternalFactory> sctp_factory_;
  const cricket::MediaConfig media_config_;
  // Read on the worker thread; Close clears it there.
  Call* call_;
  // Owned; made and destroyed through the channel manager.
  cricket::VoiceChannel* voice_channel_ = nullptr;
  cricket::VideoChannel* video_channel_ = nullptr;
  cricket::RtpDataChannel* rtp_data_channel_ = nullptr;
  // Network thread, except the names and the ready flag (signalling).
  std::unique_ptr<cricket::SctpTransportInternal> sctp_transport_;
  std::optional<std::string> sctp_transport_name_;
  std::optional<std::string> sctp_content_name_;
  bool sctp_ready_to_send_data_ = false;
  std::unique_ptr<rtc::AsyncInvoker> sctp_invoker_;
  cricket::ChannelManager* const channel_manager_;
  IceObserver* ice_observer_ = nullptr;
  PeerConnectionInterface::IceConnectionState ice_connection_state_ =
      PeerConnectionInterface::kIceConnectionNew;
  bool ice_connection_receiving_ = true;
  std::unique_ptr<SessionDescriptionInterface> current_local_description_;
  std::unique_ptr<SessionDescriptionInterface> pending_local_description_;
  std::unique_ptr<SessionDescriptionInterface> current_remote_description_;
  std::unique_ptr<SessionDescriptionInterface> pending_remote_description_;
  bool dtls_enabled_ = false;
  DataChannelType data_channel_type_ = DCT_NONE;
  std::set<std::string> pending_ice_restarts_;
  std::unique_ptr<WebRtcSessionDescriptionFactory> webrtc_session_desc_factory_;
  cricket::AudioOptions audio_options_;
  cricket::VideoOptions video_options_;
  MetricsObserverInterface* metrics_observer_ = nullptr;
  RTCConfiguration::BundlePolicy bundle_policy_ =
      RTCConfiguration::kBundlePolicyBalanced;
  RTCConfiguration::RtcpMuxPolicy rtcp_mux_policy_ =
      RTCConfiguration::kRtcpMuxPolicyRequire;
};

}  // namespace webrtc

#endif  // WEBRTC_PC_WEBRTCSESSION_H_

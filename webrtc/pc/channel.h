#ifndef WEBRTC_PC_CHANNEL_H_
#define WEBRTC_PC_CHANNEL_H_

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "webrtc/api/mediatypes.h"
#include "webrtc/api/rtpparameters.h"
#include "webrtc/media/base/mediachannel.h"
#include "webrtc/media/base/streamparams.h"
#include "webrtc/p2p/base/dtlstransportinternal.h"
#include "webrtc/p2p/base/sessiondescription.h"
#include "webrtc/pc/contentaction.h"
#include "webrtc/pc/contentsource.h"
#include "webrtc/pc/firstpackettracker.h"
#include "webrtc/pc/mediacontentdescription.h"
#include "webrtc/pc/rtcpmuxfilter.h"
#include "webrtc/pc/rtptransport.h"
#include "webrtc/pc/srtpfilter.h"
#include "webrtc/rtc_base/asyncinvoker.h"
#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/thread.h"

namespace cricket {

// The common part of the voice, video and RTP data channels: one negotiated
// content between its transports (below) and one media channel of the media
// engine (above), on three threads:
//   worker (_w)     the media channel, contents, streams, enabling;
//   network (_n)    transports, SRTP, the RTCP-mux filter, every packet;
//   signalling      the four per-channel notices.
// Calls from any thread block until their step has run on the worker or
// network thread; the worker thread blocks on the network thread the same
// way; the network thread never waits: what it tells the worker thread is
// posted. No step that the network thread posts to the worker waits for
// another thread: the worker serves blocking calls while it waits, and a
// destroy request served there would destroy the channel under its own
// step. The channel holds no lock.
//
// Outgoing packets: media channel -> SendPacket/SendRtcp (any thread, moved
// to the network thread) -> SRTP protect -> RtpTransport. Incoming: the
// RtpTransport -> OnPacketReceived (network) -> SRTP unprotect -> posted to
// the media channel on the worker thread.
class BaseChannel : public rtc::MessageHandler,
                    public sigslot::has_slots<>,
                    public MediaChannel::NetworkInterface {
 public:
  // Ids of the channel's messages; the subclasses' ids share the numbering.
  enum MessageId {
    MSG_SEND_RTP_PACKET = 2,
    MSG_SEND_RTCP_PACKET = 3,
    MSG_READYTOSENDDATA = 5,
    MSG_DATARECEIVED = 6,
    MSG_FIRSTPACKETRECEIVED = 7,
    MSG_FIRSTPACKETSENT = 8,
    MSG_SRTP_AUTH_FAILED = 9,
  };

  // On the worker thread; the channel owns |media_channel|.
  BaseChannel(rtc::Thread* worker_thread, rtc::Thread* network_thread,
              rtc::Thread* signaling_thread,
              std::unique_ptr<MediaChannel> media_channel,
              const std::string& content_name, bool rtcp_mux_required,
              bool srtp_required);
  BaseChannel(const BaseChannel&) = delete;
  BaseChannel& operator=(const BaseChannel&) = delete;
  // On the worker thread.
  ~BaseChannel() override;

  // Binds the transports (RTCP ones may be null) and attaches the media
  // channel; always true. Worker thread.
  bool Init_w(DtlsTransportInternal* rtp_dtls_transport,
              DtlsTransportInternal* rtcp_dtls_transport,
              rtc::PacketTransportInternal* rtp_packet_transport,
              rtc::PacketTransportInternal* rtcp_packet_transport);
  // Detaches the media channel, sends pending RTCP, drops pending RTP and
  // unbinds the transports. Worker thread; may run more than once.
  void Deinit();
  // Rebinds to new DTLS transports (the RTCP one may be null).
  void SetTransports(DtlsTransportInternal* rtp_dtls_transport,
                     DtlsTransportInternal* rtcp_dtls_transport);
  // Always true.
  bool Enable(bool enable);

  // The subclass's content step on the worker thread.
  bool SetLocalContent(const MediaContentDescription* content,
                       ContentAction action, std::string* error_desc);
  bool SetRemoteContent(const MediaContentDescription* content,
                        ContentAction action, std::string* error_desc);
  // Applies the description's first content of this channel's type; true
  // without touching the channel when there is none or it is rejected.
  bool PushdownLocalDescription(const SessionDescription* description,
                                ContentAction action, std::string* error_desc);
  bool PushdownRemoteDescription(const SessionDescription* description,
                                 ContentAction action,
                                 std::string* error_desc);

  // Remembered and applied to every transport of that type bound later;
  // the bound transport's result, -1 when none is bound or the type is
  // unknown.
  int SetOption(SocketType type, rtc::Socket::Option option,
                int value) override;
  // The ICE transport's statistics; false without an RTP DTLS transport.
  // Network thread.
  virtual bool GetConnectionStats(ConnectionInfos* infos);

  // Outgoing packets from the media channel, on any thread. A send posted
  // from another thread reports true; its outcome is only logged.
  bool SendPacket(rtc::CopyOnWriteBuffer* packet,
                  const rtc::PacketOptions& options) override;
  bool SendRtcp(rtc::CopyOnWriteBuffer* packet,
                const rtc::PacketOptions& options) override;

  virtual MediaType media_type() const = 0;
  MediaChannel* media_channel() const { return media_channel_.get(); }
  const std::string& content_name() const { return content_name_; }
  // Network thread.
  const std::string& transport_name() const { return transport_name_; }
  DtlsTransportInternal* rtp_dtls_transport() const {
    return rtp_dtls_transport_;
  }
  DtlsTransportInternal* rtcp_dtls_transport() const {
    return rtcp_dtls_transport_;
  }
  // Worker thread.
  const StreamParamsVec& local_streams() const { return local_streams_; }
  const StreamParamsVec& remote_streams() const { return remote_streams_; }
  bool enabled() const { return enabled_; }
  // Shared with the RTP senders and receivers, which Clear their SSRC.
  const std::shared_ptr<FirstPacketTracker>& received_packet_tracker() const {
    return received_packet_tracker_;
  }
  const std::shared_ptr<FirstPacketTracker>& sent_packet_tracker() const {
    return sent_packet_tracker_;
  }
  // Network thread.
  bool writable() const { return writable_; }
  bool srtp_active() const { return srtp_filter_.IsActive(); }
  bool dtls_keyed() const { return dtls_keyed_; }
  rtc::PacketTransportInternal* rtcp_packet_transport() const {
    return rtp_transport_.GetRtcpPacketTransport();
  }

  // (channel, rtcp) on the signalling thread.
  sigslot::signal2<BaseChannel*, bool> SignalDtlsSrtpSetupFailure;
  // (channel, SSRC) on the signalling thread.
  sigslot::signal2<BaseChannel*, uint32_t> SignalFirstPacketReceived;
  sigslot::signal2<BaseChannel*, uint32_t> SignalFirstPacketSent;
  sigslot::signal2<BaseChannel*, uint32_t> SignalSrtpAuthenticationCheckFailed;
  // On the worker thread.
  sigslot::signal1<const rtc::SentPacket&> SignalSentPacket;
  // (transport name) on the network thread, once the RTCP transport is
  // no longer needed.
  sigslot::signal1<const std::string&> SignalRtcpMuxFullyActive;

 protected:
  rtc::Thread* worker_thread() const { return worker_thread_; }
  rtc::Thread* network_thread() const { return network_thread_; }
  rtc::Thread* signaling_thread() const { return signaling_thread_; }

  void OnMessage(rtc::Message* message) override;
  virtual void OnPacketReceived(bool rtcp, rtc::CopyOnWriteBuffer* packet,
                                const rtc::PacketTime& packet_time);

  // Sets the media channel's receiving and sending from the channel's
  // state. Worker thread.
  virtual void UpdateMediaSendRecvState_w() = 0;
  virtual const SessionContent* GetFirstContent(
      const SessionDescription* description) = 0;
  virtual bool SetLocalContent_w(const MediaContentDescription* content,
                                 ContentAction action,
                                 std::string* error_desc) = 0;
  virtual bool SetRemoteContent_w(const MediaContentDescription* content,
                                  ContentAction action,
                                  std::string* error_desc) = 0;

  // Worker-thread steps of the subclasses.
  bool IsReadyToReceiveMedia_w() const;
  bool IsReadyToSendMedia_w() const;
  void DisableMedia_w();
  MediaDirection local_content_direction() const {
    return local_content_direction_;
  }
  MediaDirection remote_content_direction() const {
    return remote_content_direction_;
  }
  void set_local_content_direction(MediaDirection direction) {
    local_content_direction_ = direction;
  }
  void set_remote_content_direction(MediaDirection direction) {
    remote_content_direction_ = direction;
  }
  // The content's header extensions that may reach the transport and the
  // media channel: encrypted bindings only when the RTP DTLS transport
  // allows them.
  std::vector<webrtc::RtpExtension> GetFilteredRtpHeaderExtensions(
      const std::vector<webrtc::RtpExtension>& extensions);
  // SDES crypto, encrypted header-extension ids and RTCP mux of a content.
  bool SetRtpTransportParameters(
      const MediaContentDescription* content, ContentAction action,
      ContentSource source,
      const std::vector<webrtc::RtpExtension>& extensions,
      std::string* error_desc);
  bool UpdateLocalStreams_w(const StreamParamsVec& streams,
                            ContentAction action, std::string* error_desc);
  bool UpdateRemoteStreams_w(const StreamParamsVec& streams,
                             ContentAction action, std::string* error_desc);

 private:
  // Transports (network thread).
  void SetTransports_n(DtlsTransportInternal* rtp_dtls_transport,
                       DtlsTransportInternal* rtcp_dtls_transport,
                       rtc::PacketTransportInternal* rtp_packet_transport,
                       rtc::PacketTransportInternal* rtcp_packet_transport);
  void SetTransport_n(bool rtcp, DtlsTransportInternal* new_dtls_transport,
                      rtc::PacketTransportInternal* new_packet_transport);
  void ConnectToDtlsTransport(DtlsTransportInternal* transport);
  void DisconnectFromDtlsTransport(DtlsTransportInternal* transport);
  void ConnectToPacketTransport(rtc::PacketTransportInternal* transport);
  void DisconnectFromPacketTransport(rtc::PacketTransportInternal* transport);
  // Leaves the bound transport of that kind, DTLS or plain.
  void DisconnectFromTransport(bool rtcp);
  void DisconnectTransportChannels_n();
  void FlushRtcpMessages_n();
  int SetOption_n(SocketType type, rtc::Socket::Option option, int value);

  // Writability and routes (network thread).
  void OnWritableState(rtc::PacketTransportInternal* transport);
  void OnDtlsState(DtlsTransportInternal* transport, DtlsTransportState state);
  void OnTransportReadyToSend(bool ready);
  void OnSelectedCandidatePairChanged(IceTransportInternal* ice_transport,
                                      CandidatePairInterface* pair,
                                      int last_sent_packet_id,
                                      bool ready_to_send);
  void UpdateWritableState_n();
  void ChannelWritable_n();
  void ChannelNotWritable_n();
  void UpdateMediaSendRecvState();
  void UpdateTransportOverhead();
  bool ShouldSetupDtlsSrtp_n() const;
  // Copies the network thread's part of the send readiness for the worker.
  void UpdateNetworkReadyToSend_n();

  // Packets.
  bool SendPacket(bool rtcp, rtc::CopyOnWriteBuffer* packet,
                  const rtc::PacketOptions& options);
  void UnprotectRtp_n(rtc::CopyOnWriteBuffer* packet, uint32_t ssrc,
                      bool* drop);
  void CountRtpUnprotectFailure_n(const rtc::CopyOnWriteBuffer& packet);
  void ProcessPacket(bool rtcp, const rtc::CopyOnWriteBuffer& packet,
                     const rtc::PacketTime& packet_time);
  void PostSsrcMessage(MessageId id, uint32_t ssrc);
  void SignalSentPacket_n(rtc::PacketTransportInternal* transport,
                          const rtc::SentPacket& sent_packet);

  // Content (network thread, reached from the worker's content steps).
  bool SetRtpTransportParameters_n(const MediaContentDescription* content,
                                   ContentAction action, ContentSource source,
                                   const std::vector<int>& encrypted_ids,
                                   std::string* error_desc);
  bool SetSrtp_n(const std::vector<CryptoParams>& cryptos,
                 ContentAction action, ContentSource source,
                 const std::vector<int>& encrypted_ids,
                 std::string* error_desc);
  bool SetRtcpMux_n(bool enable, ContentAction action, ContentSource source,
                    std::string* error_desc);
  void MaybeSetupDtlsSrtp_n();
  bool SetupDtlsSrtp_n(bool rtcp);
  void SignalDtlsSrtpSetupFailure_n(bool rtcp);
  bool AddRecvStream_w(const StreamParams& stream);
  bool RemoveRecvStream_w(uint32_t ssrc);
  void EnableMedia_w();

  rtc::Thread* const worker_thread_;
  rtc::Thread* const network_thread_;
  rtc::Thread* const signaling_thread_;
  rtc::AsyncInvoker invoker_;

  const std::string content_name_;
  std::string transport_name_;
  const bool rtcp_mux_required_;
  DtlsTransportInternal* rtp_dtls_transport_ = nullptr;
  DtlsTransportInternal* rtcp_dtls_transport_ = nullptr;
  webrtc::RtpTransport rtp_transport_;
  std::vector<std::pair<rtc::Socket::Option, int>> socket_options_;
  std::vector<std::pair<rtc::Socket::Option, int>> rtcp_socket_options_;
  SrtpFilter srtp_filter_;
  RtcpMuxFilter rtcp_mux_filter_;
  bool writable_ = false;
  bool was_ever_writable_ = false;
  bool dtls_keyed_ = false;
  const bool srtp_required_;
  // Ever writable, and keyed unless DTLS-SRTP does not apply: written on the
  // network thread, read by the worker without waiting for it.
  std::atomic<bool> network_ready_to_send_{false};

  std::unique_ptr<MediaChannel> media_channel_;
  bool enabled_ = false;
  StreamParamsVec local_streams_;
  StreamParamsVec remote_streams_;
  CandidatePairInterface* selected_candidate_pair_ = nullptr;

  uint64_t srtp_unprotect_error_count_ = 0;
  int64_t srtp_error_log_time_ms_;
  uint64_t srtcp_unprotect_error_count_ = 0;
  int64_t srtcp_error_log_time_ms_;
  const std::shared_ptr<FirstPacketTracker> received_packet_tracker_;
  const std::shared_ptr<FirstPacketTracker> sent_packet_tracker_;
  bool srtp_auth_failure_reported_ = false;

  MediaDirection local_content_direction_ = MD_INACTIVE;
  MediaDirection remote_content_direction_ = MD_INACTIVE;
};

}  // namespace cricket

#endif  // WEBRTC_PC_CHANNEL_H_

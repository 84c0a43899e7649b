#ifndef WEBRTC_MEDIA_ENGINE_WEBRTCVOICEMEDIACHANNEL_H_
#define WEBRTC_MEDIA_ENGINE_WEBRTCVOICEMEDIACHANNEL_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webrtc/api/call/transport.h"
#include "webrtc/call/audio_send_stream.h"
#include "webrtc/call/call.h"
#include "webrtc/media/base/mediachannel.h"
#include "webrtc/media/engine/webrtc_audio_receive_stream.h"
#include "webrtc/media/engine/webrtc_audio_send_stream.h"
#include "webrtc/rtc_base/log_summary.h"
#include "webrtc/rtc_base/mutex.h"

namespace cricket {

class WebRtcVoiceEngine;

// The media side of one audio m-line: one send stream wrapper per local
// SSRC and one receive stream wrapper per remote SSRC, each over a voice
// engine channel and a call-level stream. Worker thread, apart from
// SendRtp/SendRtcp (the call-level streams' threads).
class WebRtcVoiceMediaChannel : public VoiceMediaChannel, public webrtc::Transport {
 public:
  // Streams made for SSRCs nobody announced, kept at most this many.
  static constexpr size_t kMaxUnsignaledRecvStreams = 4;
  // A peer can make up a new SSRC in every packet, and each unsignaled
  // stream costs a voice channel and a decoder: one opens at most this
  // often, packets of other new SSRCs meanwhile are dropped and counted.
  static constexpr int64_t kUnsignaledStreamIntervalMs = 1000;
  // The local SSRC of receive streams while no send stream exists.
  static constexpr uint32_t kDefaultReceiverReportsSsrc = 0xFA17FA17u;

  WebRtcVoiceMediaChannel(WebRtcVoiceEngine* engine, const MediaConfig& config,
                          const AudioOptions& options, webrtc::Call* call);
  ~WebRtcVoiceMediaChannel() override;

  // MediaChannel.
  void SetInterface(NetworkInterface* iface) override;
  void OnPacketReceived(rtc::CopyOnWriteBuffer* packet, const rtc::PacketTime& packet_time,
                        bool replay) override;
  void OnRtcpReceived(rtc::CopyOnWriteBuffer* packet, const rtc::PacketTime& packet_time) override;
  void OnReadyToSend(bool ready) override;
  void OnNetworkRouteChanged(const std::string& transport_name,
                             const rtc::NetworkRoute& route) override;
  void OnTransportOverheadChanged(int overhead) override;
  bool AddSendStream(const StreamParams& stream) override;
  bool RemoveSendStream(uint32_t ssrc) override;
  bool AddRecvStream(const StreamParams& stream) override;
  bool RemoveRecvStream(uint32_t ssrc) override;

  // VoiceMediaChannel.
  bool SetSendParameters(const AudioSendParameters& params) override;
  bool SetRecvParameters(const AudioRecvParameters& params) override;
  void SetPlayout(bool playout) override;
  void SetSend(bool send) override;
  bool SetAudioSend(uint32_t ssrc, bool enable, const AudioOptions* options,
                    AudioSource* source) override;
  bool CanInsertDtmf() override { return dtmf_payload_type_.has_value(); }
  bool InsertDtmf(uint32_t ssrc, int event, int duration_ms) override;
  bool SetOutputVolume(uint32_t ssrc, double volume) override;
  void SetRawAudioSink(uint32_t ssrc, std::unique_ptr<webrtc::AudioSinkInterface> sink) override;
  webrtc::RtpParameters GetRtpSendParameters(uint32_t ssrc) const override;
  bool SetRtpSendParameters(uint32_t ssrc, const webrtc::RtpParameters& parameters) override;
  webrtc::RtpParameters GetRtpReceiveParameters(uint32_t ssrc) const override;
  bool SetRtpReceiveParameters(uint32_t ssrc, const webrtc::RtpParameters& parameters) override;
  void SetAudioSendBitrate(uint32_t ssrc, int bps) override;
  bool GetStats(VoiceMediaInfo* info) override;
  std::vector<RtpSource> GetSources(uint32_t ssrc) const override;

  // 46, expedited forwarding.
  int PreferredDscp() const { return 46; }
  int GetRtpSendTimeExtnId() const { return -1; }
  // (SSRC, level) of every receive stream that plays something.
  void GetActiveStreams(std::vector<std::pair<uint32_t, int>>* actives);
  // The highest output level of the receive streams, 0 without one.
  int GetOutputLevel();
  bool SetOptions(const AudioOptions& options);

  // webrtc::Transport: the streams' packets to the network interface.
  bool SendRtp(const uint8_t* data, size_t len, const webrtc::PacketOptions& options) override;
  bool SendRtcp(const uint8_t* data, size_t len) override;

  // For tests and statistics readers.
  const std::optional<webrtc::AudioSendStream::Config::SendCodecSpec>& send_codec_spec() const {
    return send_codec_spec_;
  }
  std::optional<int> dtmf_payload_type() const { return dtmf_payload_type_; }
  int dtmf_payload_freq() const { return dtmf_payload_freq_; }
  const std::vector<uint32_t>& unsignaled_recv_ssrcs() const { return unsignaled_recv_ssrcs_; }
  const AudioOptions& options() const { return options_; }

 private:
  bool SetSendCodecs(const std::vector<AudioCodec>& codecs);
  bool SetRecvCodecs(const std::vector<AudioCodec>& codecs);
  bool SetMaxSendBitrate(int bps);
  void ChangePlayout(bool playout);
  bool SetLocalSource(uint32_t ssrc, AudioSource* source);
  bool MuteStream(uint32_t ssrc, bool muted);
  int CreateVoEChannel();
  bool DeleteVoEChannel(int channel);
  void OnUnsignaledPacket(rtc::CopyOnWriteBuffer* packet, int64_t packet_time_us, bool replay);
  std::optional<std::string> AudioNetworkAdaptorConfig() const;

  WebRtcVoiceEngine* const engine_;
  webrtc::Call* const call_;
  const bool enable_dscp_;
  mutable rtc::Mutex network_interface_lock_;
  NetworkInterface* network_interface_ = nullptr;  // Under the lock.

  std::vector<AudioCodec> send_codecs_;
  WebRtcAudioReceiveStream::DecoderMap decoder_map_;
  std::vector<AudioCodec> recv_codecs_;
  int max_send_bitrate_bps_ = 0;
  AudioOptions options_;
  std::optional<int> dtmf_payload_type_;
  int dtmf_payload_freq_ = -1;
  bool recv_transport_cc_enabled_;
  bool recv_nack_enabled_ = false;
  bool desired_playout_ = false;
  bool playout_ = false;
  bool send_ = false;
  std::vector<uint32_t> unsignaled_recv_ssrcs_;
  std::optional<int64_t> last_unsignaled_stream_ms_;
  // Packets of new SSRCs dropped while the last unsignaled stream is recent.
  rtc::LogSummary unsignaled_dropped_{10000};
  double default_recv_volume_ = 1.0;
  std::unique_ptr<webrtc::AudioSinkInterface> default_sink_;
  // The sink of the newest unsignaled stream, forwarding to default_sink_.
  std::unique_ptr<webrtc::AudioSinkInterface> default_sink_proxy_;
  uint32_t receiver_reports_ssrc_ = kDefaultReceiverReportsSsrc;
  std::map<uint32_t, std::unique_ptr<WebRtcAudioSendStream>> send_streams_;
  std::vector<webrtc::RtpExtension> send_rtp_extensions_;
  std::map<uint32_t, std::unique_ptr<WebRtcAudioReceiveStream>> recv_streams_;
  std::vector<webrtc::RtpExtension> recv_rtp_extensions_;
  // Sinks handed to one receive stream, kept until replaced or the stream goes.
  std::map<uint32_t, std::unique_ptr<webrtc::AudioSinkInterface>> raw_audio_sinks_;
  std::optional<webrtc::AudioSendStream::Config::SendCodecSpec> send_codec_spec_;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_WEBRTCVOICEMEDIACHANNEL_H_

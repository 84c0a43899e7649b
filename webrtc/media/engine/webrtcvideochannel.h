#ifndef WEBRTC_MEDIA_ENGINE_WEBRTCVIDEOCHANNEL_H_
#define WEBRTC_MEDIA_ENGINE_WEBRTCVIDEOCHANNEL_H_

#include <stdint.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "webrtc/api/call/transport.h"
#include "webrtc/call/call.h"
#include "webrtc/media/base/mediachannel.h"
#include "webrtc/media/engine/video_codec_negotiation.h"
#include "webrtc/media/engine/webrtc_video_receive_stream.h"
#include "webrtc/media/engine/webrtc_video_send_stream.h"
#include "webrtc/media/engine/webrtcvideodecoderfactory.h"
#include "webrtc/media/engine/webrtcvideoencoderfactory.h"
#include "webrtc/rtc_base/mutex.h"

namespace cricket {

class WebRtcVideoChannel;

// Opens a receive stream for the first media packet of an SSRC nobody
// announced, replacing the one it opened before: at most one exists.
class DefaultReceiveStreamHandler {
 public:
  enum class Action { kDeliver, kDrop };

  Action OnUnsignaledSsrc(WebRtcVideoChannel* channel, uint32_t ssrc);
  rtc::VideoSinkInterface<webrtc::VideoFrame>* default_sink() const { return default_sink_.load(); }
  void SetDefaultSink(WebRtcVideoChannel* channel,
                      rtc::VideoSinkInterface<webrtc::VideoFrame>* sink);

 private:
  // Set from the worker, read where unsignaled packets arrive.
  std::atomic<rtc::VideoSinkInterface<webrtc::VideoFrame>*> default_sink_{nullptr};
};

// The media side of one video m-line: one send stream wrapper per local
// stream and one receive stream wrapper per remote stream, each over a
// call-level stream. Worker thread, apart from SendRtp/SendRtcp (the
// call's threads) and the receive streams' frames.
class WebRtcVideoChannel : public VideoMediaChannel, public webrtc::Transport {
 public:
  // The local SSRC of receive streams while no send stream exists.
  static constexpr uint32_t kDefaultRtcpReceiverReportSsrc = 1;
  static constexpr int kVideoRtpBufferSize = 65536;
  static constexpr int64_t kStatsLogIntervalMs = 10000;

  // The external factories (borrowed, outlive the channel; null: the
  // system's own codecs only) make the streams' codecs where they can.
  WebRtcVideoChannel(webrtc::Call* call, const MediaConfig& config, const VideoOptions& options,
                     const std::vector<VideoCodec>& supported_codecs,
                     WebRtcVideoEncoderFactory* external_encoder_factory = nullptr,
                     WebRtcVideoDecoderFactory* external_decoder_factory = nullptr);
  ~WebRtcVideoChannel() override;

  // MediaChannel.
  void SetInterface(NetworkInterface* iface) override;
  void OnPacketReceived(rtc::CopyOnWriteBuffer* packet, const rtc::PacketTime& packet_time,
                        bool replay) override;
  void OnRtcpReceived(rtc::CopyOnWriteBuffer* packet, const rtc::PacketTime& packet_time) override;
  void OnReadyToSend(bool ready) override;
  void OnNetworkRouteChanged(const std::string& transport_name,
                             const rtc::NetworkRoute& route) override;
  void OnTransportOverheadChanged(int overhead) override;
  bool AddSendStream(const StreamParams& sp) override;
  bool RemoveSendStream(uint32_t ssrc) override;
  bool AddRecvStream(const StreamParams& sp) override { return AddRecvStream(sp, false); }
  bool AddRecvStream(const StreamParams& sp, bool default_stream);
  bool RemoveRecvStream(uint32_t ssrc) override;

  // VideoMediaChannel.
  bool SetSendParameters(const VideoSendParameters& params) override;
  bool SetRecvParameters(const VideoRecvParameters& params) override;
  bool SetSend(bool send) override;
  bool SetVideoSend(uint32_t ssrc, bool enable, const VideoOptions* options,
                    rtc::VideoSourceInterface<webrtc::VideoFrame>* source) override;
  bool SetSink(uint32_t ssrc, rtc::VideoSinkInterface<webrtc::VideoFrame>* sink) override;
  webrtc::RtpParameters GetRtpSendParameters(uint32_t ssrc) const override;
  bool SetRtpSendParameters(uint32_t ssrc, const webrtc::RtpParameters& parameters) override;
  webrtc::RtpParameters GetRtpReceiveParameters(uint32_t ssrc) const override;
  bool SetRtpReceiveParameters(uint32_t ssrc, const webrtc::RtpParameters& parameters) override;
  void FillBitrateInfo(BandwidthEstimationInfo* info) override;
  bool GetStats(VideoMediaInfo* info) override;

  // 34, AF41.
  int PreferredDscp() const { return 34; }
  int GetRtpSendTimeExtnId() const { return -1; }
  bool GetSendCodec(VideoCodec* codec);
  // The call-level stream of the receive stream filed under `ssrc`, or null.
  webrtc::VideoReceiveStream* GetReceiveStreamBySsrc(uint32_t ssrc) override;

  // webrtc::Transport: the streams' packets to the network interface.
  bool SendRtp(const uint8_t* data, size_t len, const webrtc::PacketOptions& options) override;
  bool SendRtcp(const uint8_t* data, size_t len) override;

  // For tests.
  const WebRtcVideoReceiveStream* receive_stream(uint32_t ssrc) const;
  const WebRtcVideoSendStream* send_stream(uint32_t ssrc) const;
  uint32_t rtcp_receiver_report_ssrc() const { return rtcp_receiver_report_ssrc_; }
  const webrtc::Call::Config::BitrateConfig& bitrate_config() const { return bitrate_config_; }

 private:
  friend class DefaultReceiveStreamHandler;

  bool ValidateStreamParams(const StreamParams& sp) const;
  void ConfigureReceiverRtp(webrtc::VideoReceiveStream::Config* config,
                            webrtc::FlexfecReceiveConfig* flexfec_config, const StreamParams& sp);
  // The SSRC of the default receive stream, 0 when there is none.
  uint32_t DefaultReceiveStreamSsrc() const;
  bool IsRetransmissionOrFecPayloadType(int payload_type) const;
  webrtc::MediaPacketReceiver::DeliveryStatus Deliver(const rtc::CopyOnWriteBuffer& packet,
                                                      int64_t packet_time_us, bool replay);
  void SetLocalSsrcOfReceiveStreams(uint32_t ssrc);

  webrtc::Call* const call_;
  const bool enable_dscp_;
  const MediaConfig::Video video_config_;
  const VideoOptions default_send_options_;
  const std::vector<VideoCodec> supported_codecs_;
  WebRtcVideoEncoderFactory* const external_encoder_factory_;
  WebRtcVideoDecoderFactory* const external_decoder_factory_;

  mutable rtc::Mutex network_interface_lock_;
  NetworkInterface* network_interface_ = nullptr;  // Under the lock.

  uint32_t rtcp_receiver_report_ssrc_ = kDefaultRtcpReceiverReportSsrc;
  bool sending_ = false;
  DefaultReceiveStreamHandler default_handler_;

  // The stream lock guards the four containers below. It is never held
  // while a stream is added or removed through the public operations.
  mutable rtc::Mutex stream_lock_;
  std::map<uint32_t, std::unique_ptr<WebRtcVideoSendStream>> send_streams_;
  std::map<uint32_t, std::unique_ptr<WebRtcVideoReceiveStream>> receive_streams_;
  std::set<uint32_t> send_ssrcs_;
  std::set<uint32_t> receive_ssrcs_;

  AppliedVideoSendParameters send_applied_;
  AppliedVideoRecvParameters recv_applied_;
  VideoRecvParameters recv_params_;
  webrtc::Call::Config::BitrateConfig bitrate_config_{0, 300000, -1};
  int64_t last_stats_log_ms_ = -1;
  webrtc::CallStatsCursor call_stats_cursor_;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_WEBRTCVIDEOCHANNEL_H_

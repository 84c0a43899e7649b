#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_SENDER_VIDEO_IMPL_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_SENDER_VIDEO_IMPL_H_

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webrtc/modules/rtp_rtcp/source/flexfec_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rsfec_generator.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension_map.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet_to_send.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender_video.h"
#include "webrtc/modules/rtp_rtcp/source/ulpfec_generator.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/rate_statistics.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

// The process-wide switches a video sender follows; unset ones read false,
// except `h5_compatible`, which reads the process's H5 flag.
struct VideoSenderFlags {
  std::function<bool()> h5_compatible;
  // The server switch for adaptive NACK with RS-FEC: RS-FEC packets may be
  // retransmitted and the generator runs on the sender's thread. Read once,
  // when the sender is made.
  std::function<bool()> adapt_nack_rs;
};

// The video sender of one RTP sender: a header template per frame, the
// codec's packetizer, the per-frame header extensions (rotation, content
// type, timing, media extension, the H.264 picture id with the stream's
// packet counter) and one of four paths per packet: plain, RED with ULPFEC,
// FlexFEC (when a FlexFEC sender is given), or RED with RS-FEC (when an
// RS-FEC payload type is set). Under the H5 flag every RED and FEC feature
// is off.
//
// Threads: SendVideo on the encoder's, OnChangedNetworkParameters on the
// pacer's, configuration on the worker. crit_ guards configuration, the FEC
// generators and the network parameters and is taken before the RTP
// sender's locks; packets go to SendToNetwork outside it (without a pacer
// that calls OnChangedNetworkParameters back). stats_crit_ guards the rates.
class RTPSenderVideoImpl : public RTPSenderVideo {
 public:
  static constexpr int kKeyFrame = 3;
  static constexpr int kDeltaFrame = 4;
  static constexpr int kLayers = 4;  // Of the diagnostic counters.

  // `flexfec_sender` is borrowed and may be null.
  RTPSenderVideoImpl(Clock* clock, RTPSender* rtp_sender, FlexfecSender* flexfec_sender,
                     VideoSenderFlags flags, bool rsfec_thread);
  ~RTPSenderVideoImpl() override;
  RTPSenderVideoImpl(const RTPSenderVideoImpl&) = delete;
  RTPSenderVideoImpl& operator=(const RTPSenderVideoImpl&) = delete;

  bool SendVideo(RtpVideoCodecTypes video_type, int frame_type, int8_t payload_type, uint32_t rtp_timestamp,
                 int64_t capture_time_ms, const uint8_t* payload, size_t size,
                 const RTPFragmentationHeader* fragmentation, const RTPVideoHeader* video_header) override;
  void SetVideoCodecType(RtpVideoCodecTypes type) override;
  RtpVideoCodecTypes VideoCodecType() const override;

  void SetUlpfecConfig(int red_payload_type, int ulpfec_payload_type) override;
  void GetUlpfecConfig(int* red_payload_type, int* ulpfec_payload_type) const;
  void SetRsfecConfig(int red_payload_type, int rsfec_payload_type) override;
  void GetRsfecConfig(int* red_payload_type, int* rsfec_payload_type) const;
  void SetFecParameters(const FecProtectionParams& delta_params, const FecProtectionParams& key_params) override;
  int32_t RegisterRtpHeaderExtension(RTPExtensionType type, uint8_t id) override;
  int32_t DeregisterRtpHeaderExtension(RTPExtensionType type) override;
  // The bytes the FEC of the current configuration adds to a packet.
  size_t CalculateFecPacketOverhead() const;

  std::optional<uint32_t> FlexfecSsrc() const override;
  uint32_t VideoBitrateSent() const override;
  uint32_t FecOverheadRate() const override;
  int SelectiveRetransmissions() const override;
  void SetSelectiveRetransmissions(int settings) override;
  void OnChangedNetworkParameters(const NetworkParameters& parameters) override;

 private:
  struct FramePaths {
    bool red = false;
    bool rsfec = false;
    int retransmission_settings = 0;
  };

  bool H5Compatible() const;
  bool RedEnabled() const RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_);
  bool UlpfecEnabled() const RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_);
  bool RsfecEnabled() const RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_);
  // With FEC packets of `fec_header_size` header bytes.
  size_t FecPacketOverhead(size_t fec_header_size) const RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_);
  // The per-frame extensions on the frame's last packet; the FEC
  // parameters of the frame's type to the generators.
  FramePaths PrepareFrame(int frame_type, const RTPVideoHeader* video_header, rtp::PacketToSend* last_packet);
  // Whether a frame of this size fits; one error line per run of refusals.
  bool PayloadFits(int64_t max_payload);
  void AddPictureId(const RTPVideoHeader& video_header, rtp::PacketToSend* packet);

  void SendNormalPacket(std::unique_ptr<rtp::PacketToSend> packet, int storage);
  void SendRedPacket(std::unique_ptr<rtp::PacketToSend> packet, int storage, bool protect);
  void SendFlexfecPacket(std::unique_ptr<rtp::PacketToSend> packet, int storage, bool protect);
  void SendRsfecProtectedPacket(std::unique_ptr<rtp::PacketToSend> packet, int storage, int frame_type,
                                const RTPVideoHeader* video_header, size_t packets_in_frame);
  std::unique_ptr<rtp::PacketToSend> BuildRedPacket(const rtp::PacketToSend& media_packet) const;
  // The RS-FEC generator's FEC packets as RTP packets numbered from `first`.
  std::vector<std::unique_ptr<rtp::PacketToSend>> TakeRsfecPackets(
      const std::vector<std::unique_ptr<FecRedPacket>>& raw, uint16_t first, const rtp::PacketToSend& media_packet,
      int temporal_layer) RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_);
  // The RED packet that wraps a media packet (none when it did not fit).
  void SendMediaRedPacket(std::unique_ptr<rtp::PacketToSend> red, int storage, const char* failure);
  // `failure` begins the warning of a packet that could not be sent; with
  // `failure_with_fields` the warning repeats the packet's logged fields.
  void SendFecPackets(std::vector<std::unique_ptr<rtp::PacketToSend>> packets, int storage, const char* failure,
                      bool failure_with_fields = false);
  void CountSent(size_t bytes, bool fec);

  Clock* const clock_;
  RTPSender* const rtp_sender_;
  FlexfecSender* const flexfec_sender_;
  const VideoSenderFlags flags_;
  const bool adapt_nack_rs_;

  mutable rtc::CriticalSection crit_;
  RtpVideoCodecTypes video_type_ RTC_GUARDED_BY(crit_) = kRtpVideoGeneric;
  int retransmission_settings_ RTC_GUARDED_BY(crit_) = 0xFF;
  int last_rotation_ RTC_GUARDED_BY(crit_) = 0;
  int red_payload_type_ RTC_GUARDED_BY(crit_) = -1;
  int ulpfec_payload_type_ RTC_GUARDED_BY(crit_) = -1;
  int rsfec_payload_type_ RTC_GUARDED_BY(crit_) = -1;
  UlpfecGenerator ulpfec_generator_ RTC_GUARDED_BY(crit_);
  RsfecGenerator rsfec_generator_;  // Its own lock; called under crit_.
  FecProtectionParams delta_fec_params_ RTC_GUARDED_BY(crit_);
  FecProtectionParams key_fec_params_ RTC_GUARDED_BY(crit_);
  RtpHeaderExtensionMap rtp_header_extension_map_ RTC_GUARDED_BY(crit_);
  NetworkParameters network_parameters_ RTC_GUARDED_BY(crit_);
  uint32_t sent_media_packets_[kLayers] RTC_GUARDED_BY(crit_) = {};
  uint32_t sent_fec_packets_[kLayers] RTC_GUARDED_BY(crit_) = {};
  uint32_t sent_frames_[kLayers] RTC_GUARDED_BY(crit_) = {};
  bool first_frame_sent_ RTC_GUARDED_BY(crit_) = false;
  bool refusing_oversized_ RTC_GUARDED_BY(crit_) = false;

  mutable rtc::CriticalSection stats_crit_;
  mutable RateStatistics fec_bitrate_ RTC_GUARDED_BY(stats_crit_);
  mutable RateStatistics video_bitrate_ RTC_GUARDED_BY(stats_crit_);
};

// Makes the video sender of one RTP sender (one stream), with the stream's
// FlexFEC sender when it has one.
class RTPSenderVideoImplFactory : public RTPSenderVideoFactory {
 public:
  RTPSenderVideoImplFactory(FlexfecSender* flexfec_sender, VideoSenderFlags flags, bool rsfec_thread = true)
      : flexfec_sender_(flexfec_sender), flags_(std::move(flags)), rsfec_thread_(rsfec_thread) {}
  ~RTPSenderVideoImplFactory() override = default;
  std::unique_ptr<RTPSenderVideo> Create(RTPSender* sender, Clock* clock) override;

 private:
  FlexfecSender* const flexfec_sender_;
  const VideoSenderFlags flags_;
  const bool rsfec_thread_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_SENDER_VIDEO_IMPL_H_

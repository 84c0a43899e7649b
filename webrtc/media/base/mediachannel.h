#ifndef WEBRTC_MEDIA_BASE_MEDIACHANNEL_H_
#define WEBRTC_MEDIA_BASE_MEDIACHANNEL_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webrtc/api/rtpparameters.h"
#include "webrtc/api/rtpsource.h"
#include "webrtc/media/base/audiooptions.h"
#include "webrtc/media/base/mediaparameters.h"
#include "webrtc/media/base/streamparams.h"
#include "webrtc/media/base/videooptions.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/rtc_base/copyonwritebuffer.h"
#include "webrtc/rtc_base/networkroute.h"
#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/socket.h"

namespace webrtc {
class VideoFrame;
class VideoReceiveStream;

// Receives the decoded audio of one stream.
class AudioSinkInterface {
 public:
  virtual ~AudioSinkInterface() = default;
  virtual void OnData(const int16_t* samples, size_t samples_per_channel,
                      int sample_rate, size_t channels, uint32_t timestamp) = 0;
};
}  // namespace webrtc

namespace rtc {
template <class T>
class VideoSinkInterface;
template <class T>
class VideoSourceInterface;
}  // namespace rtc

namespace cricket {

class AudioSource;

// Settings that the channel manager hands through to the media engine.
struct MediaConfig {
  bool enable_dscp = false;
  // What the video media channels apply to their streams.
  struct Video {
    bool enable_cpu_overuse_detection = true;
    bool suspend_below_min_bitrate = false;
    bool disable_prerenderer_smoothing = false;
    bool periodic_alr_bandwidth_probing = false;
  };
  Video video;
};

// One SSRC of a send or receive stream and when its figures were taken.
struct SsrcSenderInfo {
  uint32_t ssrc = 0;
  double timestamp = 0;  // ms
};
struct SsrcReceiverInfo {
  uint32_t ssrc = 0;
  double timestamp = 0;  // ms
};

// What every send stream reports; the first local entry names the stream.
struct MediaSenderInfo {
  // The SSRC of the first local entry, 0 when there is none.
  uint32_t ssrc() const { return local_stats.empty() ? 0 : local_stats[0].ssrc; }
  void add_ssrc(uint32_t ssrc) { local_stats.push_back({ssrc, 0}); }

  std::vector<SsrcSenderInfo> local_stats;
  std::vector<SsrcReceiverInfo> remote_stats;
  std::string codec_name;
  std::optional<int> codec_payload_type;
  int64_t bytes_sent = 0;
  int64_t bitrate_sent = 0;
  int64_t media_bitrate_sent = 0;
  int64_t padding_bitrate_sent = 0;
  int packets_sent = 0;
  int packets_lost = 0;
  float fraction_lost = 0;
  int packets_sent_per_second = 0;
  int packets_lost_per_second = 0;
  int64_t rtt_ms = -1;  // -1: not known
};

// What every receive stream reports.
struct MediaReceiverInfo {
  uint32_t ssrc() const { return local_stats.empty() ? 0 : local_stats[0].ssrc; }
  void add_ssrc(uint32_t ssrc) { local_stats.push_back({ssrc, 0}); }

  std::vector<SsrcReceiverInfo> local_stats;
  std::vector<SsrcSenderInfo> remote_stats;
  std::string codec_name;
  std::optional<int> codec_payload_type;
  int64_t bytes_rcvd = 0;
  int64_t bitrate_rcvd = 0;
  int packets_rcvd = 0;
  int packets_lost = 0;
  float fraction_lost = 0;
  int packets_rcvd_per_second = 0;
  int packets_lost_per_second = 0;
};

struct VoiceSenderInfo : public MediaSenderInfo {
  int jitter_ms = 0;
  int audio_level = -1;  // negative: not known
  int echo_return_loss = -100;  // -100: not known
  int echo_return_loss_enhancement = -100;
  float aec_quality_min = -1;
  int echo_delay_median_ms = -1;
  int echo_delay_std_ms = -1;
  float residual_echo_likelihood = -1;
  float residual_echo_likelihood_recent_max = -1;
  bool typing_noise_detected = false;
  int max_audio_delay = -1;
  int min_audio_delay = -1;
  int avg_audio_delay = -1;
  int all_audio_uplink_delay = -1;
};

struct VoiceReceiverInfo : public MediaReceiverInfo {
  int jitter_ms = 0;
  int jitter_buffer_ms = 0;
  int jitter_buffer_preferred_ms = 0;
  int delay_estimate_ms = 0;
  int audio_level = -1;  // negative: not known
  float expand_rate = 0;
  float speech_expand_rate = 0;
  float secondary_decoded_rate = 0;
  float accelerate_rate = 0;
  float preemptive_expand_rate = 0;
  uint16_t cumulative_expand = 0;
  int stutter_duration = 0;
  int stutter_count = 0;
  int decoding_calls_to_silence_generator = 0;
  int decoding_calls_to_neteq = 0;
  int decoding_normal = 0;
  int decoding_plc = 0;
  int decoding_cng = 0;
  int decoding_plc_cng = 0;
  int decoding_muted_output = 0;
  int64_t capture_start_ntp_time_ms = -1;
  int base_rate = 0;
  int retrans_rate = 0;
  int fec_rate = 0;
  int recover_rate = 0;
  int base_loss = 0;
  int after_retrans_loss = 0;
  int all_loss = 0;
  int base_min_interval_ms = 0;
  int base_max_interval_ms = 0;
  int statis_total_count = 0;
  uint8_t jitter_peaks_found = 0;
  float neteq_packet_loss_rate = 0;
  float neteq_packet_discard_rate = 0;
  int clockdrift_ppm = 0;
  int added_zero_samples = 0;
  int mean_waiting_time_ms = 0;
  int median_waiting_time_ms = 0;
  int min_waiting_time_ms = 0;
  int max_waiting_time_ms = 0;
  int all_audio_downlink_delay = 0;
  int audio_receive_quality = 0;
};

struct VideoSenderInfo : public MediaSenderInfo {
  // Bits of |adapt_reason|.
  enum AdaptReason { ADAPTREASON_CPU = 1, ADAPTREASON_BANDWIDTH = 2 };

  std::string encoder_implementation_name;
  // The groups of the stream's SSRCs, as signalled.
  std::vector<SsrcGroup> ssrc_groups;
  int adapt_reason = 0;
  int adapt_changes = 0;
  int avg_encode_ms = 0;
  int encode_usage_percent = 0;
  int firs_rcvd = 0;
  int plis_rcvd = 0;
  int nacks_rcvd = 0;
  int send_frame_width = 0;
  int send_frame_height = 0;
  int framerate_input = 0;
  int framerate_sent = 0;
  int frames_encoded = 0;
  std::optional<uint64_t> qp_sum;
  int64_t qp_average = 0;
  int suspended_from_bitrate = 0;
  int suspended_from_source = 0;
  int mca_video_bitrate = 0;
  int mca_nacks_bitrate = 0;
  int mca_fec_bitrate = 0;
  int mca_total_bitrate = 0;
  int input_frame_interval_min = 0;
  int input_frame_interval_max = 0;
  int encode_frame_interval_min = 0;
  int encode_frame_interval_max = 0;
  int sent_frame_interval_min = 0;
  int sent_frame_interval_max = 0;
  int frame_sent_delay_ms = 0;
  // The call's largest RTT since its previous statistics read, -1: none.
  int64_t rtt_max_ms = -1;
};

struct VideoReceiverInfo : public MediaReceiverInfo {
  std::string decoder_implementation_name;
  // The groups of the remote stream's SSRCs, as signalled.
  std::vector<SsrcGroup> ssrc_groups;
  std::optional<uint64_t> qp_sum;
  int64_t qp_average = 0;
  int received_frame_interval_min = 0;
  int received_frame_interval_max = 0;
  int decode_frame_interval_min = 0;
  int decode_frame_interval_max = 0;
  int output_frame_interval_min = 0;
  int output_frame_interval_max = 0;
  int framing_delay = 0;
  int base_rate = 0;
  int retrans_rate = 0;
  int fec_rate = 0;
  int recover_rate = 0;
  int base_loss = 0;
  int after_retrans_loss = 0;
  int all_loss = 0;
  int base_min_interval_ms = 0;
  int base_max_interval_ms = 0;
  int statis_total_count = 0;
  int frames_received = 0;
  int frames_decoded = 0;
  int frames_rendered = 0;
  int firs_sent = 0;
  int plis_sent = 0;
  int nacks_sent = 0;
  int frame_width = 0;
  int frame_height = 0;
  int framerate_rcvd = 0;
  int framerate_decoded = 0;
  int framerate_output = 0;
  int decode_ms = 0;
  int max_decode_ms = 0;
  int jitter_buffer_ms = 0;
  int min_playout_delay_ms = 0;
  int render_delay_ms = 0;
  int target_delay_ms = 0;
  int current_delay_ms = 0;
  int64_t capture_start_ntp_time_ms = -1;
  // 1 while the call-level stream counts as inactive: from five seconds
  // without a packet until a frame decodes again.
  int suspended_received = 0;
  int64_t frame_process_avg_duration = 0;
};

// The send-side estimate of a call plus the video channel's bitrates.
struct BandwidthEstimationInfo {
  int available_send_bandwidth = 0;
  int available_recv_bandwidth = 0;
  int target_enc_bitrate = 0;
  int actual_enc_bitrate = 0;
  int retransmit_bitrate = 0;
  int transmit_bitrate = 0;
  int64_t bucket_delay = 0;
  int8_t twcc_loss_rate = 0;
  int twcc_rtt = 0;
  int twcc_rtt_max = 0;
};

// Payload type -> codec of a channel's send or receive side.
using RtpCodecParametersMap = std::map<int, webrtc::RtpCodecParameters>;

// The statistics of a voice or video media channel.
struct VoiceMediaInfo {
  void Clear() { *this = VoiceMediaInfo(); }
  std::vector<VoiceSenderInfo> senders;
  std::vector<VoiceReceiverInfo> receivers;
  RtpCodecParametersMap send_codecs;
  RtpCodecParametersMap receive_codecs;
};
struct VideoMediaInfo {
  void Clear() { *this = VideoMediaInfo(); }
  std::vector<VideoSenderInfo> senders;
  std::vector<VideoReceiverInfo> receivers;
  std::vector<BandwidthEstimationInfo> bw_estimations;
  RtpCodecParametersMap send_codecs;
  RtpCodecParametersMap receive_codecs;
};

using RtpSource = webrtc::RtpSource;

// The media engine's channel of one content. Its channel owns it, gives it
// a network interface to send through and hands it received packets.
class MediaChannel : public sigslot::has_slots<> {
 public:
  // Where a media channel sends its packets: its channel.
  class NetworkInterface {
   public:
    // A fixed underlying type: callers may pass a value outside the list,
    // which is refused rather than undefined.
    enum SocketType : int { ST_RTP = 0, ST_RTCP = 1 };
    // Whether the packet was taken; the buffer may be emptied.
    virtual bool SendPacket(rtc::CopyOnWriteBuffer* packet,
                            const rtc::PacketOptions& options) = 0;
    virtual bool SendRtcp(rtc::CopyOnWriteBuffer* packet,
                          const rtc::PacketOptions& options) = 0;
    // The socket's result, -1 when there is none of that type.
    virtual int SetOption(SocketType type, rtc::Socket::Option option,
                          int value) = 0;

   protected:
    virtual ~NetworkInterface() = default;
  };

  MediaChannel() = default;
  MediaChannel(const MediaChannel&) = delete;
  MediaChannel& operator=(const MediaChannel&) = delete;
  ~MediaChannel() override = default;

  // Null stops sending.
  virtual void SetInterface(NetworkInterface* iface) = 0;
  // A packet with |replay| set failed SRTP as a replay: it is not decoded.
  virtual void OnPacketReceived(rtc::CopyOnWriteBuffer* packet,
                                const rtc::PacketTime& packet_time,
                                bool replay) = 0;
  virtual void OnRtcpReceived(rtc::CopyOnWriteBuffer* packet,
                              const rtc::PacketTime& packet_time) = 0;
  virtual void OnReadyToSend(bool ready) = 0;
  virtual void OnNetworkRouteChanged(const std::string& transport_name,
                                     const rtc::NetworkRoute& route) = 0;
  // Bytes per packet below RTP.
  virtual void OnTransportOverheadChanged(int overhead) = 0;
  virtual bool AddSendStream(const StreamParams& stream) = 0;
  virtual bool RemoveSendStream(uint32_t ssrc) = 0;
  virtual bool AddRecvStream(const StreamParams& stream) = 0;
  virtual bool RemoveRecvStream(uint32_t ssrc) = 0;
};

class VoiceMediaChannel : public MediaChannel {
 public:
  // Each true when the record was accepted and applied.
  virtual bool SetSendParameters(const AudioSendParameters& params) = 0;
  virtual bool SetRecvParameters(const AudioRecvParameters& params) = 0;
  virtual void SetPlayout(bool playout) = 0;
  virtual void SetSend(bool send) = 0;
  virtual bool SetAudioSend(uint32_t ssrc, bool enable,
                            const AudioOptions* options,
                            AudioSource* source) = 0;
  virtual bool CanInsertDtmf() = 0;
  virtual bool InsertDtmf(uint32_t ssrc, int event, int duration_ms) = 0;
  virtual bool SetOutputVolume(uint32_t ssrc, double volume) = 0;
  // A sink that is not kept is destroyed with the call.
  virtual void SetRawAudioSink(
      uint32_t ssrc, std::unique_ptr<webrtc::AudioSinkInterface> sink) = 0;
  virtual webrtc::RtpParameters GetRtpSendParameters(uint32_t ssrc) const = 0;
  virtual bool SetRtpSendParameters(
      uint32_t ssrc, const webrtc::RtpParameters& parameters) = 0;
  virtual webrtc::RtpParameters GetRtpReceiveParameters(
      uint32_t ssrc) const = 0;
  virtual bool SetRtpReceiveParameters(
      uint32_t ssrc, const webrtc::RtpParameters& parameters) = 0;
  // The send stream's maximum bitrate; an unknown SSRC changes nothing.
  virtual void SetAudioSendBitrate(uint32_t ssrc, int bps) = 0;
  virtual bool GetStats(VoiceMediaInfo* info) = 0;
  virtual std::vector<RtpSource> GetSources(uint32_t ssrc) const = 0;
};

class VideoMediaChannel : public MediaChannel {
 public:
  virtual bool SetSendParameters(const VideoSendParameters& params) = 0;
  virtual bool SetRecvParameters(const VideoRecvParameters& params) = 0;
  virtual bool SetSend(bool send) = 0;
  virtual bool SetVideoSend(
      uint32_t ssrc, bool enable, const VideoOptions* options,
      rtc::VideoSourceInterface<webrtc::VideoFrame>* source) = 0;
  // SSRC 0 sets the sink of streams that no description announced.
  virtual bool SetSink(uint32_t ssrc,
                       rtc::VideoSinkInterface<webrtc::VideoFrame>* sink) = 0;
  virtual webrtc::RtpParameters GetRtpSendParameters(uint32_t ssrc) const = 0;
  virtual bool SetRtpSendParameters(
      uint32_t ssrc, const webrtc::RtpParameters& parameters) = 0;
  virtual webrtc::RtpParameters GetRtpReceiveParameters(
      uint32_t ssrc) const = 0;
  virtual bool SetRtpReceiveParameters(
      uint32_t ssrc, const webrtc::RtpParameters& parameters) = 0;
  virtual void FillBitrateInfo(BandwidthEstimationInfo* info) = 0;
  virtual bool GetStats(VideoMediaInfo* info) = 0;
  // The call-level stream of the receive stream filed under `ssrc`, or
  // null; worker thread.
  virtual webrtc::VideoReceiveStream* GetReceiveStreamBySsrc(uint32_t ssrc) = 0;
};

enum DataMessageType {
  DMT_NONE = 0,
  DMT_CONTROL = 1,
  DMT_BINARY = 2,
  DMT_TEXT = 3,
};

struct ReceiveDataParams {
  uint32_t ssrc = 0;  // or the SCTP stream id
  DataMessageType type = DMT_TEXT;
  int seq_num = 0;
  int timestamp = 0;
};

struct SendDataParams {
  uint32_t ssrc = 0;
  DataMessageType type = DMT_TEXT;
  bool ordered = false;
  bool reliable = false;
  int max_rtx_count = 0;
  int max_rtx_ms = 0;
};

enum SendDataResult { SDR_SUCCESS = 0, SDR_ERROR = 1, SDR_BLOCK = 2 };

class DataMediaChannel : public MediaChannel {
 public:
  virtual bool SetSendParameters(const DataSendParameters& params) = 0;
  virtual bool SetRecvParameters(const DataRecvParameters& params) = 0;
  virtual bool SetSend(bool send) = 0;
  virtual bool SetReceive(bool receive) = 0;
  // |result|, when given, says why a message was not sent.
  virtual bool SendData(const SendDataParams& params,
                        const rtc::CopyOnWriteBuffer& payload,
                        SendDataResult* result) = 0;

  // (parameters, bytes, length) while a received message is handled; the
  // bytes are valid only during the call.
  sigslot::signal3<const ReceiveDataParams&, const char*, size_t>
      SignalDataReceived;
  sigslot::signal1<bool> SignalReadyToSend;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_BASE_MEDIACHANNEL_H_

#ifndef WEBRTC_MEDIA_BASE_MEDIACHANNEL_H_
#define WEBRTC_MEDIA_BASE_MEDIACHANNEL_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webrtc/api/rtpparameters.h"
#include "webrtc/api/rtpsource.h"
#include "webrtc/media/base/audiooptions.h"
#include "webrtc/media/base/mediaparameters.h"
#include "webrtc/media/base/streamparams.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/rtc_base/copyonwritebuffer.h"
#include "webrtc/rtc_base/networkroute.h"
#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/socket.h"

namespace webrtc {
class VideoFrame;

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

// The optional video settings of a send stream.
struct VideoOptions {
  std::optional<bool> video_noise_reduction;
  std::optional<int> screencast_min_bitrate_kbps;
  std::optional<bool> is_screencast;
};

// Settings that the channel manager hands through to the media engine.
struct MediaConfig {
  bool enable_dscp = false;
};

struct MediaSenderInfo {
  uint32_t ssrc = 0;
  int64_t bytes_sent = 0;
  int packets_sent = 0;
};
struct MediaReceiverInfo {
  uint32_t ssrc = 0;
  int64_t bytes_rcvd = 0;
  int packets_rcvd = 0;
};

// The statistics of a voice or video media channel.
struct VoiceMediaInfo {
  std::vector<MediaSenderInfo> senders;
  std::vector<MediaReceiverInfo> receivers;
};
struct BandwidthEstimationInfo {
  int available_send_bandwidth = 0;
  int available_recv_bandwidth = 0;
  int target_enc_bitrate = 0;
  int actual_enc_bitrate = 0;
  int retransmit_bitrate = 0;
  int transmit_bitrate = 0;
};
struct VideoMediaInfo {
  void Clear() { *this = VideoMediaInfo(); }
  std::vector<MediaSenderInfo> senders;
  std::vector<MediaReceiverInfo> receivers;
  std::vector<BandwidthEstimationInfo> bw_estimations;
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
  virtual void SetAudioTargetBps(uint32_t ssrc, int target_bps) = 0;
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

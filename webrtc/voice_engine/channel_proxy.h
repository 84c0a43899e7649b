#ifndef WEBRTC_VOICE_ENGINE_CHANNEL_PROXY_H_
#define WEBRTC_VOICE_ENGINE_CHANNEL_PROXY_H_

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/api/audio_codecs/audio_decoder_factory.h"
#include "webrtc/api/audio_codecs/audio_encoder.h"
#include "webrtc/api/audio_codecs/audio_sdp_format.h"
#include "webrtc/modules/audio_conference_mixer/audio_conference_mixer.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/voice_engine/include/voe_rtp_rtcp.h"
#include "webrtc/voice_engine/voice_channel_owner.h"

namespace webrtc {

namespace rtp {
class Packet;
}  // namespace rtp

class AudioDeviceModuleImpl;
class AudioFrame;
class AudioSinkInterface;
class PacedSender;
class RtcpBandwidthObserver;
class RtcEventLog;
class RtcpRttStats;
class RtpModuleRouter;
class RtpReceiverImpl;
class RtpRtcpModule;
class Transport;
class TransportFeedbackObserver;
class TransportSequenceNumberAllocator;
class VoiceEngine;
struct AudioDecodingCallStats;
struct AudioRedReceiveSummary;
struct CodecInst;
struct PacketTrackerSummary;
struct RtpSource;
struct VoiceNetworkStatistics;

namespace voe {

class Channel;

// What the call-level audio streams drive one voice channel through. It
// keeps the channel alive with a shared handle and forwards each call,
// adding only small conversions: status codes become booleans, delays are
// clamped, the CNAME is cut to what the channel stores. No lock of its own;
// the channel locks what it needs, so any thread may call.
class ChannelProxy {
 public:
  // The proxy of channel `channel_id` of `voice_engine`; stops the process
  // when the engine has no such channel.
  static std::unique_ptr<ChannelProxy> ForChannel(VoiceEngine* voice_engine, int channel_id);

  // Stops the process when `channel_owner` holds no channel. The device
  // module (borrowed, may be null) answers the recording delay.
  ChannelProxy(const VoiceChannelOwner& channel_owner, AudioDeviceModuleImpl* audio_device);
  virtual ~ChannelProxy();
  ChannelProxy(const ChannelProxy&) = delete;
  ChannelProxy& operator=(const ChannelProxy&) = delete;

  // A received RTP packet of the channel's remote SSRC.
  virtual void OnRtpPacket(const rtp::Packet& packet);

  // Send side.
  // False when the channel refused the encoder, which is then destroyed.
  virtual bool SetEncoder(int payload_type, std::unique_ptr<AudioEncoder> encoder);
  // Runs `modifier` over the channel's encoder slot under the coding lock.
  virtual void ModifyEncoder(const std::function<void(std::unique_ptr<AudioEncoder>*)>& modifier);
  virtual void SetRTCPStatus(bool enable);
  virtual void SetLocalSSRC(uint32_t ssrc);
  // Only the first 255 characters reach the channel (its text field holds 256 bytes).
  virtual void SetRTCP_CNAME(const std::string& c_name);
  virtual void SetNACKStatus(bool enable, int max_packets);
  // Whether the negotiated answer accepted RED.
  virtual void SetRedAccepted(bool accepted);
  virtual void SetSendAudioLevelIndicationStatus(bool enable, int id);
  virtual void SetSendAudioRankingLevelStatus(bool enable, int id);
  virtual void SetSendMediaExtensionDataStatus(bool enable, int id);
  virtual void EnableSendTransportSequenceNumber(int id);
  virtual void RegisterSenderCongestionControlObjects(
      PacedSender* packet_sender, TransportFeedbackObserver* feedback_observer,
      RtpModuleRouter* packet_router, TransportSequenceNumberAllocator* sequence_number_allocator,
      RtcpBandwidthObserver* bandwidth_observer);
  virtual void ResetSenderCongestionControlObjects();
  virtual bool SetSendTelephoneEventPayloadType(int payload_type, int payload_frequency);
  virtual bool SendTelephoneEventOutband(int event, int duration_ms);
  virtual void SetBitrate(int bitrate_bps, int64_t probing_interval_ms);
  virtual void SetInputMute(bool muted);
  virtual void SetTransportOverhead(int transport_overhead_per_packet);
  virtual void OnTwccBasedUplinkPacketLossRate(float packet_loss_rate);
  virtual void OnRecoverableUplinkPacketLossRate(float recoverable_packet_loss_rate);

  // Receive side.
  virtual void SetReceiveAudioLevelIndicationStatus(bool enable, int id);
  virtual void SetReceiveAudioRankingLevelStatus(bool enable, int id);
  virtual void SetReceiveMediaExtensionDataStatus(bool enable, int id);
  virtual void EnableReceiveTransportSequenceNumber(int id);
  virtual void RegisterReceiverCongestionControlObjects(RtpModuleRouter* packet_router);
  virtual void ResetReceiverCongestionControlObjects();
  virtual int SetRecPayloadType(int payload_type, const AudioSdpFormat& format);
  virtual void SetReceiveCodecs(const std::map<int, AudioSdpFormat>& codecs);
  virtual void RegisterLegacyReceiveCodecs();
  virtual void SetSink(std::unique_ptr<AudioSinkInterface> sink);
  virtual void SetChannelOutputVolumeScaling(float scaling);
  // 10 ms of playout at `sample_rate_hz`: normal, muted, or error for any
  // other answer of the channel.
  virtual MixerParticipant::AudioFrameInfo GetAudioFrameWithInfo(int sample_rate_hz,
                                                                 AudioFrame* audio_frame);
  virtual bool GetRedReceiveStatistics(AudioRedReceiveSummary* summary, int id);
  virtual int NeededFrequency() const;
  virtual void AssociateSendChannel(const ChannelProxy& send_channel_proxy);
  virtual void DisassociateSendChannel();
  virtual uint32_t GetPlayoutTimestamp();
  // Clamped to 0..10000 ms; a refusal is logged.
  virtual void SetMinimumPlayoutDelay(int delay_ms);
  virtual void SetSyncDesiredDelay(int delay_ms);
  virtual bool GetRecCodec(CodecInst* codec);
  virtual std::vector<RtpSource> GetSources() const;
  // The factory the channel makes its decoders with.
  virtual const rtc::scoped_refptr<AudioDecoderFactory>& GetAudioDecoderFactory() const;

  // Both sides.
  virtual int RegisterExternalTransport(Transport* transport);
  virtual int DeRegisterExternalTransport();
  virtual bool ReceivedRTCPPacket(const uint8_t* packet, size_t length);
  virtual void SetRtcEventLog(RtcEventLog* event_log);
  virtual void SetRtcpRttStats(RtcpRttStats* rtcp_rtt_stats);
  virtual void GetRtpRtcp(RtpRtcpModule** rtp_rtcp, RtpReceiverImpl** rtp_receiver) const;

  // Statistics, each record zeroed first.
  struct SendByteCounts {
    uint64_t media_bytes = 0;    // Sent without padding.
    uint64_t padding_bytes = 0;
  };
  virtual CallStatistics GetRTCPStatistics() const;
  virtual SendByteCounts GetSendByteCounts() const;
  virtual std::vector<ReportBlock> GetRemoteRTCPReportBlocks() const;
  virtual VoiceNetworkStatistics GetNetworkStatistics() const;
  virtual bool GetReceivedPacketStatistics(PacketTrackerSummary* summary) const;
  virtual AudioDecodingCallStats GetDecodingCallStatistics() const;
  virtual int GetSpeechOutputLevel() const;
  virtual int GetSpeechOutputLevelFullRange() const;
  virtual uint32_t GetDelayEstimate() const;
  // 0 when there is no device module or it reports no delay.
  virtual uint16_t GetRecordingDelayMs() const;

 protected:
  // For scripted proxies in tests: a proxy over no channel.
  ChannelProxy();

 private:
  Channel* channel() const;

  VoiceChannelOwner channel_owner_;
  AudioDeviceModuleImpl* const audio_device_;
};

}  // namespace voe
}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_CHANNEL_PROXY_H_

#ifndef WEBRTC_VOICE_ENGINE_CHANNEL_AUDIO_CODING_H_
#define WEBRTC_VOICE_ENGINE_CHANNEL_AUDIO_CODING_H_

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/api/audio_codecs/audio_encoder.h"
#include "webrtc/api/audio_codecs/audio_sdp_format.h"
#include "webrtc/modules/audio_coding/acm2/codec_inst.h"
#include "webrtc/modules/audio_coding/acm2/module/voice_network_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_fragmentation_header.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_received_header.h"
#include "webrtc/modules/audio_coding/acm2/module/acm_config.h"
#include "webrtc/modules/audio_coding/acm2/module/packetization_callback.h"

namespace webrtc {

// Where the coding module hands each encoded packet.
class ChannelPacketizationCallback {
 public:
  // 0, or -1 when the packet was refused. `speech_activity` is the Opus
  // speech value that came with the payload.
  virtual int32_t SendData(int frame_type, uint8_t payload_type, uint32_t timestamp,
                           int64_t capture_time_ms, const uint8_t* payload_data,
                           float speech_activity, size_t payload_len_bytes,
                           const RTPFragmentationHeader* fragmentation) = 0;

 protected:
  virtual ~ChannelPacketizationCallback() = default;
};

// What a voice channel asks of its audio coding module and codec manager:
// the send side (encoder stack, 10 ms input) and the receive side (payload
// intake, 10 ms playout, NACK list, receive codecs, statistics). 0 or -1
// unless said.
class ChannelAudioCoding {
 public:
  virtual ~ChannelAudioCoding() = default;

  virtual int InitializeReceiver() = 0;
  // Null detaches.
  virtual int RegisterTransportCallback(ChannelPacketizationCallback* transport) = 0;
  virtual int RegisterVADCallback(AcmVadCallback* vad_callback) = 0;
  // The built-in codecs the channel registers at set-up.
  virtual int NumberOfCodecs() const = 0;
  virtual int Codec(int index, CodecInst* codec) const = 0;

  // Send side. Samples taken, or < 0.
  virtual int Add10MsData(const AudioFrame& audio_frame) = 0;
  // Codec manager: registers the send codec and rebuilds the encoder stack.
  virtual bool RegisterSendCodec(const CodecInst& codec) = 0;
  virtual bool SetVAD(bool enable, int mode) = 0;
  virtual bool SetCodecFEC(bool enable) = 0;
  virtual std::optional<CodecInst> SendCodec() const = 0;
  virtual bool DtxEnabled() const = 0;
  virtual int VadMode() const = 0;
  virtual bool CodecFEC() const = 0;
  // Replaces the encoder; the codec manager's codec becomes unset.
  virtual void SetEncoder(std::unique_ptr<AudioEncoder> encoder) = 0;
  // Runs `modifier` on the current encoder slot under the module's lock.
  virtual void ModifyEncoder(const std::function<void(std::unique_ptr<AudioEncoder>*)>& modifier) = 0;
  virtual int SetOpusMaxPlaybackRate(int frequency_hz) = 0;
  virtual int EnableOpusDtx() = 0;
  virtual int DisableOpusDtx() = 0;

  // Receive side.
  virtual int IncomingPacket(const uint8_t* payload, size_t payload_length,
                             const RtpReceivedHeader& header) = 0;
  virtual int PlayoutData10Ms(int desired_freq_hz, AudioFrame* audio_frame, bool* muted) = 0;
  virtual std::vector<uint16_t> GetNackList(int64_t round_trip_time_ms) const = 0;
  // Whether the NACK list holds a sequence number; no lock taken.
  virtual bool NackPending() const = 0;
  virtual int EnableNack(size_t max_nack_list_size) = 0;
  virtual void DisableNack() = 0;
  virtual bool RegisterReceiveCodec(int payload_type, const AudioSdpFormat& format) = 0;
  virtual int UnregisterReceiveCodec(uint8_t payload_type) = 0;
  virtual void SetReceiveCodecs(const std::map<int, AudioSdpFormat>& codecs) = 0;
  virtual int ReceiveCodec(CodecInst* codec) const = 0;
  virtual std::optional<AudioSdpFormat> ReceiveFormat() const = 0;
  virtual int ReceiveFrequency() const = 0;
  virtual int PlayoutFrequency() const = 0;
  virtual std::optional<uint32_t> PlayoutTimestamp() = 0;
  virtual int FilteredCurrentDelayMs() const = 0;
  virtual int SetMinimumPlayoutDelay(int time_ms) = 0;
  virtual int SetBaseMinimumPlayoutDelay(int time_ms) = 0;
  virtual int GetNetworkStatistics(VoiceNetworkStatistics* statistics) = 0;
  virtual void GetDecodingCallStatistics(AudioDecodingCallStats* statistics) const = 0;
};

// The coding module of a channel, built from `config`; null when it could
// not be made.
using ChannelAudioCodingFactory =
    std::function<std::unique_ptr<ChannelAudioCoding>(const AcmConfig& config)>;

// The built-in coding module over the audio coding module and its codec
// manager; never null.
std::unique_ptr<ChannelAudioCoding> CreateBuiltinChannelAudioCoding(const AcmConfig& config);

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_CHANNEL_AUDIO_CODING_H_

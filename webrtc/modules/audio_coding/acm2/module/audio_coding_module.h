#ifndef WEBRTC_MODULES_AUDIO_CODING_ACM2_MODULE_AUDIO_CODING_MODULE_H_
#define WEBRTC_MODULES_AUDIO_CODING_ACM2_MODULE_AUDIO_CODING_MODULE_H_

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/api/audio_codecs/audio_decoder.h"
#include "webrtc/api/audio_codecs/audio_encoder.h"
#include "webrtc/api/audio_codecs/audio_sdp_format.h"
#include "webrtc/modules/audio_coding/acm2/codec_inst.h"
#include "webrtc/modules/audio_coding/acm2/module/acm_config.h"
#include "webrtc/modules/audio_coding/acm2/module/packetization_callback.h"
#include "webrtc/modules/audio_coding/acm2/module/voice_network_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"

namespace webrtc {

// One voice channel's audio coding: 10 ms frames in, encoded packets out to
// the packetization callback; received payloads in, 10 ms of playout out.
// Send-side operations serialise on the module lock; insertion and playout
// take only the receiver's lock. Operations answer 0 or -1 (logged) unless
// said otherwise.
class AudioCodingModule {
 public:
  // A module over `config`; the built-in decoder factory when it has none.
  static std::unique_ptr<AudioCodingModule> Create(const AcmConfig& config);

  // The built-in codec table: always 21 rows.
  static int NumberOfCodecs();
  // 0 and a copy of the row for 0 <= index <= 20; -1 otherwise, output kept.
  static int Codec(int list_id, CodecInst* codec);
  // 0 and the row with `channels` as asked; -1 with the output emptied.
  static int CodecByName(const char* payload_name, CodecInst* codec, int sampling_freq_hz,
                         size_t channels);
  // Whether the record is a valid setting of a built-in codec (logged if not).
  static bool CheckCodec(const CodecInst& codec);

  virtual ~AudioCodingModule() = default;

  // Send side.
  // A speech codec builds a new encoder stack; CN and RED records set payload types.
  virtual int RegisterSendCodec(const CodecInst& send_codec) = 0;
  // The caller's encoder (not owned, not null) becomes the speech encoder.
  virtual void SetExternalEncoder(AudioEncoder* external_speech_encoder) = 0;
  // Hands the stack slot to `editor`; a module is edited this way or
  // through the codec registrations, never both (fatal check).
  virtual void EditEncoderStack(const std::function<void(std::unique_ptr<AudioEncoder>*)>& editor) = 0;
  // Shows the current stack (or null) to `reader`.
  virtual void InspectEncoderStack(const std::function<void(const AudioEncoder*)>& reader) = 0;
  virtual std::optional<CodecInst> CurrentSendCodec() const = 0;
  // The stack's sample rate, or -1 without one.
  virtual int SendFrequency() const = 0;
  virtual void SetSendBitrate(int bitrate_bps) = 0;
  // Not owned; null clears. Always 0.
  virtual int SetPacketizationCallback(PacketizationCallback* callback) = 0;
  // -1 on refusal, 0 when nothing was sent, else the encoded byte count.
  virtual int Add10MsData(const AudioFrame& audio_frame) = 0;
  virtual int SetRedEnabled(bool enable) = 0;
  virtual bool RedEnabled() const = 0;
  // Enabling answers 0 only when the encoder took FEC.
  virtual int SetCodecInternalFec(bool enable) = 0;
  virtual bool CodecInternalFecEnabled() const = 0;
  // Always 0, with or without a send codec.
  virtual int SetPacketLossRate(int percent) = 0;
  virtual int SetVadDtx(bool enable_dtx, bool enable_vad, int vad_mode) = 0;
  virtual int VadDtxStatus(bool* dtx_enabled, bool* vad_enabled, int* vad_mode) const = 0;
  // Not owned; null clears. Always 0.
  virtual int RegisterVADCallback(AcmVadCallback* callback) = 0;

  // Receive side.
  // Removes every decoder, zeroes the delays and flushes; always 0.
  virtual int ResetReceiver() = 0;
  // The last packet's rate, else the last output rate.
  virtual int ReceiveSampleRate() const = 0;
  virtual int PlayoutFrequency() const = 0;
  virtual void SetReceiveFormats(const std::map<int, AudioSdpFormat>& formats) = 0;
  virtual bool RegisterReceiveCodec(int payload_type, const AudioSdpFormat& format) = 0;
  virtual int RegisterReceiveCodec(const CodecInst& codec) = 0;
  // The maker is only for a codec named "isac", which the table lacks.
  virtual int RegisterReceiveCodec(const CodecInst& codec,
                                   const std::function<std::unique_ptr<AudioDecoder>()>& isac_maker) = 0;
  // The decoder is the caller's and must outlive its registration.
  virtual int RegisterExternalReceiveCodec(int payload_type, AudioDecoder* decoder, int sample_rate_hz,
                                           int channels, const std::string& name) = 0;
  virtual int RemoveReceiveCodec(uint8_t payload_type) = 0;
  virtual int LastReceiveCodec(CodecInst* codec) const = 0;
  virtual std::optional<AudioSdpFormat> LastReceiveFormat() const = 0;
  virtual int InsertReceivedPacket(const uint8_t* payload, size_t length, const RtpHeaderInfo& rtp_header) = 0;
  // For payloads without an RTP header: numbered from 4660 on. Always 0.
  virtual int InsertReceivedPayload(const uint8_t* payload, size_t length, uint8_t payload_type,
                                    uint32_t timestamp) = 0;
  // 0..10000 ms pass this module; the jitter buffer takes 0..9999.
  virtual int SetMinimumDelay(int delay_ms) = 0;
  virtual int SetSyncDesiredDelay(int delay_ms) = 0;
  virtual int SetMaximumDelay(int delay_ms) = 0;
  virtual int LeastRequiredDelay() const = 0;
  // 0 and the timestamp now playing, or -1 when there is none.
  virtual int PlayoutTimestamp(uint32_t* timestamp) = 0;
  virtual std::optional<uint32_t> PlayoutTimestamp() = 0;
  virtual int FilteredCurrentDelay() const = 0;
  // 10 ms at `desired_freq_hz` (-1: the jitter buffer's own rate).
  virtual int PlayoutData10Ms(int desired_freq_hz, AudioFrame* audio_frame, bool* muted) = 0;
  virtual int PlayoutData10Ms(int desired_freq_hz, AudioFrame* audio_frame) = 0;

  // Opus settings (0 voice, 1 audio); -1 without a send codec.
  virtual int SetOpusApplication(int mode) = 0;
  virtual int SetOpusMaxPlaybackRate(int frequency_hz) = 0;
  virtual int EnableOpusDtx() = 0;
  virtual int DisableOpusDtx() = 0;

  // Always 0.
  virtual int ReceiveNetworkStatistics(VoiceNetworkStatistics* statistics) = 0;
  // 1..500 packets; -1 otherwise.
  virtual int EnableNack(size_t max_nack_list_size) = 0;
  virtual void DisableNack() = 0;
  virtual std::vector<uint16_t> GetNackList(int64_t round_trip_time_ms) const = 0;
  // Whether the NACK list holds a sequence number (see NetEq); no lock taken.
  virtual bool NackPending() const { return false; }
  virtual void DecodingCallStatistics(AudioDecodingCallStats* stats) const = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_ACM2_MODULE_AUDIO_CODING_MODULE_H_

/*
 * Joins the sending and the receiving half of an audio codec module behind one interface. On the
 * send side a 10 ms frame enters Add10MsData, is brought to the encoder's rate and channel count,
 * and goes through the encoder stack; finished packets leave through the packetization callback.
 * On the receive side packets and playout requests go to the AcmReceiver that the module owns. The
 * encoder state sits under one lock and the two callback pointers under a second. Without an
 * encoder stack Add10MsData returns -1, so a codec or an external encoder has to be set first.
 */
#ifndef WEBRTC_MODULES_AUDIO_CODING_ACM2_MODULE_AUDIO_CODING_MODULE_IMPL_H_
#define WEBRTC_MODULES_AUDIO_CODING_ACM2_MODULE_AUDIO_CODING_MODULE_IMPL_H_

#include <memory>

#include "webrtc/modules/audio_coding/acm2/codec_manager/codec_manager.h"
#include "webrtc/modules/audio_coding/acm2/module/acm_receiver.h"
#include "webrtc/modules/audio_coding/acm2/module/acm_resampler.h"
#include "webrtc/modules/audio_coding/acm2/module/audio_coding_module.h"
#include "webrtc/modules/audio_coding/acm2/rent_a_codec.h"
#include "webrtc/rtc_base/buffer.h"
#include "webrtc/rtc_base/criticalsection.h"

namespace webrtc {

// The one implementation. Lock order: module lock, then callback lock,
// then the receiver's lock.
class AudioCodingModuleImpl : public AudioCodingModule {
 public:
  explicit AudioCodingModuleImpl(const AcmConfig& config);
  // For tests: a module whose receiver runs over `receiver`.
  AudioCodingModuleImpl(int32_t id, std::unique_ptr<AcmReceiver> receiver);
  ~AudioCodingModuleImpl() override;

  // A RED entry registered after a speech codec leaves the speech codec in place; the wrapping
  // starts once SetRedEnabled(true) is called.
  int RegisterSendCodec(const CodecInst& send_codec) override;
  void SetExternalEncoder(AudioEncoder* external_speech_encoder) override;
  // The editor gets the address of the owning pointer, so it can wrap, replace or clear the stack.
  // InspectEncoderStack hands out a const pointer for reading.
  void EditEncoderStack(const std::function<void(std::unique_ptr<AudioEncoder>*)>& editor) override;
  void InspectEncoderStack(const std::function<void(const AudioEncoder*)>& reader) override;
  std::optional<CodecInst> CurrentSendCodec() const override;
  int SendFrequency() const override;
  void SetSendBitrate(int bitrate_bps) override;
  int SetPacketizationCallback(PacketizationCallback* callback) override;
  // Returns -1 for a refused frame, 0 while the encoder is still buffering, and the payload bytes
  // once a packet is made. With PCMU in 20 ms packets two 8 kHz frames give 0 and then 160.
  int Add10MsData(const AudioFrame& audio_frame) override;
  int SetRedEnabled(bool enable) override;
  bool RedEnabled() const override;
  int SetCodecInternalFec(bool enable) override;
  bool CodecInternalFecEnabled() const override;
  // Without an encoder this logs the failure and still returns 0, unlike the Opus setters, which
  // return -1.
  int SetPacketLossRate(int percent) override;
  int SetVadDtx(bool enable_dtx, bool enable_vad, int vad_mode) override;
  int VadDtxStatus(bool* dtx_enabled, bool* vad_enabled, int* vad_mode) const override;
  int RegisterVADCallback(AcmVadCallback* callback) override;

  int ResetReceiver() override;
  int ReceiveSampleRate() const override;
  int PlayoutFrequency() const override;
  void SetReceiveFormats(const std::map<int, AudioSdpFormat>& formats) override;
  bool RegisterReceiveCodec(int payload_type, const AudioSdpFormat& format) override;
  int RegisterReceiveCodec(const CodecInst& codec) override;
  int RegisterReceiveCodec(const CodecInst& codec,
                           const std::function<std::unique_ptr<AudioDecoder>()>& isac_maker) override;
  int RegisterExternalReceiveCodec(int payload_type, AudioDecoder* decoder, int sample_rate_hz, int channels,
                                   const std::string& name) override;
  int RemoveReceiveCodec(uint8_t payload_type) override;
  int LastReceiveCodec(CodecInst* codec) const override;
  std::optional<AudioSdpFormat> LastReceiveFormat() const override;
  int InsertReceivedPacket(const uint8_t* payload, size_t length, const RtpHeaderInfo& rtp_header) override;
  // For payloads without an RTP header. The module numbers them itself, 4660 for the first and
  // 4661 for the second.
  int InsertReceivedPayload(const uint8_t* payload, size_t length, uint8_t payload_type,
                            uint32_t timestamp) override;
  // Two ranges apply in turn: 10000 passes the module and is refused by the jitter buffer, while
  // 10001 is refused by the module itself.
  int SetMinimumDelay(int delay_ms) override;
  int SetSyncDesiredDelay(int delay_ms) override;
  int SetMaximumDelay(int delay_ms) override;
  int LeastRequiredDelay() const override;
  int PlayoutTimestamp(uint32_t* timestamp) override;
  std::optional<uint32_t> PlayoutTimestamp() override;
  int FilteredCurrentDelay() const override;
  int PlayoutData10Ms(int desired_freq_hz, AudioFrame* audio_frame, bool* muted) override;
  int PlayoutData10Ms(int desired_freq_hz, AudioFrame* audio_frame) override;

  int SetOpusApplication(int mode) override;
  int SetOpusMaxPlaybackRate(int frequency_hz) override;
  int EnableOpusDtx() override;
  int DisableOpusDtx() override;

  int ReceiveNetworkStatistics(VoiceNetworkStatistics* statistics) override;
  // Accepts sizes from 1 to 500; 0 and 501 give -1.
  int EnableNack(size_t max_nack_list_size) override;
  void DisableNack() override;
  std::vector<uint16_t> GetNackList(int64_t round_trip_time_ms) const override;
  bool NackPending() const override;
  void DecodingCallStatistics(AudioDecodingCallStats* stats) const override;

  // The module keeps ownership, so the pointer is good for as long as the module lives.
  AcmReceiver* receiver() { return receiver_.get(); }

 private:
  // The codec registrations' state; gone after the first EditEncoderStack.
  struct EncoderFactory {
    // Not owned: the caller keeps the encoder alive while the module can still use it.
    AudioEncoder* external_speech_encoder = nullptr;
    CodecManager codec_manager;
    RentACodec rent_a_codec;
  };
  // The frame Add10MsData encodes and its RTP timestamp rules.
  struct InputData {
    uint32_t input_timestamp = 0;
    // Not owned either; the samples it points to have to stay in place until Encode has read them.
    const int16_t* audio = nullptr;
    size_t length_per_channel = 0;
    size_t audio_channel = 0;
    int64_t capture_time_ms = -1;
    // Up-mixing or down-mixing into the encoder's channel count.
    int16_t buffer[AudioFrame::kMaxDataSizeSamples];
  };

  // The annotation on this and the following helpers takes no lock. It lets the compiler's thread
  // safety analysis check that the caller already holds acm_crit_sect_.
  int InitializeReceiverSafe() RTC_EXCLUSIVE_LOCKS_REQUIRED(acm_crit_sect_);
  int Add10MsDataInternal(const AudioFrame& audio_frame, InputData* input_data)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(acm_crit_sect_);
  // -1 when the frame cannot be brought to the encoder's rate.
  int PreprocessToAddData(const AudioFrame& in_frame, const AudioFrame** ptr_out)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(acm_crit_sect_);
  int Encode(const InputData& input_data) RTC_EXCLUSIVE_LOCKS_REQUIRED(acm_crit_sect_);
  // Const because CurrentSendCodec needs it: the factory is held by pointer.
  bool CreateSpeechEncoderIfNecessary() const RTC_EXCLUSIVE_LOCKS_REQUIRED(acm_crit_sect_);
  void RebuildStackIfSpeechEncoder() RTC_EXCLUSIVE_LOCKS_REQUIRED(acm_crit_sect_);
  // False (logged with `operation`) without an encoder stack.
  bool HaveValidEncoder(const char* operation) const RTC_EXCLUSIVE_LOCKS_REQUIRED(acm_crit_sect_);
  // Takes kbit/s, whereas SetSendBitrate takes bit/s: 64000 there is 64 here.
  void LogTargetBitrate(int bitrate_kbps) RTC_EXCLUSIVE_LOCKS_REQUIRED(acm_crit_sect_);
  void CountCodecType(const AudioEncodedInfo& info) RTC_EXCLUSIVE_LOCKS_REQUIRED(acm_crit_sect_);

  rtc::CriticalSection acm_crit_sect_;
  rtc::Buffer encode_buffer_ RTC_GUARDED_BY(acm_crit_sect_);
  const int32_t id_;
  // Two clocks run side by side, this one in the encoder's samples and the next in those of the
  // incoming frames. With 48 kHz input and a 16 kHz encoder, 10 ms are 160 here and 480 there.
  uint32_t expected_codec_ts_ RTC_GUARDED_BY(acm_crit_sect_) = 0xD87F3F9F;
  uint32_t expected_in_ts_ RTC_GUARDED_BY(acm_crit_sect_) = 0xD87F3F9F;
  // Carries filter history from one 10 ms block to the next, so the same object has to see
  // consecutive blocks.
  AcmResampler resampler_ RTC_GUARDED_BY(acm_crit_sect_);
  // The pointer is fixed at construction, so reading it needs no lock; the receiver guards its own
  // state.
  const std::unique_ptr<AcmReceiver> receiver_;
  int last_target_bitrate_kbps_ RTC_GUARDED_BY(acm_crit_sect_) = 0;
  bool first_target_bitrate_ RTC_GUARDED_BY(acm_crit_sect_) = true;
  std::unique_ptr<EncoderFactory> encoder_factory_ RTC_GUARDED_BY(acm_crit_sect_);
  std::unique_ptr<AudioEncoder> encoder_stack_ RTC_GUARDED_BY(acm_crit_sect_);
  // 255 lies outside the payload types 0 to 127 and stands until a packet with payload has gone
  // out. An empty packet sent before that carries it.
  uint8_t previous_pltype_ RTC_GUARDED_BY(acm_crit_sect_) = 255;
  std::unique_ptr<RtpHeaderInfo> aux_rtp_header_;
  bool receiver_initialized_ RTC_GUARDED_BY(acm_crit_sect_) = false;
  AudioFrame preprocess_frame_ RTC_GUARDED_BY(acm_crit_sect_);
  bool first_10ms_data_ RTC_GUARDED_BY(acm_crit_sect_) = false;
  bool first_frame_ RTC_GUARDED_BY(acm_crit_sect_) = true;
  uint32_t last_timestamp_ RTC_GUARDED_BY(acm_crit_sect_) = 0;
  uint32_t last_rtp_timestamp_ RTC_GUARDED_BY(acm_crit_sect_) = 0;
  // Comes after acm_crit_sect_ in the lock order: code that holds this one must not go on to take
  // the module lock.
  rtc::CriticalSection callback_crit_sect_;
  PacketizationCallback* packetization_callback_ RTC_GUARDED_BY(callback_crit_sect_) = nullptr;
  AcmVadCallback* vad_callback_ RTC_GUARDED_BY(callback_crit_sect_) = nullptr;
  static constexpr int kEncoderKinds = 7;
  // Packets of one codec kind per histogram sample: 499 packets add nothing, the 500th adds one.
  static constexpr int kCodecTypeSamplePackets = 500;
  int codec_histogram_bins_log_[kEncoderKinds] RTC_GUARDED_BY(acm_crit_sect_) = {};
  int number_of_consecutive_empty_packets_ RTC_GUARDED_BY(acm_crit_sect_) = 0;
  InputData input_data_ RTC_GUARDED_BY(acm_crit_sect_);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_ACM2_MODULE_AUDIO_CODING_MODULE_IMPL_H_

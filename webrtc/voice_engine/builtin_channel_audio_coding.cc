/*
 * Gives a voice channel its coding functions by forwarding most calls straight to one audio coding
 * module. Changes of send codec, VAD and FEC take a longer path: the codec manager takes the
 * setting under codec_lock_, then builds an encoder stack that reaches the module through
 * EditEncoderStack. Encoded packets travel the other way, from the module through SendData to the
 * registered transport. SetEncoder bypasses the codec manager and makes it forget its codec.
 */
#include <utility>

#include "webrtc/modules/audio_coding/acm2/codec_manager/codec_manager.h"
#include "webrtc/modules/audio_coding/acm2/module/audio_coding_module.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/voice_engine/channel_audio_coding.h"

namespace webrtc {
namespace {

// A channel's coding module over the audio coding module: the names the
// channel uses mapped to the module's own, and its packetization callback
// handed on to the channel.
class BuiltinChannelAudioCoding : public ChannelAudioCoding,
                                  private PacketizationCallback,
                                  private EncoderStackOwner {
 public:
  explicit BuiltinChannelAudioCoding(const AcmConfig& config)
      : module_(AudioCodingModule::Create(config)) {}

  int InitializeReceiver() override { return module_->ResetReceiver(); }
  int RegisterTransportCallback(ChannelPacketizationCallback* transport) override {
    // Stored before the module is given this object, so that a packet delivered right after
    // registration finds its transport. The module never sees the transport itself.
    transport_ = transport;
    return module_->SetPacketizationCallback(transport ? this : nullptr);
  }
  int RegisterVADCallback(AcmVadCallback* callback) override {
    return module_->RegisterVADCallback(callback);
  }
  // A static call, as in Codec below: the codec list does not depend on this channel's module.
  int NumberOfCodecs() const override { return AudioCodingModule::NumberOfCodecs(); }
  int Codec(int index, CodecInst* codec) const override {
    return AudioCodingModule::Codec(index, codec);
  }

  int Add10MsData(const AudioFrame& audio_frame) override { return module_->Add10MsData(audio_frame); }
  // The channel's codec manager builds the stack and installs it through the
  // module's stack editing, the same road ModifyEncoder takes: the module's
  // own codec registration may not be mixed with that road (its check stops
  // the process), and every receiver report edits the stack.
  bool RegisterSendCodec(const CodecInst& codec) override {
    rtc::CritScope lock(&codec_lock_);
    // A refused codec ends the expression early and no stack is built. False therefore means that
    // either the codec or the rebuild failed; SetVAD and SetCodecFEC report the same way.
    return codec_manager_.RegisterSendCodec(codec) && RebuildEncoderStack();
  }
  bool SetVAD(bool enable, int mode) override {
    rtc::CritScope lock(&codec_lock_);
    return codec_manager_.SetVad(enable, mode) && RebuildEncoderStack();
  }
  bool SetCodecFEC(bool enable) override {
    rtc::CritScope lock(&codec_lock_);
    return codec_manager_.SetCodecFec(enable) && RebuildEncoderStack();
  }
  std::optional<CodecInst> SendCodec() const override {
    {
      // The inner scope releases codec_lock_ before the module is asked. The module's answer is
      // used only when the codec manager holds no codec, for instance after SetEncoder.
      rtc::CritScope lock(&codec_lock_);
      if (codec_manager_.GetCodecInst()) return codec_manager_.GetCodecInst();
    }
    return module_->CurrentSendCodec();
  }
  bool DtxEnabled() const override {
    rtc::CritScope lock(&codec_lock_);
    // Reports the codec manager's setting, not the installed stack: a change made through
    // ModifyEncoder does not show here, nor in VadMode or CodecFEC.
    return codec_manager_.GetStackParams()->use_cng;
  }
  int VadMode() const override {
    rtc::CritScope lock(&codec_lock_);
    return codec_manager_.GetStackParams()->vad_mode;
  }
  bool CodecFEC() const override {
    rtc::CritScope lock(&codec_lock_);
    return codec_manager_.GetStackParams()->use_codec_fec;
  }
  void SetEncoder(std::unique_ptr<AudioEncoder> encoder) override {
    // The lambda moves out of a parameter captured by reference, so it relies on being run before
    // this method returns, and only once.
    module_->EditEncoderStack([&encoder](std::unique_ptr<AudioEncoder>* slot) {
      *slot = std::move(encoder);
    });
    rtc::CritScope lock(&codec_lock_);
    // Without this, SendCodec would go on reporting the codec registered earlier instead of asking
    // the module about the new encoder.
    codec_manager_.UnsetCodecInst();
  }
  void ModifyEncoder(const std::function<void(std::unique_ptr<AudioEncoder>*)>& modifier) override {
    module_->EditEncoderStack(modifier);
  }
  int SetOpusMaxPlaybackRate(int frequency_hz) override {
    return module_->SetOpusMaxPlaybackRate(frequency_hz);
  }
  int EnableOpusDtx() override { return module_->EnableOpusDtx(); }
  int DisableOpusDtx() override { return module_->DisableOpusDtx(); }

  int IncomingPacket(const uint8_t* payload, size_t payload_length,
                     const RtpReceivedHeader& header) override {
    // Only the inner RTP header is passed on; nothing else in the received header is used here.
    return module_->InsertReceivedPacket(payload, payload_length, header.header);
  }
  int PlayoutData10Ms(int desired_freq_hz, AudioFrame* audio_frame, bool* muted) override {
    return module_->PlayoutData10Ms(desired_freq_hz, audio_frame, muted);
  }
  std::vector<uint16_t> GetNackList(int64_t round_trip_time_ms) const override {
    return module_->GetNackList(round_trip_time_ms);
  }
  bool NackPending() const override { return module_->NackPending(); }
  int EnableNack(size_t max_nack_list_size) override { return module_->EnableNack(max_nack_list_size); }
  void DisableNack() override { module_->DisableNack(); }
  bool RegisterReceiveCodec(int payload_type, const AudioSdpFormat& format) override {
    return module_->RegisterReceiveCodec(payload_type, format);
  }
  int UnregisterReceiveCodec(uint8_t payload_type) override {
    return module_->RemoveReceiveCodec(payload_type);
  }
  void SetReceiveCodecs(const std::map<int, AudioSdpFormat>& codecs) override {
    module_->SetReceiveFormats(codecs);
  }
  int ReceiveCodec(CodecInst* codec) const override { return module_->LastReceiveCodec(codec); }
  std::optional<AudioSdpFormat> ReceiveFormat() const override {
    return module_->LastReceiveFormat();
  }
  int ReceiveFrequency() const override { return module_->ReceiveSampleRate(); }
  int PlayoutFrequency() const override { return module_->PlayoutFrequency(); }
  std::optional<uint32_t> PlayoutTimestamp() override { return module_->PlayoutTimestamp(); }
  int FilteredCurrentDelayMs() const override { return module_->FilteredCurrentDelay(); }
  int SetMinimumPlayoutDelay(int time_ms) override { return module_->SetMinimumDelay(time_ms); }
  int SetBaseMinimumPlayoutDelay(int time_ms) override {
    // Reaches a different module setting than SetMinimumPlayoutDelay does, so the two calls are
    // not interchangeable.
    return module_->SetSyncDesiredDelay(time_ms);
  }
  int GetNetworkStatistics(VoiceNetworkStatistics* statistics) override {
    return module_->ReceiveNetworkStatistics(statistics);
  }
  void GetDecodingCallStatistics(AudioDecodingCallStats* statistics) const override {
    module_->DecodingCallStatistics(statistics);
  }

 private:
  // Passes this object as the EncoderStackOwner, so the manager's edits come back through
  // EditEncoderStack below. Callers keep codec_lock_ from the change of a setting to the end of
  // the rebuild, so no other setting can slip in between.
  bool RebuildEncoderStack() RTC_EXCLUSIVE_LOCKS_REQUIRED(codec_lock_) {
    return codec_manager_.MakeEncoder(&rent_a_codec_, this);
  }
  // EncoderStackOwner, for the codec manager.
  void EditEncoderStack(const Editor& editor) override { module_->EditEncoderStack(editor); }

  int32_t SendData(AudioPacketFrameType frame_type, uint8_t payload_type, uint32_t timestamp,
                   int64_t capture_time_ms, const uint8_t* payload_data, float speech_activity,
                   size_t payload_len_bytes, const RTPFragmentationHeader* fragmentation) override {
    // The channel's interface takes the frame type as an int. The other arguments go through
    // unchanged, and the transport's result becomes the module's.
    return transport_->SendData(static_cast<int>(frame_type), payload_type, timestamp,
                                capture_time_ms, payload_data, speech_activity, payload_len_bytes,
                                fragmentation);
  }

  const std::unique_ptr<AudioCodingModule> module_;
  ChannelPacketizationCallback* transport_ = nullptr;
  // Covers the codec manager's state, not the module: plain forwarding calls and ModifyEncoder do
  // not take it.
  mutable rtc::CriticalSection codec_lock_;
  // Mutable: its stack parameters have no const accessor.
  mutable CodecManager codec_manager_ RTC_GUARDED_BY(codec_lock_);
  // Used only in RebuildEncoderStack, and so under codec_lock_ although it carries no annotation.
  RentACodec rent_a_codec_;
};

}  // namespace

// The class is local to this file, so channels get it here and see only the ChannelAudioCoding
// interface. The caller owns the result.
std::unique_ptr<ChannelAudioCoding> CreateBuiltinChannelAudioCoding(const AcmConfig& config) {
  return std::unique_ptr<ChannelAudioCoding>(new BuiltinChannelAudioCoding(config));
}

}  // namespace webrtc

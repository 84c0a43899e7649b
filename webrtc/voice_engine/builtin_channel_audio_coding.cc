#include <utility>

#include "webrtc/modules/audio_coding/acm2/module/audio_coding_module.h"
#include "webrtc/voice_engine/channel_audio_coding.h"

namespace webrtc {
namespace {

// A channel's coding module over the audio coding module: the names the
// channel uses mapped to the module's own, and its packetization callback
// handed on to the channel.
class BuiltinChannelAudioCoding : public ChannelAudioCoding, private PacketizationCallback {
 public:
  explicit BuiltinChannelAudioCoding(const AcmConfig& config)
      : module_(AudioCodingModule::Create(config)) {}

  int InitializeReceiver() override { return module_->ResetReceiver(); }
  int RegisterTransportCallback(ChannelPacketizationCallback* transport) override {
    transport_ = transport;
    return module_->SetPacketizationCallback(transport ? this : nullptr);
  }
  int RegisterVADCallback(AcmVadCallback* callback) override {
    return module_->RegisterVADCallback(callback);
  }
  int NumberOfCodecs() const override { return AudioCodingModule::NumberOfCodecs(); }
  int Codec(int index, CodecInst* codec) const override {
    return AudioCodingModule::Codec(index, codec);
  }

  int Add10MsData(const AudioFrame& audio_frame) override { return module_->Add10MsData(audio_frame); }
  bool RegisterSendCodec(const CodecInst& codec) override {
    return module_->RegisterSendCodec(codec) == 0;
  }
  bool SetVAD(bool enable, int mode) override { return module_->SetVadDtx(enable, enable, mode) == 0; }
  bool SetCodecFEC(bool enable) override { return module_->SetCodecInternalFec(enable) == 0; }
  std::optional<CodecInst> SendCodec() const override { return module_->CurrentSendCodec(); }
  bool DtxEnabled() const override { return VadDtx().dtx; }
  int VadMode() const override { return VadDtx().mode; }
  bool CodecFEC() const override { return module_->CodecInternalFecEnabled(); }
  void SetEncoder(std::unique_ptr<AudioEncoder> encoder) override {
    module_->EditEncoderStack([&encoder](std::unique_ptr<AudioEncoder>* slot) {
      *slot = std::move(encoder);
    });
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
    return module_->InsertReceivedPacket(payload, payload_length, header.header);
  }
  int PlayoutData10Ms(int desired_freq_hz, AudioFrame* audio_frame, bool* muted) override {
    return module_->PlayoutData10Ms(desired_freq_hz, audio_frame, muted);
  }
  std::vector<uint16_t> GetNackList(int64_t round_trip_time_ms) const override {
    return module_->GetNackList(round_trip_time_ms);
  }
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
    return module_->SetSyncDesiredDelay(time_ms);
  }
  int GetNetworkStatistics(VoiceNetworkStatistics* statistics) override {
    return module_->ReceiveNetworkStatistics(statistics);
  }
  void GetDecodingCallStatistics(AudioDecodingCallStats* statistics) const override {
    module_->DecodingCallStatistics(statistics);
  }

 private:
  struct VadDtxState {
    bool dtx = false;
    bool vad = false;
    int mode = 0;
  };
  VadDtxState VadDtx() const {
    VadDtxState state;
    module_->VadDtxStatus(&state.dtx, &state.vad, &state.mode);
    return state;
  }

  int32_t SendData(AudioPacketFrameType frame_type, uint8_t payload_type, uint32_t timestamp,
                   int64_t capture_time_ms, const uint8_t* payload_data, float speech_activity,
                   size_t payload_len_bytes, const RTPFragmentationHeader* fragmentation) override {
    return transport_->SendData(static_cast<int>(frame_type), payload_type, timestamp,
                                capture_time_ms, payload_data, speech_activity, payload_len_bytes,
                                fragmentation);
  }

  const std::unique_ptr<AudioCodingModule> module_;
  ChannelPacketizationCallback* transport_ = nullptr;
};

}  // namespace

std::unique_ptr<ChannelAudioCoding> CreateBuiltinChannelAudioCoding(const AcmConfig& config) {
  return std::unique_ptr<ChannelAudioCoding>(new BuiltinChannelAudioCoding(config));
}

}  // namespace webrtc

#include "webrtc/voice_engine/file_coding_module.h"

#include "webrtc/modules/audio_coding/acm2/module/audio_coding_module.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"

namespace webrtc {

namespace {

// The file coder's private audio coding module: the codec manager's encoder
// stack on the send road, the jitter buffer over the built-in decoders on
// the receive road.
class AcmFileCodingModule : public FileCodingModule, public PacketizationCallback {
 public:
  explicit AcmFileCodingModule(int id)
      : decoder_factory_(CreateAudioDecoderFactory()),
        module_(AudioCodingModule::Create(Config(id, decoder_factory_))) {
    module_->SetPacketizationCallback(this);
  }

  int RegisterEncoder(const CodecInst& codec) override { return module_->RegisterSendCodec(codec); }
  int RegisterTransportCallback(AudioPacketizationCallback* transport) override {
    transport_ = transport;
    return 0;
  }
  int Add10MsData(const AudioFrame& audio_frame) override {
    return module_->Add10MsData(audio_frame) < 0 ? -1 : 0;
  }
  // A format no built-in decoder plays is refused here: the jitter buffer
  // would take it and fail every packet, so the file would start and then
  // fail every read.
  bool RegisterReceiveCodec(int payload_type, const AudioSdpFormat& format) override {
    return decoder_factory_->IsSupportedDecoder(format) &&
           module_->RegisterReceiveCodec(payload_type, format);
  }
  int IncomingPayload(const uint8_t* payload, size_t payload_length, uint8_t payload_type,
                      uint32_t timestamp) override {
    return module_->InsertReceivedPayload(payload, payload_length, payload_type, timestamp);
  }
  int PlayoutData10Ms(int desired_freq_hz, AudioFrame* audio_frame) override {
    return module_->PlayoutData10Ms(desired_freq_hz, audio_frame);
  }

  int32_t SendData(AudioPacketFrameType /*frame_type*/, uint8_t payload_type, uint32_t timestamp,
                   int64_t /*capture_time_ms*/, const uint8_t* payload_data, float /*speech_activity*/,
                   size_t payload_len_bytes, const RTPFragmentationHeader* /*fragmentation*/) override {
    return transport_ ? transport_->SendData(payload_type, timestamp, payload_data, payload_len_bytes)
                      : -1;
  }

 private:
  static AcmConfig Config(int id, const rtc::scoped_refptr<AudioDecoderFactory>& decoder_factory) {
    AcmConfig config;
    config.id = id;
    config.neteq_config.enable_muted_state = false;
    config.decoder_factory = decoder_factory;
    return config;
  }

  const rtc::scoped_refptr<AudioDecoderFactory> decoder_factory_;
  const std::unique_ptr<AudioCodingModule> module_;
  AudioPacketizationCallback* transport_ = nullptr;
};

}  // namespace

std::unique_ptr<FileCodingModule> CreateFileCodingModule(int id) {
  return std::make_unique<AcmFileCodingModule>(id);
}

}  // namespace webrtc

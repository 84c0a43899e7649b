/*
 * Replaces a voice channel's coding module in tests, with no real encoding or decoding. Captured
 * frames go straight out through the registered transport as fixed-size payloads, received packets
 * leave only their header numbers in the log, and playout yields a constant block. The test steers
 * and watches the modules through one ScriptedCodingLog, which it owns and which has to outlive
 * every module. A frame is sent only after both a transport and a send codec have been registered.
 */
#ifndef WEBRTC_VOICE_ENGINE_SCRIPTED_CHANNEL_AUDIO_CODING_H_
#define WEBRTC_VOICE_ENGINE_SCRIPTED_CHANNEL_AUDIO_CODING_H_

#include <string.h>
#include <strings.h>

#include <mutex>
#include <vector>

#include "webrtc/modules/audio_coding/acm2/module/audio_coding_module.h"
#include "webrtc/voice_engine/channel_audio_coding.h"

namespace webrtc {
namespace test {

// What a scripted coding module saw; shared with the test, which may read
// it once the channel's threads are quiet (after StopSend or Terminate).
struct ScriptedCodingLog {
  // Taken by the module methods that record events or read nack_list. It is not recursive, so a
  // method holding it must not call another that takes it.
  std::mutex lock;
  std::vector<CodecInst> send_codecs;       // RegisterSendCodec, in order.
  // Filled together with incoming_carrier, so equal indexes belong to the same packet.
  std::vector<uint16_t> incoming_sequence;  // IncomingPacket headers.
  std::vector<uint16_t> incoming_carrier;   // Their carrier numbers.
  int frames_encoded = 0;
  int modules_destroyed = 0;                // Each with its channel.
  int last_frame_rate = 0;        // Of the last frame encoded.
  size_t last_frame_channels = 0;
  int16_t last_frame_first_sample = 0;
  int nack_list_requests = 0;
  std::vector<uint16_t> nack_list;          // What GetNackList answers.
  // Read without the lock, so it should be set before the channel initializes its receiver; a
  // nonzero value lets a test play through a failing start.
  int init_receiver_result = 0;
  size_t payload_bytes = 20;                // Per encoded frame.
};

// A coding module that packs every 10 ms frame into one payload of the
// current send codec's type, records received payloads and plays out a
// constant 10 ms block.
class ScriptedChannelAudioCoding : public ChannelAudioCoding {
 public:
  explicit ScriptedChannelAudioCoding(ScriptedCodingLog* log) : log_(log) {}
  // With its channel.
  ~ScriptedChannelAudioCoding() override {
    std::lock_guard<std::mutex> lock(log_->lock);
    ++log_->modules_destroyed;
  }

  // The returned factory keeps only the log pointer, so every module it makes reports into the
  // same log.
  static ChannelAudioCodingFactory Factory(ScriptedCodingLog* log) {
    return [log](const AcmConfig&) {
      return std::unique_ptr<ChannelAudioCoding>(new ScriptedChannelAudioCoding(log));
    };
  }

  int InitializeReceiver() override { return log_->init_receiver_result; }
  int RegisterTransportCallback(ChannelPacketizationCallback* transport) override {
    transport_ = transport;
    return 0;
  }
  int RegisterVADCallback(AcmVadCallback*) override { return 0; }
  // The codec list is the real module's, so codec lookups in the channel see real entries.
  int NumberOfCodecs() const override { return AudioCodingModule::NumberOfCodecs(); }
  int Codec(int index, CodecInst* codec) const override {
    return AudioCodingModule::Codec(index, codec);
  }
  // The log's lock stays held while SendData runs, so the transport must not call back into a
  // method that takes it, such as GetNackList.
  int Add10MsData(const AudioFrame& frame) override {
    std::lock_guard<std::mutex> lock(log_->lock);
    ++log_->frames_encoded;
    log_->last_frame_rate = frame.sample_rate_hz_;
    log_->last_frame_channels = frame.num_channels_;
    log_->last_frame_first_sample = frame.data()[0];
    // The frame is already counted by now: frames_encoded also grows for frames that could not be
    // sent.
    if (!send_codec_ || !transport_) return -1;
    std::vector<uint8_t> payload(log_->payload_bytes, 0x5a);
    transport_->SendData(1, static_cast<uint8_t>(send_codec_->pltype), frame.timestamp_, 0,
                         payload.data(), 0.0f, payload.size(), nullptr);
    // For a 10 ms frame at 16 kHz this is 160, whatever the number of channels.
    return static_cast<int>(frame.samples_per_channel_);
  }
  bool RegisterSendCodec(const CodecInst& codec) override {
    std::lock_guard<std::mutex> lock(log_->lock);
    log_->send_codecs.push_back(codec);
    // Comfort noise is registered beside the speech codec. It is logged but does not become the
    // current codec, so payloads keep the speech payload type.
    if (strcasecmp(codec.plname, "CN") != 0) send_codec_ = codec;
    return true;
  }
  bool SetVAD(bool enable, int mode) override {
    vad_ = enable;
    vad_mode_ = mode;
    return true;
  }
  bool SetCodecFEC(bool enable) override {
    fec_ = enable;
    return true;
  }
  std::optional<CodecInst> SendCodec() const override { return send_codec_; }
  bool DtxEnabled() const override { return vad_; }
  int VadMode() const override { return vad_mode_; }
  bool CodecFEC() const override { return fec_; }
  // An encoder set directly has no CodecInst, so the send codec is forgotten and Add10MsData
  // answers -1 until RegisterSendCodec names one again.
  void SetEncoder(std::unique_ptr<AudioEncoder> encoder) override {
    encoder_ = std::move(encoder);
    send_codec_.reset();
  }
  void ModifyEncoder(const std::function<void(std::unique_ptr<AudioEncoder>*)>& modifier) override {
    modifier(&encoder_);
  }
  int SetOpusMaxPlaybackRate(int) override { return 0; }
  int EnableOpusDtx() override { return 0; }
  int DisableOpusDtx() override { return 0; }

  int IncomingPacket(const uint8_t*, size_t, const RtpReceivedHeader& header) override {
    std::lock_guard<std::mutex> lock(log_->lock);
    log_->incoming_sequence.push_back(header.header.sequence_number);
    log_->incoming_carrier.push_back(header.header.carrier_sequence_number);
    return 0;
  }
  int PlayoutData10Ms(int desired_freq_hz, AudioFrame* frame, bool* muted) override {
    // 10 ms at the requested rate: 16000 gives 160 samples, 48000 gives 480.
    const size_t samples = static_cast<size_t>(desired_freq_hz / 100);
    std::vector<int16_t> block(samples, 1000);
    frame->UpdateFrame(playout_timestamp_, block.data(), samples, desired_freq_hz,
                       AudioFrame::kNormalSpeech, AudioFrame::kVadActive, 1);
    // Timestamps start at 0 and grow by the samples delivered, so consecutive blocks at one rate
    // join without a gap.
    playout_timestamp_ += static_cast<uint32_t>(samples);
    *muted = false;
    return 0;
  }
  std::vector<uint16_t> GetNackList(int64_t) const override {
    std::lock_guard<std::mutex> lock(log_->lock);
    ++log_->nack_list_requests;
    return log_->nack_list;
  }
  // Looks at the list without counting a request, so nack_list_requests reflects GetNackList calls
  // alone.
  bool NackPending() const override {
    std::lock_guard<std::mutex> lock(log_->lock);
    return !log_->nack_list.empty();
  }
  int EnableNack(size_t) override { return 0; }
  void DisableNack() override {}
  bool RegisterReceiveCodec(int, const AudioSdpFormat&) override { return true; }
  int UnregisterReceiveCodec(uint8_t) override { return 0; }
  void SetReceiveCodecs(const std::map<int, AudioSdpFormat>&) override {}
  int ReceiveCodec(CodecInst*) const override { return -1; }
  std::optional<AudioSdpFormat> ReceiveFormat() const override { return std::nullopt; }
  int ReceiveFrequency() const override { return 16000; }
  int PlayoutFrequency() const override { return 16000; }
  std::optional<uint32_t> PlayoutTimestamp() override { return std::nullopt; }
  int FilteredCurrentDelayMs() const override { return 0; }
  int SetMinimumPlayoutDelay(int) override { return 0; }
  int SetBaseMinimumPlayoutDelay(int) override { return 0; }
  int GetNetworkStatistics(VoiceNetworkStatistics*) override { return 0; }
  void GetDecodingCallStatistics(AudioDecodingCallStats*) const override {}

 private:
  // Not owned.
  ScriptedCodingLog* const log_;
  ChannelPacketizationCallback* transport_ = nullptr;
  std::optional<CodecInst> send_codec_;
  std::unique_ptr<AudioEncoder> encoder_;
  bool vad_ = false;
  int vad_mode_ = 0;
  bool fec_ = false;
  uint32_t playout_timestamp_ = 0;
};

}  // namespace test
}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_SCRIPTED_CHANNEL_AUDIO_CODING_H_

#include "webrtc/rtc_base/logging.h"
#include "webrtc/voice_engine/channel_audio_coding.h"

namespace webrtc {
namespace {

// Stands in for the audio coding module until it is built: every
// operation is refused, so a channel's Init fails with 10027.
class UnavailableChannelAudioCoding : public ChannelAudioCoding {
 public:
  UnavailableChannelAudioCoding() {
    RTC_LOG(LS_ERROR) << "AudioCodingModule not available yet";
  }
  int InitializeReceiver() override { return -1; }
  int RegisterTransportCallback(ChannelPacketizationCallback*) override { return -1; }
  int RegisterVADCallback(void*) override { return -1; }
  int NumberOfCodecs() const override { return 0; }
  int Codec(int, CodecInst*) const override { return -1; }
  int Add10MsData(const AudioFrame&) override { return -1; }
  bool RegisterSendCodec(const CodecInst&) override { return false; }
  bool SetVAD(bool, int) override { return false; }
  bool SetCodecFEC(bool) override { return false; }
  std::optional<CodecInst> SendCodec() const override { return std::nullopt; }
  bool DtxEnabled() const override { return false; }
  int VadMode() const override { return 0; }
  bool CodecFEC() const override { return false; }
  void SetEncoder(std::unique_ptr<AudioEncoder>) override {}
  void ModifyEncoder(const std::function<void(std::unique_ptr<AudioEncoder>*)>&) override {}
  int SetOpusMaxPlaybackRate(int) override { return -1; }
  int EnableOpusDtx() override { return -1; }
  int DisableOpusDtx() override { return -1; }
  int IncomingPacket(const uint8_t*, size_t, const RtpReceivedHeader&) override { return -1; }
  int PlayoutData10Ms(int, AudioFrame*, bool*) override { return -1; }
  std::vector<uint16_t> GetNackList(int64_t) const override { return {}; }
  int EnableNack(size_t) override { return -1; }
  void DisableNack() override {}
  bool RegisterReceiveCodec(int, const AudioSdpFormat&) override { return false; }
  int UnregisterReceiveCodec(uint8_t) override { return -1; }
  void SetReceiveCodecs(const std::map<int, AudioSdpFormat>&) override {}
  int ReceiveCodec(CodecInst*) const override { return -1; }
  std::optional<AudioSdpFormat> ReceiveFormat() const override { return std::nullopt; }
  int ReceiveFrequency() const override { return 0; }
  int PlayoutFrequency() const override { return 0; }
  std::optional<uint32_t> PlayoutTimestamp() override { return std::nullopt; }
  int FilteredCurrentDelayMs() const override { return 0; }
  int SetMinimumPlayoutDelay(int) override { return -1; }
  int SetBaseMinimumPlayoutDelay(int) override { return -1; }
  int GetNetworkStatistics(NetEqNetworkStatistics*) override { return -1; }
  void GetDecodingCallStatistics(ChannelDecodingCounters*) const override {}
};

}  // namespace

std::unique_ptr<ChannelAudioCoding> CreateBuiltinChannelAudioCoding(const AcmConfig&) {
  return std::unique_ptr<ChannelAudioCoding>(new UnavailableChannelAudioCoding());
}

}  // namespace webrtc

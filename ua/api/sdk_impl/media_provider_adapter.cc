#include "ua/api/sdk_impl/media_provider_adapter.h"

#include <optional>

#include "ua/api/avconf/conf_parsers.h"
#include "ua/api/sdk_impl/sdk_audio_taps.h"
#include "ua/provider/modules/audio_device_ctl.h"
#include "ua/provider/modules/audio_device_ctl_access.h"
#include "ua/provider/modules/message_channel.h"
#include "ua/provider/modules/pc_client_manager.h"
#include "ua/provider/modules/provider_impl.h"
#include "ua/provider/modules/shared_data.h"
#include "webrtc/modules/audio_device/audio_config.h"

namespace {

constexpr int kDeviceTapTypes[] = {RAW_DATA_OBSERVER, PUB_OBSERVER, VOLUME_DATA_OBSERVER};
constexpr int kPlayoutTapTypes[] = {SUB_OBSERVER, VOLUME_DATA_OBSERVER};

class MediaProviderAdapter : public SdkMediaProvider {
 public:
  explicit MediaProviderAdapter(MediaProviderImpl* provider) : provider_(provider) {}
  ~MediaProviderAdapter() override {
    MediaProviderImpl::Destroy(provider_);
    UninitMediaProvider();
  }

  int Gslb(const AuthInfo& auth, const std::string& invoke_id) override {
    return provider_->Gslb(auth, invoke_id);
  }
  int StsUpdate(const AuthInfo& auth, const std::string& invoke_id,
                const StsUpdateFlags& flags) override {
    return provider_->StsUpdate(auth, invoke_id, flags.veskToken, flags.brixToken);
  }
  int JoinChannel(const std::string& invoke_id, const JoinConfig& config) override {
    return provider_->JoinChannel(invoke_id, config);
  }
  int JoinChannelDirect(const std::string& invoke_id, const JoinDirectInfo& info) override {
    return provider_->JoinChannelDirect(invoke_id, info);
  }
  int LeaveChannel(const std::string& invoke_id) override {
    return provider_->LeaveChannel(invoke_id);
  }
  int LeaveChannel(const std::string& invoke_id, int64_t timeout_ms) override {
    return provider_->LeaveChannel(invoke_id, timeout_ms);
  }
  int UpdateRole(const std::string& invoke_id, int client_role) override {
    return provider_->UpdateRole(invoke_id, client_role);
  }
  void ClearStatsList() override { provider_->ClearStatsList(); }
  void AttachAudioTaps(SdkAudioTaps* taps) override {
    AudioDeviceCtl* device = GetAudioDeviceCtl();
    for (int type : kDeviceTapTypes) {
      if (device) device->RegistDataOberver(type, taps->audio_data_observer(type), false);
    }
    for (int type : kPlayoutTapTypes)
      MediaProviderImpl::RegistSubAudioDataObserver(type, taps->audio_data_observer(type));
  }
  void DetachAudioTaps() override {
    AudioDeviceCtl* device = GetAudioDeviceCtl();
    for (int type : kDeviceTapTypes) {
      if (device) device->UnRegistDataOberver(type);
    }
    for (int type : kPlayoutTapTypes) MediaProviderImpl::UnRegistSubAudioDataObserver(type);
  }
  int Publish(const std::string& invoke_id, const PublishConfig& config,
              const std::map<std::string, uint16_t>& track_types) override {
    return provider_->Publish(invoke_id, config, track_types);
  }
  int Republish(const std::string& invoke_id, const PublishConfig& config) override {
    return provider_->Republish(invoke_id, config);
  }
  int Unpublish(const std::string& invoke_id) override { return provider_->Unpublish(invoke_id); }
  int Subscribe(const std::string& invoke_id, const std::string& remote_pub_call_id,
                const SubscribeConfig& config) override {
    return provider_->Subscribe(invoke_id, remote_pub_call_id, config);
  }
  int Resubscribe(const std::string& invoke_id, const std::string& local_sub_call_id,
                  const SubscribeConfig& config) override {
    return provider_->Resubscribe(invoke_id, local_sub_call_id, config);
  }
  int Unsubscribe(const std::string& invoke_id, const std::string& local_sub_call_id) override {
    return provider_->Unsubscribe(invoke_id, local_sub_call_id);
  }
  int StartLiveStreaming(const std::string& invoke_id, const std::string& pull_stream,
                         const std::string& mode) override {
    return provider_->StartLiveStreaming(invoke_id, pull_stream, mode);
  }
  int StopLiveStreaming() override { return provider_->StopLiveStreaming(); }
  int SetRemoteMediaEnabled(const std::string& local_sub_call_id, const std::string& track_label,
                            bool enable) override {
    return provider_->SetRemoteMediaEnabled(local_sub_call_id, track_label, enable ? 1 : 0);
  }
  int SetLocalMediaEnabled(const std::string& local_pub_call_id, const std::string& track_label,
                           bool enable) override {
    return provider_->SetLocalMediaEnabled(local_pub_call_id, track_label, enable ? 1 : 0);
  }
  MediaProviderImpl* StreamProvider() override { return provider_; }
  QuorixConnectInfo GetEngineStats() override { return provider_->GetEngineStats(); }
  size_t MaxClientCount() override { return GetMaxClientCount(); }
  void RegisterMessageListener(std::shared_ptr<ProviderMessageListener> listener) override {
    if (std::shared_ptr<MessageChannel> channel = provider_->GetMessageChannel())
      channel->SetListener(std::move(listener));
  }
  // Audio settings and effects, SSRC look-ups, media extension, bitrate caps
  // and channel messages.
  void SetSpeakerStatus(bool on) override { provider_->SetSpeakerStatus(on); }
  void SetRecordingVolume(int volume) override { provider_->SetRecordingVolume(volume); }
  void SetPlayoutVolume(int volume) override { provider_->SetPlayoutVolume(volume); }
  void SetAudioProfile(int engine_mode, int scene_mode) override {
    provider_->SetAudioProfile(engine_mode, scene_mode);
  }
  void SetAudioEffectReverbMode(int mode) override { provider_->SetAudioEffectReverbMode(mode); }
  void SetAudioEffectReverbParamType(int type, float value) override {
    provider_->SetAudioEffectReverbParamType(type, value);
  }
  void SetAudioEffectVoiceChangerMode(int mode) override {
    provider_->SetAudioEffectVoiceChangerMode(mode);
  }
  void SetPitchValue(double pitch) override { provider_->SetPitchValue(pitch); }
  uint32_t GetLastRemoteAudioSsrc() override { return provider_->GetLastRemoteSsrc(); }
  std::string GetTextBySsrc(uint32_t ssrc) override {
    return provider_->GetRemoteCallIdBySsrc(ssrc);
  }
  int GetCallIdBySsrc(uint32_t ssrc, std::string* call_id) override {
    return ProviderGetCallIdBySsrc(provider_, ssrc, call_id);
  }
  int SendMediaExtensionMsg(const uint8_t* payload, uint32_t length, int repeat_count) override {
    return provider_->SendMediaExtensionMsg(payload, length, repeat_count);
  }
  bool SetMaxBitrateBpsandMaxFramerate(const std::string& stream_label,
                                       const std::string& track_label, int max_bitrate_bps,
                                       int max_framerate) override {
    return provider_->SetMaxBitrateBpsandMaxFramerate(stream_label, track_label, max_bitrate_bps,
                                                      max_framerate);
  }
  void MessageAck(const std::string& transaction_id, const std::string& content_type,
                  const std::string& content) override {
    if (std::shared_ptr<MessageChannel> channel = provider_->GetMessageChannel())
      channel->MessageAck(transaction_id, content_type, content);
  }
  void UplinkChannelMessage(const std::string& invoke_id, const std::string& content_type,
                            const std::string& content) override {
    if (std::shared_ptr<MessageChannel> channel = provider_->GetMessageChannel())
      channel->UplinkChannelMessage(invoke_id, content_type, content);
  }
  void ClosePeerConnections() override { provider_->ClosePeerConnections(); }
  // The provider's status update is an empty operation: nothing is sent.
  int UpdateStatus(const std::string&, const PeerStatusInfo&) override { return 0; }

 private:
  MediaProviderImpl* const provider_;
};

}  // namespace

std::unique_ptr<SdkMediaProvider> CreateMediaProviderAdapter(ProviderEventListener* listener,
                                                             const SdkProviderParams& params) {
  ClientDeviceInfo device;
  device.sdk_version = params.sdk_version;
  device.os_name = params.os_name;
  device.os_version = params.os_version;
  device.udid = params.udid;
  ExternalCodecConfig codec;
  codec.codec_mode = params.coder_type;
  std::optional<webrtc::AudioConfig> profile;
  if (params.audio_config) profile = *params.audio_config;
  InitMediaProvider(profile ? &*profile : nullptr, &codec, &params.global_config);
  MediaProviderImpl* provider = Create(listener, device, params.signal_mode);
  if (!provider) {
    UninitMediaProvider();
    return nullptr;
  }
  return std::unique_ptr<SdkMediaProvider>(new MediaProviderAdapter(provider));
}

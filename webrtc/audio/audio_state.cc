/*
 * Ties one voice engine to the calls that use it. Construction registers the state as the engine's
 * observer and puts the transport proxy into the audio device's callback slot, so captured blocks
 * meet the proxy before the engine; destruction undoes both and then releases the engine
 * interface. Streams are built here with a channel proxy for the channel their config names, and
 * the engine's error codes drive a typing flag kept under a lock.
 */
#include "webrtc/audio/audio_state.h"

#include "webrtc/audio/audio_receive_stream.h"
#include "webrtc/audio/audio_send_stream.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/voice_engine/channel_proxy.h"

namespace webrtc {
namespace internal {
namespace {

// Shared by the constructor and audio_processing(), so the proxy works on the same module that
// callers see. The raw pointer to a configured module stays valid because config_ holds a
// reference to it.
AudioProcessing* ChosenProcessing(const AudioState::Config& config, VoEBase* voe_base) {
  return config.audio_processing ? config.audio_processing.get() : voe_base->audio_processing();
}

}  // namespace

rtc::scoped_refptr<AudioState> AudioState::Create(const Config& config) {
  return rtc::scoped_refptr<AudioState>(new rtc::RefCountedObject<AudioState>(config));
}

// The proxy's arguments read voe_base_, so voe_base_ must stay declared before
// audio_transport_proxy_ in the class.
AudioState::AudioState(const Config& config)
    : config_(config),
      voe_base_(VoEBase::GetInterface(config.voice_engine)),
      audio_transport_proxy_(voe_base_->audio_transport(), ChosenProcessing(config, voe_base_),
                             config.audio_mixer) {
  // Comes before the device is touched: a refused second state stops the process here.
  RTC_CHECK(voe_base_->RegisterVoiceEngineObserver(*this) != -1);
  AudioDeviceModuleImpl* audio_device = voe_base_->audio_device_module();
  RTC_DCHECK(audio_device);
  audio_device->RegisterAudioCallback(nullptr);
  audio_device->RegisterAudioCallback(&audio_transport_proxy_);
}

AudioState::~AudioState() {
  voe_base_->DeRegisterVoiceEngineObserver();
  // The device must not call into the proxy once it is gone.
  AudioDeviceModuleImpl* audio_device = voe_base_->audio_device_module();
  if (audio_device) audio_device->RegisterAudioCallback(voe_base_->audio_transport());
  // Must come last, as the calls above still use the interface taken in the constructor.
  voe_base_->Release();
}

AudioProcessing* AudioState::audio_processing() const {
  return ChosenProcessing(config_, voe_base_);
}

bool AudioState::typing_noise_detected() const {
  rtc::MutexLock lock(&lock_);
  return typing_noise_detected_;
}

std::unique_ptr<voe::ChannelProxy> AudioState::GetChannelProxy(int channel_id) {
  return voe::ChannelProxy::ForChannel(config_.voice_engine, channel_id);
}

std::unique_ptr<webrtc::AudioSendStream> AudioState::CreateSendStream(
    const webrtc::AudioSendStream::Config& config, const CallStreamContext& context,
    const RtpStateRecord* suspended_state) {
  return std::make_unique<AudioSendStream>(config, this, GetChannelProxy(config.voe_channel_id),
                                           context, suspended_state);
}

std::unique_ptr<webrtc::AudioReceiveStream> AudioState::CreateReceiveStream(
    const webrtc::AudioReceiveStream::Config& config, RtpReceiverController* receiver_controller,
    const CallStreamContext& context) {
  return std::make_unique<AudioReceiveStream>(
      config, this, GetChannelProxy(config.voe_channel_id), receiver_controller, context);
}

void AudioState::CallbackOnError(int channel, int error_code) {
  RTC_LOG(LS_INFO) << "VoiceEngine error " << error_code << " reported on channel " << channel
                   << ".";
  // Other codes are logged but leave the flag alone: after 8107, an 8000 still reads as typing.
  if (error_code != kTypingNoiseDetected && error_code != kTypingNoiseGone) return;
  rtc::MutexLock lock(&lock_);
  typing_noise_detected_ = error_code == kTypingNoiseDetected;
}

}  // namespace internal
}  // namespace webrtc

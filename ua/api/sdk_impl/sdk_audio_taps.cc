// The SDK core's audio data taps: one AudioDataObserver per tap type, made
// with the SDK core, and the operations that configure and register the
// application's observers on them.
#include "ua/api/sdk_impl/audio_data_observer.h"
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/sdk_log.h"

void KivSDKInterfaceImpl::CreateAudioTaps() {
  // The audio device buffer registers these on its taps once it exists; until
  // then nothing feeds them (see the README).
  raw_audio_observer_ = std::make_shared<AudioDataObserver>(2);
  publish_audio_observer_ = std::make_shared<AudioDataObserver>(0);
  subscribe_audio_observer_ = std::make_shared<AudioDataObserver>(1);
  volume_audio_observer_ = std::make_shared<AudioDataObserver>(3);
  render_inner_audio_observer_ = std::make_shared<AudioDataObserver>(257);
}

void KivSDKInterfaceImpl::ReleaseAudioTaps() {
  raw_audio_observer_.reset();
  subscribe_audio_observer_.reset();
  publish_audio_observer_.reset();
  volume_audio_observer_.reset();
  render_inner_audio_observer_.reset();
}

AudioDataObserver* KivSDKInterfaceImpl::audio_data_observer(int type) {
  switch (type) {
    case 0:
      return publish_audio_observer_.get();
    case 1:
      return subscribe_audio_observer_.get();
    case 2:
      return raw_audio_observer_.get();
    case 3:
      return volume_audio_observer_.get();
    case 257:
      return render_inner_audio_observer_.get();
    default:
      return nullptr;
  }
}

int KivSDKInterfaceImpl::SetAudioConfig(int type, const AudioDataConfig& config) {
  if (type == 3) return 0;
  AudioDataObserver* tap = audio_data_observer(type);
  return tap ? tap->SetAudioConfig(config) : 0;
}

int KivSDKInterfaceImpl::RegistAudioObserver(int type, AudioObserver* observer) {
  AudioDataObserver* tap = audio_data_observer(type);
  if (!tap) return -1;
  return type == 3 ? tap->RegistVolumeObserver(observer) : tap->RegistAudioObserver(observer);
}

int KivSDKInterfaceImpl::UnRegistAudioObserver(int type) {
  AudioDataObserver* tap = audio_data_observer(type);
  if (!tap) return 0;
  if (type == 3) {
    tap->UnRegistAudioVolumeObserver();
    return 0;
  }
  return tap->UnRegistAudioObserver();
}

int KivSDKInterfaceImpl::SetVolumeCallbackIntervalMs(int interval_ms, int smooth, int report_vad) {
  if (interval_ms < 10) return -1;
  if (smooth < 0 || smooth > 9) return -2;
  volume_audio_observer_->SetVolumeCallbackIntervalMs(interval_ms, smooth, report_vad);
  return 0;
}

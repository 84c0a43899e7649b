#include "ua/api/sdk_impl/sdk_audio_taps.h"

#include "ua/api/sdk_impl/modules/sdk_log.h"

// The audio device buffer registers these on its taps once it exists; until
// then nothing feeds them.
SdkAudioTaps::SdkAudioTaps()
    : render_inner_(257), volume_(3), publish_(0), subscribe_(1), raw_(2) {}

AudioDataObserver* SdkAudioTaps::audio_data_observer(int type) {
  switch (type) {
    case 0:
      return &publish_;
    case 1:
      return &subscribe_;
    case 2:
      return &raw_;
    case 3:
      return &volume_;
    case 257:
      return &render_inner_;
    default:
      return nullptr;
  }
}

int SdkAudioTaps::SetAudioConfig(int type, const AudioDataConfig& config) {
  AudioDataObserver* tap = type == 3 ? nullptr : audio_data_observer(type);
  const int result = tap ? tap->SetAudioConfig(config) : 0;
  SDK_LOG(LS_INFO) << "SetAudioConfig: samplerate = " << config.sample_rate
                   << ", channel = " << config.channels << ", bits = " << config.bits
                   << ", ret = " << result;
  return result;
}

int SdkAudioTaps::RegistAudioObserver(int type, AudioObserver* observer) {
  static const char* const kNames[] = {"RegistAudioObserver---PUB_OBSERVER",
                                       "RegistAudioObserver---SUB_OBSERVER",
                                       "RegistAudioObserver---RAW_DATA_OBSERVER",
                                       "RegistVolumeObserver---VOLUME_DATA_OBSERVER"};
  AudioDataObserver* tap = audio_data_observer(type);
  if (!tap) return 0;
  SDK_LOG(LS_INFO) << (type == 257 ? "RegistAudioObserver---RENDER_DATA_OBSERVER_INNER"
                                   : kNames[type]);
  return type == 3 ? tap->RegistVolumeObserver(observer) : tap->RegistAudioObserver(observer);
}

int SdkAudioTaps::UnRegistAudioObserver(int type) {
  AudioDataObserver* tap = audio_data_observer(type);
  if (!tap) return 0;
  if (type == 3) return tap->UnRegistAudioVolumeObserver();
  return tap->UnRegistAudioObserver();
}

int SdkAudioTaps::SetVolumeCallbackIntervalMs(int interval_ms, int smooth, int report_vad) {
  if (interval_ms < 10) {
    SDK_LOG(LS_ERROR)
        << "failed to SetVolumeCallbackIntervalMs, the interval must be bigger than 10 ms.";
    return -1;
  }
  if (static_cast<unsigned>(smooth) > 9) {
    SDK_LOG(LS_ERROR) << "failed to SetVolumeCallbackIntervalMs, the smooth should be keep in "
                         "[0, 9], and we recommend to set 3.";
    return -2;
  }
  SDK_LOG(LS_INFO) << "SetVolumeCallbackIntervalMs, interval = " << interval_ms
                   << ", smooth = " << smooth << ", reptort_vad = " << report_vad;
  volume_.SetVolumeCallbackIntervalMs(interval_ms, smooth, report_vad);
  return 0;
}

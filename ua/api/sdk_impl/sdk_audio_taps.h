#ifndef UA_API_SDK_IMPL_SDK_AUDIO_TAPS_H_
#define UA_API_SDK_IMPL_SDK_AUDIO_TAPS_H_

#include "ua/api/sdk_impl/audio_data_observer.h"

// The SDK core's audio data taps: one AudioDataObserver per tap type (0
// publish, 1 subscribe, 2 raw, 3 volume, 257 inner render), made with the SDK
// core, and the operations that configure them and register the
// application's observers on them. Any thread; each tap keeps its own lock.
class SdkAudioTaps {
 public:
  SdkAudioTaps();
  SdkAudioTaps(const SdkAudioTaps&) = delete;
  SdkAudioTaps& operator=(const SdkAudioTaps&) = delete;

  // The tap of a type; null for other types.
  AudioDataObserver* audio_data_observer(int type);
  // The tap's answer; 0 for the volume tap and other types.
  int SetAudioConfig(int type, const AudioDataConfig& config);
  // The tap's answer (the volume tap registers a volume observer); 0 for
  // other types.
  int RegistAudioObserver(int type, AudioObserver* observer);
  // The tap's answer (-1 for the volume tap without a volume observer); 0
  // for other types.
  int UnRegistAudioObserver(int type);
  // 0; -1 for an interval below 10 ms; -2 for a smooth value outside 0..9.
  int SetVolumeCallbackIntervalMs(int interval_ms, int smooth, int report_vad);

 private:
  // Declared so that they are released raw first, inner render last.
  AudioDataObserver render_inner_;
  AudioDataObserver volume_;
  AudioDataObserver publish_;
  AudioDataObserver subscribe_;
  AudioDataObserver raw_;
};

#endif  // UA_API_SDK_IMPL_SDK_AUDIO_TAPS_H_

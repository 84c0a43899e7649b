#include "ua/recorder/sdk_recorder_factories.h"

#include <memory>
#include <utility>

#include "ua/recorder/audio_file_recorder.h"
#include "ua/recorder/media_file_recorder.h"

void InstallSdkRecorders() {
  SdkRecorderFactories factories;
  factories.audio_file = [](int32_t codec_type, int32_t sample_rate, int32_t quality) {
    // The capture tap with the device's external-PCM-recording switch off,
    // the render tap on.
    return std::make_unique<AudioFileRecorder>(codec_type, sample_rate, quality, false, true);
  };
  factories.media_file = [] { return std::make_unique<MediaFileRecorder>(); };
  SetSdkRecorderFactories(std::move(factories));
}

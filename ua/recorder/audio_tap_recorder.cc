/*
 * Connects one device tap to a byte ring. Blocks arrive through the observer, pass a recording
 * gate and a size check, and are copied into the ring that ring() exposes. The gate is atomic, so
 * another thread can flip it while blocks arrive.
 */
#include "ua/recorder/audio_tap_recorder.h"

#include "ua/provider/modules/audio_device_ctl.h"
#include "ua/recorder/recorder_log.h"

AudioTapRecorder::AudioTapRecorder(int kind, const char* name, AudioDeviceCtl* device,
                                   bool device_switch)
    : kind_(kind), name_(name), device_(device), observer_(kind) {
  if (device_) device_->RegistDataOberver(kind_, &observer_, device_switch);
  observer_.RegistAudioObserver(this);
}

AudioTapRecorder::~AudioTapRecorder() {
  // The gate closes first, then the observer lets go of this object, and the device drops the
  // observer last, while all members still exist.
  recording_ = false;
  observer_.UnRegistAudioObserver();
  if (device_) device_->UnRegistDataOberver(kind_);
}

int AudioTapRecorder::Configure(int32_t sample_rate) {
  AudioDataConfig config;
  config.sample_rate = sample_rate;
  config.channels = 1;
  config.bits = 16;
  return observer_.SetAudioConfig(config);
}

void AudioTapRecorder::UpdateRecordingStatus(bool on) {
  recording_ = on;
  RECORDER_LOG(LS_INFO, name_) << name_ << "::UpdateRecordingStatus :" << on;
}

void AudioTapRecorder::OnAudioData(int /*type*/, const int16_t* samples,
                                   int64_t samples_per_channel, int64_t bytes_per_sample,
                                   int64_t channels, int64_t /*sample_rate*/, int32_t /*extra*/) {
  if (!recording_ || !samples || samples_per_channel <= 0) return;
  const int64_t bytes = samples_per_channel * bytes_per_sample * channels;
  // The observer hands on blocks of its fixed buffers; anything else is not
  // a block of this tap.
  if (bytes <= 0 || bytes > kMaxBlockBytes) return;
  // The size check also keeps this cast lossless: 960 samples * 2 bytes * 2 channels = 3840 just
  // passes.
  ring_.WriteBuffer(samples, static_cast<int32_t>(bytes));
  if (++frame_count_ > kLogEveryFrames) {
    RECORDER_LOG(LS_INFO, name_) << name_ << " write " << kLogEveryFrames
                                 << " frames to ringbuffer";
    frame_count_ = 0;
  }
}

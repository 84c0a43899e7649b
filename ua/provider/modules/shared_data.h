#ifndef UA_PROVIDER_MODULES_SHARED_DATA_H_
#define UA_PROVIDER_MODULES_SHARED_DATA_H_

class AudioDeviceCtl;

// The process-wide state behind the media provider. It holds the audio device
// control, the wrapper of the audio device module, once the provider has
// created it.
class SharedData {
 public:
  // The one instance of the process.
  static SharedData* Instance();

  SharedData(const SharedData&) = delete;
  SharedData& operator=(const SharedData&) = delete;

  // The audio device control, not owned by the caller; null until created.
  AudioDeviceCtl* GetAudioDeviceCtl() const { return audio_device_ctl_; }

 private:
  SharedData() = default;

  AudioDeviceCtl* audio_device_ctl_ = nullptr;
};

#endif  // UA_PROVIDER_MODULES_SHARED_DATA_H_

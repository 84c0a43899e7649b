#ifndef UA_PROVIDER_MODULES_AUDIO_DEVICE_CTL_ACCESS_H_
#define UA_PROVIDER_MODULES_AUDIO_DEVICE_CTL_ACCESS_H_

class AudioDeviceCtl;

// The audio device control of the process-wide provider shared data, or null
// while the provider has not created it. Not owned by the caller.
AudioDeviceCtl* GetAudioDeviceCtl();

// Tests: GetAudioDeviceCtl answers `control` until it is reset with null.
void SetAudioDeviceCtlForTesting(AudioDeviceCtl* control);

#endif  // UA_PROVIDER_MODULES_AUDIO_DEVICE_CTL_ACCESS_H_

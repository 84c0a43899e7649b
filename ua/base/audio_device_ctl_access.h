#ifndef UA_BASE_AUDIO_DEVICE_CTL_ACCESS_H_
#define UA_BASE_AUDIO_DEVICE_CTL_ACCESS_H_

class AudioDeviceCtl;

// The audio device control of the process-wide provider shared data, or null
// while the provider has not created it. Not owned by the caller. Programs
// that call it link the provider module (ua_provider_modules).
AudioDeviceCtl* GetAudioDeviceCtl();

#endif  // UA_BASE_AUDIO_DEVICE_CTL_ACCESS_H_

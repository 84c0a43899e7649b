#ifndef WEBRTC_MODULES_AUDIO_DEVICE_AUDIO_DEVICE_GENERIC_H_
#define WEBRTC_MODULES_AUDIO_DEVICE_AUDIO_DEVICE_GENERIC_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

class AudioDeviceBuffer;

// The platform device behind the audio device module. Operations answer 0
// (or true) for success and -1 (or false) for refusal. The bodies given here
// are for features no device of this system has: each logs its name and
// "Not supported on this platform".
class AudioDeviceGeneric {
 public:
  // Device names and unique ids are written into buffers of this size.
  static constexpr size_t kAdmMaxDeviceNameSize = 128;
  static constexpr size_t kAdmMaxGuidSize = 128;

  enum WindowsDeviceType { kDefaultCommunicationDevice = -1, kDefaultDevice = -2 };
  enum BufferType { kFixedBufferSize = 0, kAdaptiveBufferSize = 1 };

  virtual int32_t ActiveAudioLayer(int* audio_layer) const = 0;
  virtual int32_t Init() = 0;
  virtual int32_t Terminate() = 0;
  virtual bool Initialized() const = 0;

  virtual int16_t PlayoutDevices() = 0;
  virtual int16_t RecordingDevices() = 0;
  virtual int32_t PlayoutDeviceName(uint16_t index, char name[kAdmMaxDeviceNameSize],
                                    char guid[kAdmMaxGuidSize]) = 0;
  virtual int32_t RecordingDeviceName(uint16_t index, char name[kAdmMaxDeviceNameSize],
                                      char guid[kAdmMaxGuidSize]) = 0;
  virtual int32_t SetPlayoutDevice(uint16_t index) = 0;
  virtual int32_t SetPlayoutDevice(WindowsDeviceType device) = 0;
  virtual int32_t SetRecordingDevice(uint16_t index) = 0;
  virtual int32_t SetRecordingDevice(WindowsDeviceType device) = 0;

  virtual int32_t PlayoutIsAvailable(bool& available) = 0;
  virtual int32_t InitPlayout() = 0;
  virtual bool PlayoutIsInitialized() const = 0;
  virtual int32_t RecordingIsAvailable(bool& available) = 0;
  virtual int32_t InitRecording() = 0;
  virtual bool RecordingIsInitialized() const = 0;
  virtual int32_t StartPlayout() = 0;
  virtual int32_t StopPlayout() = 0;
  virtual bool Playing() const = 0;
  virtual int32_t StartRecording() = 0;
  virtual int32_t StopRecording() = 0;
  virtual bool Recording() const = 0;

  virtual int32_t SetAGC(bool enable) = 0;
  virtual bool AGC() const = 0;
  virtual int32_t SetWaveOutVolume(uint16_t volume_left, uint16_t volume_right) = 0;
  virtual int32_t WaveOutVolume(uint16_t& volume_left, uint16_t& volume_right) const = 0;

  virtual int32_t InitSpeaker() = 0;
  virtual bool SpeakerIsInitialized() const = 0;
  virtual int32_t InitMicrophone() = 0;
  virtual bool MicrophoneIsInitialized() const = 0;

  virtual int32_t SpeakerVolumeIsAvailable(bool& available) = 0;
  virtual int32_t SetSpeakerVolume(uint32_t volume) = 0;
  virtual int32_t SpeakerVolume(uint32_t& volume) const = 0;
  virtual int32_t MaxSpeakerVolume(uint32_t& max_volume) const = 0;
  virtual int32_t MinSpeakerVolume(uint32_t& min_volume) const = 0;
  virtual int32_t SpeakerVolumeStepSize(uint16_t& step_size) const = 0;
  virtual int32_t MicrophoneVolumeIsAvailable(bool& available) = 0;
  virtual int32_t SetMicrophoneVolume(uint32_t volume) = 0;
  virtual int32_t MicrophoneVolume(uint32_t& volume) const = 0;
  virtual int32_t MaxMicrophoneVolume(uint32_t& max_volume) const = 0;
  virtual int32_t MinMicrophoneVolume(uint32_t& min_volume) const = 0;
  virtual int32_t MicrophoneVolumeStepSize(uint16_t& step_size) const = 0;
  virtual int32_t SpeakerMuteIsAvailable(bool& available) = 0;
  virtual int32_t SetSpeakerMute(bool enable) = 0;
  virtual int32_t SpeakerMute(bool& enabled) const = 0;
  virtual int32_t MicrophoneMuteIsAvailable(bool& available) = 0;
  virtual int32_t SetMicrophoneMute(bool enable) = 0;
  virtual int32_t MicrophoneMute(bool& enabled) const = 0;
  virtual int32_t MicrophoneBoostIsAvailable(bool& available) = 0;
  virtual int32_t SetMicrophoneBoost(bool enable) = 0;
  virtual int32_t MicrophoneBoost(bool& enabled) const = 0;

  virtual int32_t StereoPlayoutIsAvailable(bool& available) = 0;
  virtual int32_t SetStereoPlayout(bool enable) = 0;
  virtual int32_t StereoPlayout(bool& enabled) const = 0;
  virtual int32_t StereoRecordingIsAvailable(bool& available) = 0;
  virtual int32_t SetStereoRecording(bool enable) = 0;
  virtual int32_t StereoRecording(bool& enabled) const = 0;

  virtual int32_t SetPlayoutBuffer(BufferType type, uint16_t size_ms) = 0;
  virtual int32_t PlayoutBuffer(BufferType& type, uint16_t& size_ms) const = 0;
  virtual int32_t PlayoutDelay(uint16_t& delay_ms) const = 0;
  virtual int32_t RecordingDelay(uint16_t& delay_ms) const = 0;
  virtual int32_t CPULoad(uint16_t& load) const = 0;

  virtual int32_t SetRecordingSampleRate(uint32_t samples_per_sec);
  virtual int32_t SetPlayoutSampleRate(uint32_t samples_per_sec);
  virtual int32_t SetLoudspeakerStatus(bool enable);
  virtual int32_t GetLoudspeakerStatus(bool& enabled) const;
  virtual int32_t ResetAudioDevice();
  virtual int32_t ResetRecording();
  virtual int32_t ResetPlayout();
  virtual int32_t SoundDeviceControl(unsigned int par1, unsigned int par2, unsigned int par3,
                                     unsigned int par4);
  virtual bool BuiltInAECIsAvailable() const;
  virtual bool BuiltInAGCIsAvailable() const;
  virtual bool BuiltInNSIsAvailable() const;
  virtual int32_t EnableBuiltInAEC(bool enable);
  virtual int32_t EnableBuiltInAGC(bool enable);
  virtual int32_t EnableBuiltInNS(bool enable);

  virtual bool PlayoutWarning() const = 0;
  virtual bool PlayoutError() const = 0;
  virtual bool RecordingWarning() const = 0;
  virtual bool RecordingError() const = 0;
  virtual void ClearPlayoutWarning() = 0;
  virtual void ClearPlayoutError() = 0;
  virtual void ClearRecordingWarning() = 0;
  virtual void ClearRecordingError() = 0;

  // Not owned; the device sets its formats on it.
  virtual void AttachAudioBuffer(AudioDeviceBuffer* audio_buffer) = 0;

  virtual ~AudioDeviceGeneric() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_DEVICE_AUDIO_DEVICE_GENERIC_H_

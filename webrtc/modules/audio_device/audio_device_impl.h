#ifndef WEBRTC_MODULES_AUDIO_DEVICE_AUDIO_DEVICE_IMPL_H_
#define WEBRTC_MODULES_AUDIO_DEVICE_AUDIO_DEVICE_IMPL_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/modules/audio_device/audio_device_buffer.h"
#include "webrtc/modules/audio_device/audio_device_generic.h"
#include "webrtc/modules/audio_device/include/audio_device_observer.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/system_wrappers/include/module.h"

namespace webrtc {

// The audio device module: one virtual device and one audio device buffer.
// It forwards almost every operation to the device, logging the call (and a
// getter's "output: "), and decides only the order of buffer and device when
// media starts and stops, the success histograms, the "mic.bOpen" status,
// the playout-buffer range and the routes to the buffer's taps, anomaly
// detector and device resets. Operations before Init answer -1 (false);
// the taps, anomaly operations, resets and period report work without it.
// Reference counted; deleted at the last Release.
class AudioDeviceModuleImpl : public Module, public rtc::RefCountInterface {
 public:
  // The layer value of the virtual device.
  static constexpr int kVirtualAudioLayer = 31;
  static constexpr int kPlatformLinux = 3;
  enum ChannelType { kChannelLeft = 0, kChannelRight = 1, kChannelBoth = 2 };
  using BufferType = AudioDeviceGeneric::BufferType;
  using WindowsDeviceType = AudioDeviceGeneric::WindowsDeviceType;

  // The module with its device attached to its buffer.
  static rtc::scoped_refptr<AudioDeviceModuleImpl> Create(int32_t id, int audio_layer);

  AudioDeviceModuleImpl(const AudioDeviceModuleImpl&) = delete;
  AudioDeviceModuleImpl& operator=(const AudioDeviceModuleImpl&) = delete;

  // Module: about once a second, reports the device's warnings and errors.
  int64_t TimeUntilNextProcess() override;
  void Process() override;

  virtual int32_t ActiveAudioLayer(int* audio_layer) const;
  // 1 after a device-name call without a name buffer, else 0.
  virtual int32_t LastError() const;
  virtual int32_t RegisterEventObserver(AudioDeviceObserver* event_callback);
  virtual int32_t RegisterAudioCallback(AudioTransport* audio_callback);

  virtual int32_t Init();
  virtual int32_t Terminate();
  virtual bool Initialized() const;

  virtual int16_t PlayoutDevices();
  virtual int16_t RecordingDevices();
  virtual int32_t PlayoutDeviceName(uint16_t index, char* name, char* guid);
  virtual int32_t RecordingDeviceName(uint16_t index, char* name, char* guid);
  virtual int32_t SetPlayoutDevice(uint16_t index);
  virtual int32_t SetPlayoutDevice(WindowsDeviceType device);
  virtual int32_t SetRecordingDevice(uint16_t index);
  virtual int32_t SetRecordingDevice(WindowsDeviceType device);

  virtual int32_t PlayoutIsAvailable(bool* available);
  virtual int32_t InitPlayout();
  virtual bool PlayoutIsInitialized() const;
  virtual int32_t RecordingIsAvailable(bool* available);
  virtual int32_t InitRecording();
  virtual bool RecordingIsInitialized() const;
  // Buffer first, then device.
  virtual int32_t StartPlayout();
  // Device first, then buffer.
  virtual int32_t StopPlayout();
  virtual bool Playing() const;
  virtual int32_t StartRecording();
  virtual int32_t StopRecording();
  virtual bool Recording() const;

  // The buffer's taps, by AudioObserverType.
  virtual int32_t RegistDataOberver(int type, AudioDeviceDataObserver* observer, bool enable);
  virtual int32_t UnRegistDataOberver(int type);

  virtual int32_t SetAGC(bool enable);
  virtual bool AGC() const;
  virtual int32_t SetWaveOutVolume(uint16_t volume_left, uint16_t volume_right);
  virtual int32_t WaveOutVolume(uint16_t* volume_left, uint16_t* volume_right) const;
  virtual int32_t InitSpeaker();
  virtual bool SpeakerIsInitialized() const;
  virtual int32_t InitMicrophone();
  virtual bool MicrophoneIsInitialized() const;

  virtual int32_t SpeakerVolumeIsAvailable(bool* available);
  virtual int32_t SetSpeakerVolume(uint32_t volume);
  virtual int32_t SpeakerVolume(uint32_t* volume) const;
  virtual int32_t MaxSpeakerVolume(uint32_t* max_volume) const;
  virtual int32_t MinSpeakerVolume(uint32_t* min_volume) const;
  virtual int32_t SpeakerVolumeStepSize(uint16_t* step_size) const;
  virtual int32_t MicrophoneVolumeIsAvailable(bool* available);
  virtual int32_t SetMicrophoneVolume(uint32_t volume);
  virtual int32_t MicrophoneVolume(uint32_t* volume) const;
  virtual int32_t MaxMicrophoneVolume(uint32_t* max_volume) const;
  virtual int32_t MinMicrophoneVolume(uint32_t* min_volume) const;
  virtual int32_t MicrophoneVolumeStepSize(uint16_t* step_size) const;
  virtual int32_t SpeakerMuteIsAvailable(bool* available);
  virtual int32_t SetSpeakerMute(bool enable);
  virtual int32_t SpeakerMute(bool* enabled) const;
  virtual int32_t MicrophoneMuteIsAvailable(bool* available);
  virtual int32_t SetMicrophoneMute(bool enable);
  virtual int32_t MicrophoneMute(bool* enabled) const;
  virtual int32_t MicrophoneBoostIsAvailable(bool* available);
  virtual int32_t SetMicrophoneBoost(bool enable);
  virtual int32_t MicrophoneBoost(bool* enabled) const;

  virtual int32_t StereoPlayoutIsAvailable(bool* available) const;
  // Refused once playout is initialised.
  virtual int32_t SetStereoPlayout(bool enable);
  virtual int32_t StereoPlayout(bool* enabled) const;
  virtual int32_t StereoRecordingIsAvailable(bool* available) const;
  // Refused once recording is initialised.
  virtual int32_t SetStereoRecording(bool enable);
  virtual int32_t StereoRecording(bool* enabled) const;
  virtual int32_t SetRecordingChannel(ChannelType channel);
  virtual int32_t RecordingChannel(ChannelType* channel) const;

  // A fixed buffer takes 10 to 250 ms; refused once playout is initialised.
  virtual int32_t SetPlayoutBuffer(BufferType type, uint16_t size_ms);
  virtual int32_t PlayoutBuffer(BufferType* type, uint16_t* size_ms) const;
  virtual int32_t PlayoutDelay(uint16_t* delay_ms) const;
  virtual int32_t RecordingDelay(uint16_t* delay_ms) const;
  virtual int32_t CPULoad(uint16_t* load) const;

  virtual int32_t StartRawOutputFileRecording(const char* pcm_file_name);
  virtual int32_t StopRawOutputFileRecording();
  virtual int32_t StartRawInputFileRecording(const char* pcm_file_name);
  virtual int32_t StopRawInputFileRecording();

  virtual int32_t SetRecordingSampleRate(uint32_t samples_per_sec);
  virtual int32_t RecordingSampleRate(uint32_t* samples_per_sec) const;
  virtual int32_t SetPlayoutSampleRate(uint32_t samples_per_sec);
  virtual int32_t PlayoutSampleRate(uint32_t* samples_per_sec) const;

  // -1: no caller resets the whole device.
  virtual int32_t ResetAudioDevice();
  virtual int32_t SetLoudspeakerStatus(bool enable);
  virtual int32_t GetLoudspeakerStatus(bool* enabled) const;

  virtual bool BuiltInAECIsAvailable() const;
  virtual bool BuiltInAGCIsAvailable() const;
  virtual bool BuiltInNSIsAvailable() const;
  virtual int32_t EnableBuiltInAEC(bool enable);
  virtual int32_t EnableBuiltInAGC(bool enable);
  virtual int32_t EnableBuiltInNS(bool enable);

  virtual void ConnectAudioDeviceAnomalySlot(AudioDeviceAnomalyListener* listener);
  virtual void DisconnectAudioDeviceAnomalySlot(AudioDeviceAnomalyListener* listener);
  virtual void ConfigAudioDeviceAnomalyThreshold(const AudioDeviceAnomalyThresholds& thresholds);
  virtual int32_t ResetRecording();
  virtual int32_t ResetPlayout();
  // Period kinds: 0 no recording device, 3 no playout device, 4 playout
  // initialised, 5 playout started.
  virtual void ReportAudioDevicePeriod(int period_kind, int result, int64_t time_cost_ms);

 protected:
  AudioDeviceModuleImpl(int32_t id, int audio_layer);
  // Deletes the device before the buffer, so a running pump ends with it.
  ~AudioDeviceModuleImpl() override;

 private:
  void CheckPlatform();
  bool CreatePlatformSpecificObjects();
  void AttachAudioBuffer();
  // Tells the event observer, if any, of a device condition.
  void NotifyObserver(bool is_error, int code, const char* text);

  rtc::CriticalSection event_lock_;
  rtc::CriticalSection audio_callback_lock_;
  AudioDeviceObserver* event_observer_ RTC_GUARDED_BY(event_lock_) = nullptr;
  std::unique_ptr<AudioDeviceGeneric> audio_device_;
  AudioDeviceBuffer audio_device_buffer_;
  const int32_t id_;
  int audio_layer_;
  int64_t last_process_time_;
  int platform_type_ = 0;
  bool initialized_ = false;
  mutable int32_t last_error_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_DEVICE_AUDIO_DEVICE_IMPL_H_

#ifndef UA_PROVIDER_MODULES_AUDIO_DEVICE_CTL_H_
#define UA_PROVIDER_MODULES_AUDIO_DEVICE_CTL_H_

#include <stdint.h>

#include <functional>
#include <string>

#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

class BackgroundAudioEngine;
class ProviderPeerConnectionFactory;
namespace rtc {
class Thread;
}  // namespace rtc

// The one way into the audio device module: device lists and selection,
// starting, stopping and resetting each direction, the volumes, the data
// taps, and the background modes, in which a voice-engine channel of its own
// sends or plays while no peer connection needs one.
//
// The start, stop, init and reset operations, the background modes and the
// data switches run on the WorkerThread (blocking the caller, directly when
// already there); the others forward on the caller's thread and rely on the
// module's locking. Results: 0, the module's own result, or the codes of
// provider_result_codes.h. Reference counted.
class AudioDeviceCtl : public rtc::RefCountInterface {
 public:
  using ModuleCreator = std::function<rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl>(
      int32_t module_id, int audio_layer)>;
  // The factory of the voice engine and of ResetRoutingMode; null while none.
  using FactoryGetter = std::function<rtc::scoped_refptr<ProviderPeerConnectionFactory>()>;
  // The voice engine of the background modes; null while none (WorkerThread).
  using EngineGetter = std::function<BackgroundAudioEngine*()>;

  static constexpr int32_t kAdmModuleId = 0x27100063;
  static constexpr uint16_t kNoPreferredIndex = 0xFFFF;

  // Empty creators and getters: the platform module, no factory, no engine.
  AudioDeviceCtl(rtc::Thread* worker_thread, ModuleCreator module_creator = nullptr,
                 FactoryGetter factory_getter = nullptr, EngineGetter engine_getter = nullptr);
  AudioDeviceCtl(const AudioDeviceCtl&) = delete;
  AudioDeviceCtl& operator=(const AudioDeviceCtl&) = delete;

  // The module, made (and initialised) on the WorkerThread on first call;
  // null when it cannot be made, and a later call tries again.
  rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl> CreateAudioDeviceModule();

  virtual int16_t RecordingDevices();
  // Name and id are set only on 0.
  virtual int32_t RecordingDeviceName(uint16_t index, std::string* name, std::string* id);
  virtual int16_t PlayoutDevices();
  virtual int32_t PlayoutDeviceName(uint16_t index, std::string* name, std::string* id);
  // 0 with nothing selected for 0xFFFF and an empty name or id; 0x01010111
  // (playout 0x0101010F) when no device matches; else SetRecordingDevice's.
  virtual int32_t SetRecordingDeviceByName(uint16_t preferred_index, const std::string& name);
  virtual int32_t SetRecordingDeviceById(uint16_t preferred_index, const std::string& id);
  virtual int32_t SetPlayoutDeviceByName(uint16_t preferred_index, const std::string& name);
  virtual int32_t SetPlayoutDeviceById(uint16_t preferred_index, const std::string& id);

  virtual int32_t PlayoutIsAvailable(bool* available);
  virtual int32_t InitPlayout();
  virtual bool PlayoutIsInitialized();
  virtual int32_t RecordingIsAvailable(bool* available);
  virtual int32_t InitRecording();
  virtual bool RecordingIsInitialized();
  virtual int32_t StartPlayout();
  virtual int32_t StopPlayout();
  virtual bool Playing();
  virtual int32_t StartRecording();
  virtual int32_t StopRecording();
  virtual bool Recording();
  virtual int32_t ResetRecording();
  virtual int32_t ResetPlayout();

  // The start-send result; -1 with a line when there is no voice engine.
  virtual int32_t EnableBackGroundRecording(bool enable);
  virtual bool IsBackGroundRecording();
  // Always 0; a null observer is refused with a line before the module.
  virtual int32_t RegistDataOberver(int type, AudioDeviceDataObserver* observer, bool enable);
  // Always 0.
  virtual int32_t UnRegistDataOberver(int type);
  virtual int32_t EnableBackGroundPlayout(bool enable);
  virtual bool IsBackGroundPlayout();
  // 0x0101010E without a peer connection factory.
  virtual int32_t ResetRoutingMode();
  virtual void SetRecordedDataEnabled(bool enable);
  virtual void SetPlayoutDataEnabled(bool enable);

  virtual int32_t SpeakerVolumeIsAvailable(bool* available);
  virtual int32_t SetSpeakerVolume(uint32_t volume);
  virtual int32_t SpeakerVolume(uint32_t* volume);
  virtual int32_t MaxSpeakerVolume(uint32_t* volume);
  virtual int32_t MinSpeakerVolume(uint32_t* volume);
  virtual int32_t SpeakerVolumeStepSize(uint16_t* step);
  virtual int32_t MicrophoneVolumeIsAvailable(bool* available);
  virtual int32_t SetMicrophoneVolume(uint32_t volume);
  virtual int32_t MicrophoneVolume(uint32_t* volume);
  virtual int32_t MaxMicrophoneVolume(uint32_t* volume);
  virtual int32_t MinMicrophoneVolume(uint32_t* volume);
  virtual int32_t MicrophoneVolumeStepSize(uint16_t* step);

  // The background channel's id, -1 while neither mode is on (for tests).
  int background_channel() const { return background_channel_; }

 protected:
  // Releases the module on the WorkerThread.
  ~AudioDeviceCtl() override;

 private:
  // One direction's device operations, so that selection is written once.
  struct Direction {
    const char* name;  // "recording" or "playout"
    const char* id_moved_text;
    int32_t not_found;
    int16_t (webrtc::AudioDeviceModuleImpl::*count)();
    int32_t (webrtc::AudioDeviceModuleImpl::*device_name)(uint16_t, char*, char*);
    int32_t (*select)(webrtc::AudioDeviceModuleImpl*, uint16_t);
  };
  static const Direction kRecording;
  static const Direction kPlayout;

  int32_t DeviceName(const Direction& direction, uint16_t index, std::string* name,
                     std::string* id);
  int32_t SelectByName(const Direction& direction, uint16_t preferred_index,
                       const std::string& name);
  int32_t SelectById(const Direction& direction, uint16_t preferred_index, const std::string& id);
  // Runs `operation` on the module on the WorkerThread; -1 without a module.
  int32_t OnWorker(const char* location, std::function<int32_t(webrtc::AudioDeviceModuleImpl*)> operation);
  // The voice engine, WorkerThread; null with the line "<operation>, no
  // initialised voice engine".
  BackgroundAudioEngine* EngineFor(const char* operation);
  // Ends the channel once neither mode is on, WorkerThread.
  void ForgetChannelIfIdle(BackgroundAudioEngine* engine);

  rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl> module_;
  rtc::Thread* const worker_thread_;
  const ModuleCreator module_creator_;
  const FactoryGetter factory_getter_;
  const EngineGetter engine_getter_;
  // WorkerThread only.
  int background_channel_ = -1;
  bool background_recording_ = false;
  bool background_playout_ = false;
};

#endif  // UA_PROVIDER_MODULES_AUDIO_DEVICE_CTL_H_

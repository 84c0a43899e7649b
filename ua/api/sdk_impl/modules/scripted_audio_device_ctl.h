#ifndef UA_API_SDK_IMPL_MODULES_SCRIPTED_AUDIO_DEVICE_CTL_H_
#define UA_API_SDK_IMPL_MODULES_SCRIPTED_AUDIO_DEVICE_CTL_H_

// Tests only.

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "ua/provider/modules/audio_device_ctl.h"

// A device control that answers from its fields and records what it was
// asked to do; it never reaches a module.
class ScriptedAudioDeviceCtl : public AudioDeviceCtl {
 public:
  explicit ScriptedAudioDeviceCtl(rtc::Thread* worker) : AudioDeviceCtl(worker) {}

  int32_t MaxSpeakerVolume(uint32_t* v) override { return Answer(max_result, max_volume, v); }
  int32_t MaxMicrophoneVolume(uint32_t* v) override { return Answer(max_result, max_volume, v); }
  int32_t SpeakerVolumeStepSize(uint16_t* s) override { return *s = step, 0; }
  int32_t MicrophoneVolumeStepSize(uint16_t* s) override { return *s = step, 0; }
  int32_t SetSpeakerVolume(uint32_t v) override { return Call("SetSpeakerVolume " + std::to_string(v)); }
  int32_t SetMicrophoneVolume(uint32_t v) override {
    return Call("SetMicrophoneVolume " + std::to_string(v));
  }
  int32_t SpeakerVolume(uint32_t* v) override { return Answer(read_result, volume, v); }
  int32_t MicrophoneVolume(uint32_t* v) override { return Answer(read_result, volume, v); }
  int32_t InitRecording() override { return Step("InitRecording"); }
  int32_t InitPlayout() override { return Step("InitPlayout"); }
  int32_t EnableBackGroundRecording(bool on) override {
    return Call("EnableBackGroundRecording " + std::to_string(on));
  }
  int32_t EnableBackGroundPlayout(bool on) override {
    return Call("EnableBackGroundPlayout " + std::to_string(on));
  }
  int32_t ResetRoutingMode() override { return Call("ResetRoutingMode"); }
  void SetPlayoutDataEnabled(bool on) override { Call("SetPlayoutDataEnabled " + std::to_string(on)); }
  bool Recording() override { return recording; }
  bool Playing() override { return playing; }
  int32_t StopRecording() override { return Step("StopRecording"); }
  int32_t StopPlayout() override { return Step("StopPlayout"); }
  int32_t StartRecording() override { return Step("StartRecording"); }
  int32_t StartPlayout() override { return Step("StartPlayout"); }
  int16_t RecordingDevices() override { return static_cast<int16_t>(devices.size()); }
  int16_t PlayoutDevices() override { return static_cast<int16_t>(devices.size()); }
  int32_t RecordingDeviceName(uint16_t index, std::string* name, std::string* id) override {
    return DeviceName(index, name, id);
  }
  int32_t PlayoutDeviceName(uint16_t index, std::string* name, std::string* id) override {
    return DeviceName(index, name, id);
  }
  int32_t SetRecordingDeviceByName(uint16_t index, const std::string& name) override {
    return Step("SetRecordingDeviceByName " + std::to_string(index) + " " + name);
  }
  int32_t SetRecordingDeviceById(uint16_t index, const std::string& id) override {
    return Step("SetRecordingDeviceById " + std::to_string(index) + " " + id);
  }
  int32_t SetPlayoutDeviceByName(uint16_t index, const std::string& name) override {
    return Step("SetPlayoutDeviceByName " + std::to_string(index) + " " + name);
  }
  int32_t SetPlayoutDeviceById(uint16_t index, const std::string& id) override {
    return Step("SetPlayoutDeviceById " + std::to_string(index) + " " + id);
  }

  uint32_t max_volume = 255, volume = 127;
  int32_t max_result = 0, read_result = 0, result = 0;
  uint16_t step = 1;
  bool recording = true, playing = false;
  // Listed {name, id}; an entry with an empty name fails its index.
  std::vector<std::pair<std::string, std::string>> devices;
  std::pair<std::string, std::string> default_device{"default", "default-id"};
  // The step (its call's first word) that fails.
  std::string failing;
  std::vector<std::string> calls;

 private:
  int32_t Step(const std::string& call) {
    calls.push_back(call);
    return call.substr(0, call.find(' ')) == failing ? -1 : 0;
  }
  int32_t DeviceName(uint16_t index, std::string* name, std::string* id) {
    if (index == kNoPreferredIndex) {
      *name = default_device.first;
      *id = default_device.second;
      return 0;
    }
    if (index >= devices.size() || devices[index].first.empty()) return -1;
    *name = devices[index].first;
    *id = devices[index].second;
    return 0;
  }
  int32_t Call(const std::string& call) {
    calls.push_back(call);
    return result;
  }
  static int32_t Answer(int32_t result, uint32_t value, uint32_t* out) {
    *out = value;
    return result;
  }
};

#endif  // UA_API_SDK_IMPL_MODULES_SCRIPTED_AUDIO_DEVICE_CTL_H_

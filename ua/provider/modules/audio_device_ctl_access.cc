#include "ua/provider/modules/audio_device_ctl_access.h"

#include <atomic>

#include "ua/provider/modules/shared_data.h"

namespace {

std::atomic<AudioDeviceCtl*> g_control_for_testing{nullptr};

}  // namespace

AudioDeviceCtl* GetAudioDeviceCtl() {
  if (AudioDeviceCtl* control = g_control_for_testing.load()) return control;
  return SharedData::Instance()->GetAudioDeviceCtl();
}

void SetAudioDeviceCtlForTesting(AudioDeviceCtl* control) { g_control_for_testing = control; }

#include "ua/provider/modules/audio_device_ctl_access.h"

#include "ua/provider/modules/shared_data.h"

AudioDeviceCtl* GetAudioDeviceCtl() {
  return SharedData::Instance()->GetAudioDeviceCtl();
}

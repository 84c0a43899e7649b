#ifndef UA_RECORDER_TAP_REGISTRY_DEVICE_H_
#define UA_RECORDER_TAP_REGISTRY_DEVICE_H_

// Tests and benchmarks only.

#include <map>

#include "ua/provider/modules/audio_device_ctl.h"

// The device's tap registry, as the recorder's taps see it: what registered
// under each tap type, and with which switch.
class TapRegistryDevice : public AudioDeviceCtl {
 public:
  TapRegistryDevice() : AudioDeviceCtl(nullptr) {}
  int32_t RegistDataOberver(int type, AudioDeviceDataObserver* observer, bool enable) override {
    taps[type] = observer;
    switches[type] = enable;
    return 0;
  }
  int32_t UnRegistDataOberver(int type) override {
    taps.erase(type);
    return 0;
  }
  std::map<int, AudioDeviceDataObserver*> taps;
  std::map<int, bool> switches;
};

#endif  // UA_RECORDER_TAP_REGISTRY_DEVICE_H_

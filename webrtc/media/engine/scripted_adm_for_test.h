#ifndef WEBRTC_MEDIA_ENGINE_SCRIPTED_ADM_FOR_TEST_H_
#define WEBRTC_MEDIA_ENGINE_SCRIPTED_ADM_FOR_TEST_H_

#include <string>
#include <vector>

#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace cricket {

// The virtual device module with scripted built-in processing: whether
// each built-in component exists, and a record of every call that turns
// one on or off.
class ScriptedAdm : public webrtc::AudioDeviceModuleImpl {
 public:
  static rtc::scoped_refptr<ScriptedAdm> Create() {
    return new rtc::RefCountedObject<ScriptedAdm>();
  }

  bool BuiltInAECIsAvailable() const override { return has_aec; }
  bool BuiltInAGCIsAvailable() const override { return has_agc; }
  bool BuiltInNSIsAvailable() const override { return has_ns; }
  int32_t EnableBuiltInAEC(bool enable) override { return Record("aec", enable); }
  int32_t EnableBuiltInAGC(bool enable) override { return Record("agc", enable); }
  int32_t EnableBuiltInNS(bool enable) override { return Record("ns", enable); }

  bool has_aec = false;
  bool has_agc = false;
  bool has_ns = false;
  // "aec:1", "ns:0", ...
  std::vector<std::string> enables;

 protected:
  ScriptedAdm() : AudioDeviceModuleImpl(0, kVirtualAudioLayer) {}

 private:
  int32_t Record(const char* what, bool enable) {
    enables.push_back(std::string(what) + ":" + (enable ? "1" : "0"));
    return 0;
  }
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_SCRIPTED_ADM_FOR_TEST_H_

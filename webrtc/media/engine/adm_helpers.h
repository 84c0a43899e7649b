#ifndef WEBRTC_MEDIA_ENGINE_ADM_HELPERS_H_
#define WEBRTC_MEDIA_ENGINE_ADM_HELPERS_H_

namespace webrtc {

class AudioDeviceModuleImpl;

// Device 0 selected for capture and playout, stereo where the device has
// it; a running device is stopped and started again. Failures are logged.
namespace adm_helpers {

void SetRecordingDevice(AudioDeviceModuleImpl* adm);
void SetPlayoutDevice(AudioDeviceModuleImpl* adm);

}  // namespace adm_helpers
}  // namespace webrtc

#endif  // WEBRTC_MEDIA_ENGINE_ADM_HELPERS_H_

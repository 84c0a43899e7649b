#ifndef WEBRTC_MEDIA_ENGINE_APM_HELPERS_H_
#define WEBRTC_MEDIA_ENGINE_APM_HELPERS_H_

#include <stdint.h>

namespace webrtc {

class AudioDeviceModuleImpl;
class AudioProcessing;

// The processing module's settings as the voice engine sets them. Each
// setter logs the first step that fails and stops there (unless a step
// says it goes on) and logs success.
namespace apm_helpers {

struct AgcConfig {
  uint16_t target_level_dbfs = 0;
  uint16_t digital_compression_gain_db = 0;
  bool limiter_enable = false;
};

AgcConfig GetAgcConfig(AudioProcessing* apm);
// Target level and compression gain from the arguments, the limiter from
// |config|; all three are tried.
void SetAgcConfig(AudioProcessing* apm, const AgcConfig& config, uint16_t target_level_dbfs,
                  uint16_t compression_gain_db);
// Adaptive analog mode, the switch, then the device module's own switch.
void SetAgcStatus(AudioProcessing* apm, AudioDeviceModuleImpl* adm, bool enable);
void SetEcMetricsStatus(AudioProcessing* apm, bool enable);
void SetAecmMode(AudioProcessing* apm, bool comfort_noise);
// Mode 0 the full echo canceller (with |level| and the cloud |delay_ms|),
// any other the mobile echo controller; the other one is switched off first.
void SetEcStatus(AudioProcessing* apm, bool enable, int delay_ms, int mode, int level);
void SetNsStatus(AudioProcessing* apm, bool enable, bool extended, int level);
// Does nothing: typing detection is not switched through the processing
// module.
void SetTypingDetectionStatus(AudioProcessing* apm, bool enable);

}  // namespace apm_helpers
}  // namespace webrtc

#endif  // WEBRTC_MEDIA_ENGINE_APM_HELPERS_H_

#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_EXPERIMENTAL_AGC_GAIN_CONTROL_PROXY_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_EXPERIMENTAL_AGC_GAIN_CONTROL_PROXY_H_

#include "webrtc/modules/audio_processing/gain_control.h"
#include "webrtc/modules/audio_processing/volume_callbacks.h"
#include "webrtc/rtc_base/criticalsection.h"

namespace webrtc {

// The gain control the module's callers see while the analog AGC manager
// drives the real one: it carries the microphone volume between the caller
// and the manager, passes enabling and the queries through, and ignores
// every attempt to reconfigure the real gain control (the manager owns it).
class ExperimentalAgcGainControlProxy final : public GainControl, public VolumeCallbacks {
 public:
  ExperimentalAgcGainControlProxy(GainControl* gain_control,
                                  rtc::CriticalSection* capture_lock);
  ExperimentalAgcGainControlProxy(const ExperimentalAgcGainControlProxy&) = delete;
  ExperimentalAgcGainControlProxy& operator=(const ExperimentalAgcGainControlProxy&) = delete;

  int set_enabled(bool enable) override { return real_->set_enabled(enable); }
  bool enabled() const override { return real_->enabled(); }
  // Any level is stored; the manager judges it.
  int set_stream_analog_level(int level) override;
  int analog_level() override;
  int set_mode(int) override { return 0; }
  int mode() const override { return kAnalogAdaptive; }
  int set_target_level_dbfs(int) override { return 0; }
  int target_level_dbfs() const override { return real_->target_level_dbfs(); }
  int set_compression_gain_db(int) override { return 0; }
  int compression_gain_db() const override { return real_->compression_gain_db(); }
  int enable_limiter(bool) override { return 0; }
  bool limiter_enabled() const override { return real_->limiter_enabled(); }
  int set_analog_level_range(int, int) override { return 0; }
  int analog_level_min() const override { return real_->analog_level_min(); }
  int analog_level_max() const override { return real_->analog_level_max(); }
  bool capture_saturated() const override { return real_->capture_saturated(); }

  void SetMicVolume(int volume) override;
  int GetMicVolume() override;

 private:
  GainControl* const real_;
  int volume_ = 0;
  rtc::CriticalSection* const capture_lock_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_EXPERIMENTAL_AGC_GAIN_CONTROL_PROXY_H_

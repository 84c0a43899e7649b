#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_GAIN_CONTROL_IMPL_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_GAIN_CONTROL_IMPL_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/audio_processing/agc/agc_instance.h"
#include "webrtc/modules/audio_processing/capture_gain_control.h"
#include "webrtc/rtc_base/criticalsection.h"

namespace webrtc {

// The gain control submodule: one fixed-point AGC instance per processed
// capture channel, fed the packed render frames on the capture side. In
// analog mode the recommended level of a frame is the mean of the channels'
// recommendations. Guarded by the module's locks (the module passes its
// capture lock for both); every setter that rebuilds or reconfigures the
// instances takes the render lock, then the capture lock.
class GainControlImpl final : public CaptureGainControl {
 public:
  GainControlImpl(rtc::CriticalSection* render_lock, rtc::CriticalSection* capture_lock);
  ~GainControlImpl() override;
  GainControlImpl(const GainControlImpl&) = delete;
  GainControlImpl& operator=(const GainControlImpl&) = delete;

  int set_enabled(bool enable) override;
  bool enabled() const override;
  int set_stream_analog_level(int level) override;
  int analog_level() override;
  int set_mode(int mode) override;
  int mode() const override;
  int set_target_level_dbfs(int level) override;
  int target_level_dbfs() const override;
  int set_compression_gain_db(int gain) override;
  int compression_gain_db() const override;
  int enable_limiter(bool enable) override;
  bool limiter_enabled() const override;
  int set_analog_level_range(int minimum, int maximum) override;
  int analog_level_min() const override;
  int analog_level_max() const override;
  bool capture_saturated() const override;

  void Initialize(size_t num_proc_channels, int sample_rate_hz) override;
  void PackRenderAudio(AudioBuffer* render, std::vector<int16_t>* packed) override;
  void AnalyzeRenderAudio(const int16_t* packed, size_t length) override;
  int PrepareCaptureAudio(AudioBuffer* capture) override;
  int ApplyCaptureGain(AudioBuffer* capture, bool stream_has_echo) override;

 private:
  struct ChannelAgc {
    AgcInstancePtr instance;
    int32_t capture_level = 0;
  };

  // Rebuilds the channels' instances from the stored format (when there is one).
  void InitializeStored();
  // 0, or -1 when an instance refused the configuration.
  int PushConfig();

  rtc::CriticalSection* const render_lock_;
  rtc::CriticalSection* const capture_lock_;
  bool enabled_ = false;
  int mode_ = kAnalogAdaptive;
  int minimum_level_ = 0;
  int maximum_level_ = 255;
  bool limiter_enabled_ = true;
  int target_level_dbfs_ = 3;
  int compression_gain_db_ = 9;
  int analog_level_ = 0;
  bool was_analog_level_set_ = false;
  bool stream_is_saturated_ = false;
  std::vector<ChannelAgc> channels_;
  bool format_set_ = false;
  size_t num_proc_channels_ = 0;
  int sample_rate_hz_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_GAIN_CONTROL_IMPL_H_

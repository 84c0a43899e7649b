#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_ECHO_CONTROL_MOBILE_IMPL_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_ECHO_CONTROL_MOBILE_IMPL_H_

#include <memory>
#include <vector>

#include "webrtc/modules/audio_processing/aec/mobile_aec_instance.h"
#include "webrtc/modules/audio_processing/echo_control_mobile.h"
#include "webrtc/rtc_base/criticalsection.h"

namespace webrtc {

// The mobile echo control submodule: one fixed-point controller per pair of
// (output channel, reverse channel) on the lowest band at 8 or 16 kHz; the
// higher bands of a processed frame are silenced. The module's locks guard
// it, the render lock first wherever both are held.
class EchoControlMobileImpl final : public EchoControlMobile {
 public:
  EchoControlMobileImpl(rtc::CriticalSection* render_lock, rtc::CriticalSection* capture_lock);
  ~EchoControlMobileImpl() override;
  EchoControlMobileImpl(const EchoControlMobileImpl&) = delete;
  EchoControlMobileImpl& operator=(const EchoControlMobileImpl&) = delete;

  int Enable(bool enable) override;
  bool is_enabled() const override;
  int SetRoutingMode(int mode) override;
  int GetRoutingMode() const override;
  int ReapplyConfig() override;
  int EnableComfortNoise(bool enable) override;
  bool IsComfortNoiseEnabled() const override;
  int SetEchoPath(const void* echo_path, size_t size_bytes) override;
  int GetEchoPath(void* echo_path, size_t size_bytes) const override;

  void Initialize(int split_rate_hz, size_t num_reverse_channels,
                  size_t num_output_channels) override;
  int ProcessCaptureAudio(AudioBuffer* audio, int stream_delay_ms) override;
  void PackRenderAudio(const AudioBuffer* audio, size_t num_output_channels,
                       size_t num_reverse_channels, std::vector<int16_t>* packed) override;
  void ProcessRenderAudio(const int16_t* packed, size_t size) override;

  size_t controller_count() const { return controllers_.size(); }
  // The module's code for a controller's code.
  static int MapError(int instance_error);

 private:
  struct StreamProperties {
    int sample_rate_hz;
    size_t num_reverse_channels;
    size_t num_output_channels;
  };
  int Configure();

  rtc::CriticalSection* const render_lock_;
  rtc::CriticalSection* const capture_lock_;
  bool enabled_ = false;
  int routing_mode_ = kSpeakerphone;
  bool comfort_noise_enabled_ = true;
  std::unique_ptr<uint8_t[]> external_echo_path_;
  std::vector<std::unique_ptr<MobileAecInstance>> controllers_;
  std::unique_ptr<StreamProperties> stream_properties_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_ECHO_CONTROL_MOBILE_IMPL_H_

/*
 * Wraps the C-style VAD core in the Vad interface: the object owns one core instance, passes each
 * block to VadProcess and maps its result to an Activity.
 */
#include "webrtc/common_audio/voice_activity/vad.h"

#include "webrtc/common_audio/vad/vad_core.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {
namespace {

class VadImpl final : public Vad {
 public:
  // Reset runs after both members are initialised, so it finds a null handle and the chosen
  // aggressiveness.
  explicit VadImpl(Aggressiveness aggressiveness) : aggressiveness_(aggressiveness) { Reset(); }
  ~VadImpl() override { VadFree(handle_); }

  Activity VoiceActivity(const int16_t* audio, size_t num_samples, int sample_rate_hz) override {
    switch (VadProcess(handle_, sample_rate_hz, audio, num_samples)) {
      case 0:
        return kPassive;
      case 1:
        return kActive;
      default:
        return kError;
    }
  }

  // Replaces the whole instance. The mode has to be set again after Init, which falls back to mode
  // 0.
  void Reset() override {
    VadFree(handle_);
    handle_ = VadCreate();
    RTC_CHECK(handle_);
    RTC_CHECK_EQ(WebRtcVad_Init(handle_), 0);
    RTC_CHECK_EQ(WebRtcVad_set_mode(handle_, aggressiveness_), 0);
  }

 private:
  VadInstance* handle_ = nullptr;
  const Aggressiveness aggressiveness_;
};

}  // namespace

std::unique_ptr<Vad> CreateVad(Vad::Aggressiveness aggressiveness) {
  return std::make_unique<VadImpl>(aggressiveness);
}

}  // namespace webrtc

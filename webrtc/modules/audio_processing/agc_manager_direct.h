#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AGC_MANAGER_DIRECT_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AGC_MANAGER_DIRECT_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/modules/audio_processing/agc/loudness_agc.h"
#include "webrtc/modules/audio_processing/gain_control.h"
#include "webrtc/modules/audio_processing/volume_callbacks.h"

namespace webrtc {

// The analog AGC manager: reaches the loudness target by moving the
// microphone level (through the gain map, in whole-dB steps) and the
// compression gain of the gain control, which it keeps in fixed digital
// mode; clipping lowers the highest level it sets. Runs on the capture
// thread under the module's capture lock.
class AgcManagerDirect {
 public:
  // startup_min_level is clamped to 12..255; clipped_level_min above 254 is
  // taken as 254.
  AgcManagerDirect(GainControl* gain_control, VolumeCallbacks* volume_callbacks,
                   int startup_min_level, int clipped_level_min);
  // With a scripted loudness estimate (tests).
  AgcManagerDirect(std::unique_ptr<Agc> agc, GainControl* gain_control,
                   VolumeCallbacks* volume_callbacks, int startup_min_level,
                   int clipped_level_min);
  ~AgcManagerDirect();
  AgcManagerDirect(const AgcManagerDirect&) = delete;
  AgcManagerDirect& operator=(const AgcManagerDirect&) = delete;

  // 0, or -1 when the gain control refused a setting (logged).
  int Initialize();
  void AnalyzeClipping(const int16_t* audio, int num_channels, size_t samples_per_channel);
  void ProcessCapture(const int16_t* audio, size_t length, int sample_rate_hz);
  void set_capture_muted(bool muted);
  float VoiceProbability() const;

  int level() const { return level_; }
  int max_level() const { return max_level_; }
  int max_compression_gain() const { return max_compression_gain_; }
  int target_compression() const { return target_compression_; }
  int compression() const { return compression_; }

 private:
  void SetLevel(int new_level);
  void SetMaxLevel(int level);
  int ReadVolumeAndReset();
  void ApplyRmsError();
  void StepCompression();

  std::unique_ptr<Agc> agc_;
  GainControl* const gain_control_;
  VolumeCallbacks* const volume_callbacks_;
  int frames_since_clipped_;
  int level_ = 0;
  int max_level_;
  int max_compression_gain_;
  int target_compression_;
  int compression_;
  float compression_accumulator_;
  bool capture_muted_ = false;
  bool check_volume_on_next_process_ = true;
  bool startup_ = true;
  const int startup_min_level_;
  const int clipped_level_min_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_AGC_MANAGER_DIRECT_H_

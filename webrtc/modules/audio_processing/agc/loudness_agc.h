#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AGC_LOUDNESS_AGC_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AGC_LOUDNESS_AGC_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/modules/audio_processing/agc/level_histogram.h"
#include "webrtc/modules/audio_processing/vad/voice_activity_detector.h"

namespace webrtc {

// The loudness estimate of the analog AGC manager: chunk RMS values of the
// capture audio, weighted by their voice probability, over a window of 100
// chunks; once enough voiced audio is held, the distance of their mean
// loudness from the target in dB. Virtual so that tests can script it.
class Agc {
 public:
  Agc();
  virtual ~Agc();
  Agc(const Agc&) = delete;
  Agc& operator=(const Agc&) = delete;

  // The share of samples at full scale (32767 or -32768).
  virtual float ClippedRatio(const int16_t* audio, size_t length);
  // Always 0.
  virtual int Process(const int16_t* audio, size_t length, int sample_rate_hz);
  // True with the target minus the loudness in whole dB once at least 100
  // chunks carrying 30 probability units were seen; each report restarts.
  virtual bool RmsErrorDb(int* error);
  virtual void Reset();
  // -99..-1 dBFS; 0, or -1 (nothing changes).
  virtual int SetTargetLevelDbfs(int level);
  virtual int TargetLevelDbfs() const;
  virtual float VoiceProbability() const;

  // The loudness scale of an RMS value (-15 for 0).
  static double Loudness(double rms);

 private:
  double target_loudness_;
  int target_level_dbfs_ = -18;
  std::unique_ptr<LevelHistogram> histogram_;
  VoiceActivityDetector vad_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_AGC_LOUDNESS_AGC_H_

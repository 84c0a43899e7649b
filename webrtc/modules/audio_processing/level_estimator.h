#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_ESTIMATOR_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_ESTIMATOR_H_

namespace webrtc {

class AudioBuffer;

// The level estimator slot: the capture output's RMS level.
class LevelEstimator {
 public:
  virtual ~LevelEstimator() = default;

  virtual int Enable(bool enable) = 0;
  virtual bool is_enabled() const = 0;
  // Negated dBFS (127 for silence) since the last call; -12 while disabled.
  virtual int RMS() = 0;

  virtual void Initialize() = 0;
  virtual void ProcessStream(AudioBuffer* audio) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_ESTIMATOR_H_

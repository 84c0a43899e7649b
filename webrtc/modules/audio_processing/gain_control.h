#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_GAIN_CONTROL_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_GAIN_CONTROL_H_

namespace webrtc {

// The gain control as the module's callers see it: its mode and settings,
// and the analog (microphone) level the caller reports before each capture
// frame and reads back, recommended, after it. Setters answer 0 or the
// module's codes (-6 for a value out of range).
class GainControl {
 public:
  enum Mode {
    kAnalogAdaptive = 0,   // recommends a microphone level
    kDigitalAdaptive = 1,  // a virtual microphone with adaptive digital gain
    kFixedDigital = 2,     // the compression gain alone
  };

  virtual ~GainControl() = default;

  virtual int set_enabled(bool enable) = 0;
  virtual bool enabled() const = 0;
  // The current microphone level, within the level range.
  virtual int set_stream_analog_level(int level) = 0;
  // The reported level; in analog mode after a frame, the recommended one.
  virtual int analog_level() = 0;
  virtual int set_mode(int mode) = 0;
  virtual int mode() const = 0;
  // 0..31 dB below full scale.
  virtual int set_target_level_dbfs(int level) = 0;
  virtual int target_level_dbfs() const = 0;
  // 0..90 dB.
  virtual int set_compression_gain_db(int gain) = 0;
  virtual int compression_gain_db() const = 0;
  virtual int enable_limiter(bool enable) = 0;
  virtual bool limiter_enabled() const = 0;
  // 0 <= minimum <= maximum <= 65535.
  virtual int set_analog_level_range(int minimum, int maximum) = 0;
  virtual int analog_level_min() const = 0;
  virtual int analog_level_max() const = 0;
  // Whether the last capture frame saturated.
  virtual bool capture_saturated() const = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_GAIN_CONTROL_H_

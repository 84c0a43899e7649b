#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_ECHO_CONTROL_MOBILE_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_ECHO_CONTROL_MOBILE_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace webrtc {

class AudioBuffer;

// The mobile echo control slot; it runs only while the echo canceller is off.
class EchoControlMobile {
 public:
  // From the weakest suppression (0) to the strongest (4).
  enum RoutingMode { kQuietEarpieceOrHeadset, kEarpiece, kLoudEarpiece, kSpeakerphone,
                     kLoudSpeakerphone };
  static constexpr size_t kEchoPathSizeBytes = 130;

  virtual ~EchoControlMobile() = default;

  // -7 while the stored rate is above 16 kHz.
  virtual int Enable(bool enable) = 0;
  virtual bool is_enabled() const = 0;
  // 0..4; -6 for any other mode.
  virtual int SetRoutingMode(int mode) = 0;
  virtual int GetRoutingMode() const = 0;
  // Applies the settings to the controllers again.
  virtual int ReapplyConfig() = 0;
  virtual int EnableComfortNoise(bool enable) = 0;
  virtual bool IsComfortNoiseEnabled() const = 0;
  // 130 bytes: every controller restarts from this echo path.
  virtual int SetEchoPath(const void* echo_path, size_t size_bytes) = 0;
  // The first controller's echo path; -12 while disabled.
  virtual int GetEchoPath(void* echo_path, size_t size_bytes) const = 0;

  virtual void Initialize(int split_rate_hz, size_t num_reverse_channels,
                          size_t num_output_channels) = 0;
  virtual int ProcessCaptureAudio(AudioBuffer* audio, int stream_delay_ms) = 0;
  virtual void PackRenderAudio(const AudioBuffer* audio, size_t num_output_channels,
                               size_t num_reverse_channels, std::vector<int16_t>* packed) = 0;
  virtual void ProcessRenderAudio(const int16_t* packed, size_t size) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_ECHO_CONTROL_MOBILE_H_

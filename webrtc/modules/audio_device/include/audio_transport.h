#ifndef WEBRTC_MODULES_AUDIO_DEVICE_INCLUDE_AUDIO_TRANSPORT_H_
#define WEBRTC_MODULES_AUDIO_DEVICE_INCLUDE_AUDIO_TRANSPORT_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

class AudioFrame;

// The voice engine's side of the audio device buffer: captured blocks go in,
// playout blocks come out, and the capture taps ask for the frames they show.
class AudioTransport {
 public:
  // Takes one captured block; -1 on failure.
  virtual int32_t RecordedDataIsAvailable(const void* audio_samples, size_t samples_per_channel,
                                          size_t bytes_per_sample, size_t num_channels,
                                          uint32_t samples_per_sec, uint32_t total_delay_ms,
                                          int32_t clock_drift, uint32_t current_mic_level,
                                          bool key_pressed, uint32_t& new_mic_level) = 0;
  // The frame the last RecordedDataIsAvailable processed for publishing, or null.
  virtual AudioFrame* GetPublishAudioFrame() = 0;
  // The capture frame meant for the inner capture tap, or null.
  virtual AudioFrame* GetCaptureTapAudioFrame() = 0;
  // Whether the inner capture tap takes the accompaniment as external PCM.
  virtual void SetExternalPcmRecording(bool enable) = 0;
  // Encodes one block a track source pushes for `voe_channel` (16-bit
  // interleaved PCM; other sample sizes are refused) when that channel sends.
  virtual void PushCaptureData(int voe_channel, const void* audio_data, int bits_per_sample,
                               int sample_rate, size_t number_of_channels,
                               size_t number_of_frames) = 0;
  // Fills one playout block; 0 on success.
  virtual int32_t NeedMorePlayData(size_t samples_per_channel, size_t bytes_per_sample,
                                   size_t num_channels, uint32_t samples_per_sec,
                                   void* audio_samples, size_t& samples_written,
                                   int64_t* elapsed_time_ms, int64_t* ntp_time_ms) = 0;

 protected:
  virtual ~AudioTransport() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_DEVICE_INCLUDE_AUDIO_TRANSPORT_H_

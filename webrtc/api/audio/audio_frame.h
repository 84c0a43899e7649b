#ifndef WEBRTC_API_AUDIO_AUDIO_FRAME_H_
#define WEBRTC_API_AUDIO_AUDIO_FRAME_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// 10 ms of interleaved 16-bit audio with its header. A muted frame reads as
// silence whatever its array holds; taking its samples for writing zero-fills
// the array and unmutes it.
class AudioFrame {
 public:
  // 60 ms of 32 kHz stereo, or 20 ms of 48 kHz stereo.
  static constexpr size_t kMaxDataSizeSamples = 3840;
  static constexpr size_t kMaxDataSizeBytes = kMaxDataSizeSamples * sizeof(int16_t);

  enum VADActivity { kVadActive = 0, kVadPassive = 1, kVadUnknown = 2 };
  enum SpeechType {
    kNormalSpeech = 0,
    kPLC = 1,
    kCNG = 2,
    kPLCCNG = 3,
    kUndefined = 4
  };

  // A muted frame with every header field at its initial value.
  AudioFrame();
  // Copying goes through CopyFrom, so that no 7680-byte copy is made by accident.
  AudioFrame(const AudioFrame&) = delete;
  AudioFrame& operator=(const AudioFrame&) = delete;

  // Every field back to its initial value; the frame is muted.
  void Reset();
  // As Reset, but the frame keeps its muted state.
  void ResetWithoutMuting();

  // Sets the header and copies samples_per_channel x num_channels samples
  // (none, and the frame muted, when data is null).
  void UpdateFrame(uint32_t timestamp, const int16_t* data, size_t samples_per_channel,
                   int sample_rate_hz, SpeechType speech_type, VADActivity vad_activity,
                   size_t num_channels = 1);

  // Copies every header field and, unless src is muted, its samples.
  void CopyFrom(const AudioFrame& src);

  // The samples, or a shared buffer of zeros while muted.
  const int16_t* data() const;
  // The samples for writing: a muted frame is zero-filled and unmuted first.
  int16_t* mutable_data();

  void Mute() { muted_ = true; }
  bool muted() const { return muted_; }

  // A shared array of kMaxDataSizeSamples zeros.
  static const int16_t* ZeroData();

  int id_ = -1;
  uint32_t timestamp_ = 0;
  int64_t elapsed_time_ms_ = -1;
  int64_t ntp_time_ms_ = -1;
  size_t samples_per_channel_ = 0;
  int sample_rate_hz_ = 0;
  size_t num_channels_ = 0;
  SpeechType speech_type_ = kUndefined;
  VADActivity vad_activity_ = kVadUnknown;
  // Carried along by copies; set by whoever needs it.
  int32_t tag_ = 0;
  int64_t capture_time_ms_ = -1;
  // The SSRC of the stream the frame came from (0 for none).
  uint32_t ssrc_ = 0;
  // Whether the decoder found the frame voiced.
  bool voiced_ = false;

 private:
  int16_t data_[kMaxDataSizeSamples];
  bool muted_ = true;
};

}  // namespace webrtc

#endif  // WEBRTC_API_AUDIO_AUDIO_FRAME_H_

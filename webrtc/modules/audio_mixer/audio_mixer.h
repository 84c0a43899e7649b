#ifndef WEBRTC_MODULES_AUDIO_MIXER_AUDIO_MIXER_H_
#define WEBRTC_MODULES_AUDIO_MIXER_AUDIO_MIXER_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace webrtc {

// The RED receive statistics of one stream since they were last asked for,
// filled by the stream's RED receiver.
struct AudioRedStats {
  uint32_t ssrc = 0;
  uint16_t first_sequence_number = 0;
  uint16_t last_sequence_number = 0;
  uint32_t time_span = 0;
  uint32_t average_value = 0;
  uint32_t flagged_count = 0;
  uint32_t record_count = 0;
  float loss_ratio = 0.f;
};

// Mixes the 10 ms frames of every registered source into the playout frame.
class AudioMixer : public rtc::RefCountInterface {
 public:
  // A stream that is mixed (an audio receive stream).
  class Source {
   public:
    enum class AudioFrameInfo { kNormal = 0, kMuted = 1, kError = 2 };

    // Fills the frame at sample_rate_hz.
    virtual AudioFrameInfo GetAudioFrameWithInfo(int sample_rate_hz, AudioFrame* audio_frame) = 0;
    // True when RED statistics were collected since the last call.
    virtual bool GetRedStats(AudioRedStats* stats, uint32_t ssrc) = 0;
    virtual int Ssrc() const = 0;
    virtual int PreferredSampleRate() const = 0;
    virtual ~Source() = default;
  };

  // The production mixer (an AudioMixerImpl): the limiter is on unless
  // software 3A is forced. The caller holds the one reference.
  static rtc::scoped_refptr<AudioMixer> Create();

  // Always true; a source is mixed from the next Mix on.
  virtual bool AddSource(Source* audio_source) = 0;
  // Removes a registered source.
  virtual void RemoveSource(Source* audio_source) = 0;
  // Overwrites the frame with the next 10 ms of the mix.
  virtual void Mix(size_t number_of_channels, AudioFrame* audio_frame_for_mixing) = 0;
  // Percent playout volume 0..100 applied after mixing; other values leave the mix.
  virtual void SetMixVolume(int volume) = 0;
  // Whether the caller holds the only reference.
  virtual bool HasOneRef() const = 0;

 protected:
  ~AudioMixer() override = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_MIXER_AUDIO_MIXER_H_

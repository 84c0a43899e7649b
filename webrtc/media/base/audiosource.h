#ifndef WEBRTC_MEDIA_BASE_AUDIOSOURCE_H_
#define WEBRTC_MEDIA_BASE_AUDIOSOURCE_H_

#include <stddef.h>

namespace cricket {

// A source of PCM for one send stream of the media engine: the stream sets
// itself as the source's single sink when it takes the source and clears it
// when it lets go.
class AudioSource {
 public:
  class Sink {
   public:
    virtual void OnData(const void* audio_data, int bits_per_sample,
                        int sample_rate, size_t number_of_channels,
                        size_t number_of_frames) = 0;
    // The source goes away; no data follows.
    virtual void OnClose() = 0;

   protected:
    virtual ~Sink() = default;
  };

  // Null clears the sink.
  virtual void SetSink(Sink* sink) = 0;

 protected:
  virtual ~AudioSource() = default;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_BASE_AUDIOSOURCE_H_

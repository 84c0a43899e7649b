#ifndef UA_RECORDER_ENCODED_AUDIO_SINK_H_
#define UA_RECORDER_ENCODED_AUDIO_SINK_H_

#include <stddef.h>
#include <stdint.h>

// Receives every frame an audio encoder produces, on the encoding thread.
class EncodedAudioSink {
 public:
  virtual int OnEncodedAudio(const uint8_t* data, size_t length, int64_t pts) = 0;

 protected:
  virtual ~EncodedAudioSink() = default;
};

#endif  // UA_RECORDER_ENCODED_AUDIO_SINK_H_

#ifndef UA_API_AUDIO_MODULE_AUDIO_FILE_DECODER_H_
#define UA_API_AUDIO_MODULE_AUDIO_FILE_DECODER_H_

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

// The layout of a file's samples, exchanged with a decoder.
struct AudioFileFormat {
  int16_t channels = 0;
  int16_t bits_per_sample = 0;
  int32_t sample_rate = 0;
};

// A reader of one audio file's PCM for the accompaniment.
class AudioFileDecoder {
 public:
  virtual ~AudioFileDecoder() = default;
  // 0 when the file opened.
  virtual int32_t Open(const std::string& path, const AudioFileFormat& target) = 0;
  // Negative on failure.
  virtual int32_t Start() = 0;
  virtual int32_t GetAudioInfo(AudioFileFormat* format, int32_t* codec) = 0;
  virtual int32_t Stop() = 0;
  virtual int32_t Pause() = 0;
  virtual int32_t Resume() = 0;
  virtual int64_t GetDuration() = 0;
  virtual int64_t GetCurrentPosition() = 0;
  virtual int32_t SetPosition(int64_t position) = 0;
  virtual int32_t Rewind() = 0;
  // The bytes read, 0 when nothing is available now, negative at the end.
  virtual int32_t GetOutputData(uint8_t* buffer, size_t bytes, AudioFileFormat* format) = 0;
  virtual int32_t Close() = 0;
};

// Makes the decoder of one accompaniment.
using AudioFileDecoderFactory = std::function<std::unique_ptr<AudioFileDecoder>()>;

// The accompaniment's decoder: the WAV file reader.
std::unique_ptr<AudioFileDecoder> CreateWavWrapper();

#endif  // UA_API_AUDIO_MODULE_AUDIO_FILE_DECODER_H_

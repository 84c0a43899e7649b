/*
 * Adapts the WAV reader to the decoder interface by forwarding calls to one owned reader and
 * converting its format record. The class is local to this file, and CreateWavWrapper is the way
 * to get one.
 */
#include <limits>

#include "ua/api/audio_module/audio_file_decoder.h"
#include "ua/audio_file/wav_wrapper.h"

namespace {

// The accompaniment's decoder of WAV files: the WAV reader behind the
// decoder interface. The reader plays from the start only, so duration,
// position and seeking do nothing.
class WavFileDecoder : public AudioFileDecoder {
 public:
  // The target layout is ignored: samples come in the reader's own layout, which the caller learns
  // from GetAudioInfo or from a read.
  int32_t Open(const std::string& path, const AudioFileFormat&) override {
    return reader_.Open(path.c_str());
  }
  int32_t Start() override { return reader_.Start(); }
  int32_t GetAudioInfo(AudioFileFormat* format, int32_t* codec) override {
    AudioPcmFormat pcm;
    const int32_t result = reader_.GetFormat(&pcm, codec);
    *format = {pcm.channels, pcm.bits_per_sample, pcm.sample_rate};
    return result;
  }
  int32_t Stop() override { return reader_.Stop(); }
  int32_t Pause() override { return reader_.Pause(); }
  int32_t Resume() override { return reader_.Resume(); }
  int64_t GetDuration() override { return 0; }
  int64_t GetCurrentPosition() override { return 0; }
  int32_t SetPosition(int64_t) override { return 0; }
  int32_t Rewind() override { return reader_.Rewind(); }
  int32_t GetOutputData(uint8_t* buffer, size_t bytes, AudioFileFormat* format) override {
    // The reader takes a 32-bit count, and a larger size would wrap in the cast: 4294967296 would
    // become 0.
    if (bytes > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return -1;
    AudioPcmFormat pcm;
    const int32_t result = reader_.Read(buffer, static_cast<int32_t>(bytes), &pcm);
    // Also filled in when 0 bytes were read. On a negative result the caller's format stays
    // untouched, and bits_per_sample is not written in either case.
    if (result >= 0) {
      format->channels = pcm.channels;
      format->sample_rate = pcm.sample_rate;
    }
    return result;
  }
  int32_t Close() override { return reader_.Close(); }

 private:
  WavWrapper reader_;
};

}  // namespace

std::unique_ptr<AudioFileDecoder> CreateWavWrapper() { return std::make_unique<WavFileDecoder>(); }

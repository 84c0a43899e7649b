#ifndef TEST_SUPPORT_WAV_FILE_H_
#define TEST_SUPPORT_WAV_FILE_H_

#include <stdint.h>

#include <string>
#include <vector>

namespace kiv_test {

// 16-bit PCM audio, channels interleaved.
struct WavAudio {
  int sample_rate = 0;
  int channels = 0;
  std::vector<int16_t> samples;
};

// Writes a canonical 16-bit PCM WAV file; false when it cannot be written.
bool WriteWavFile(const std::string& path, const WavAudio& audio);
// Reads a 16-bit PCM WAV file (other chunks are skipped); false for a missing
// or malformed file or another sample format.
bool ReadWavFile(const std::string& path, WavAudio* audio);
// The same from the bytes of a file.
bool ParseWav(const std::string& bytes, WavAudio* audio);
// The 16-bit samples of headerless |bytes| (a raw file's); an odd last byte
// is left out.
std::vector<int16_t> RawSamples(const std::string& bytes);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_WAV_FILE_H_

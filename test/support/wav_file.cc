/*
 * Converts between 16-bit PCM samples and WAV bytes. Writing builds the whole file in memory
 * behind a fixed 44-byte header; reading loads the whole file and lets ParseWav walk its chunks
 * until it reaches the samples. Both directions go through the little-endian helpers, so the
 * result does not depend on the host's byte order, while RawSamples copies bytes in host order.
 */
#include "test/support/wav_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace kiv_test {

namespace {

// The caller must make sure that at + size stays within bytes. Starting from the last byte, 44 AC
// 00 00 (hex) becomes 0xAC44, or 44100. The cast to uint8_t stops a byte of 0x80 or more from
// being sign-extended over the rest.
uint32_t ReadLittle(const std::string& bytes, size_t at, int size) {
  uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i)
    v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

void AppendLittle(std::string* out, uint32_t v, int size) {
  for (int i = 0; i < size; ++i)
    out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

bool WriteWavFile(const std::string& path, const WavAudio& audio) {
  const uint32_t data_bytes = static_cast<uint32_t>(audio.samples.size() * 2);
  std::string bytes = "RIFF";
  // The RIFF size leaves out its own 8-byte preamble: 100 samples make 200 data bytes, a size of
  // 236 and a file of 244 bytes.
  AppendLittle(&bytes, 36 + data_bytes, 4);
  bytes += "WAVEfmt ";
  AppendLittle(&bytes, 16, 4);
  AppendLittle(&bytes, 1, 2);  // PCM
  AppendLittle(&bytes, static_cast<uint32_t>(audio.channels), 2);
  AppendLittle(&bytes, static_cast<uint32_t>(audio.sample_rate), 4);
  // Bytes per second, then bytes per sample frame: 48000 Hz stereo gives 192000 and 4.
  AppendLittle(&bytes, static_cast<uint32_t>(audio.sample_rate * audio.channels * 2), 4);
  AppendLittle(&bytes, static_cast<uint32_t>(audio.channels * 2), 2);
  AppendLittle(&bytes, 16, 2);
  bytes += "data";
  AppendLittle(&bytes, data_bytes, 4);
  for (int16_t s : audio.samples)
    AppendLittle(&bytes, static_cast<uint16_t>(s), 2);
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// On failure *audio may already hold the channels and rate of a refused format, so use it only
// after true. A file without a data chunk is refused.
bool ParseWav(const std::string& bytes, WavAudio* audio) {
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    return false;
  bool have_format = false;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    const uint32_t size = ReadLittle(bytes, at + 4, 4);
    const size_t body = at + 8;
    // sox writes a data size of 0xFFFFFFFF when streaming; take what is there.
    const size_t available = bytes.size() - body;
    // Clamping to the bytes present keeps the reads below inside the buffer, whatever size the
    // chunk claims.
    const size_t length = size > available ? available : size;
    if (id == "fmt ") {
      if (length < 16)
        return false;
      const uint32_t format = ReadLittle(bytes, body, 2);
      audio->channels = static_cast<int>(ReadLittle(bytes, body + 2, 2));
      audio->sample_rate = static_cast<int>(ReadLittle(bytes, body + 4, 4));
      const uint32_t bits = ReadLittle(bytes, body + 14, 2);
      // 0xFFFE is the extensible form sox uses for some outputs.
      if ((format != 1 && format != 0xFFFE) || bits != 16 || audio->channels < 1)
        return false;
      have_format = true;
    } else if (id == "data") {
      // The format chunk has to come first, since it is what proves the samples are 16-bit.
      if (!have_format)
        return false;
      audio->samples.resize(length / 2);
      for (size_t i = 0; i < audio->samples.size(); ++i)
        audio->samples[i] = static_cast<int16_t>(ReadLittle(bytes, body + 2 * i, 2));
      return true;
    }
    // Chunks are padded to an even length and the size does not count the pad byte: a 5-byte body
    // moves on by 8 + 5 + 1 = 14.
    at = body + length + (length & 1);
  }
  return false;
}

bool ReadWavFile(const std::string& path, WavAudio* audio) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseWav(bytes, audio);
}

std::vector<int16_t> RawSamples(const std::string& bytes) {
  std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
  // An empty vector's data may be null, which memcpy must never get.
  if (!samples.empty()) memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
  return samples;
}

}  // namespace kiv_test

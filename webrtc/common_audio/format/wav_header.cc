/*
 * Validates a set of audio parameters and lays them out as a fixed 44-byte RIFF/WAVE header.
 * WriteWavHeader runs CheckWavParameters before it touches the buffer, so the narrowing of sizes
 * and rates afterwards rests on the limits tested there. Numbers are stored byte by byte, lowest
 * first, which gives the same bytes on any host.
 */
#include "webrtc/common_audio/format/wav_header.h"

#include <string.h>

#include <limits>

#include "webrtc/rtc_base/checks.h"

namespace webrtc {
namespace {

void WriteLe16(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

void WriteLe32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

bool CheckWavParameters(size_t num_channels, int sample_rate, WavFormat format,
                        size_t bytes_per_sample, size_t num_samples) {
  if (num_channels == 0 || sample_rate <= 0 || bytes_per_sample == 0)
    return false;
  if (num_channels > std::numeric_limits<uint16_t>::max() ||
      bytes_per_sample * 8 > std::numeric_limits<uint16_t>::max())
    return false;
  // The byte rate has a 32-bit field, so the product is formed in 64 bits to be compared without
  // wrapping.
  if (static_cast<uint64_t>(num_channels) * static_cast<uint64_t>(sample_rate) *
          bytes_per_sample > std::numeric_limits<uint32_t>::max())
    return false;
  switch (format) {
    case kWavFormatPcm:
      if (bytes_per_sample != 1 && bytes_per_sample != 2)
        return false;
      break;
    case kWavFormatALaw:
    case kWavFormatMuLaw:
      if (bytes_per_sample != 1)
        return false;
      break;
    default:
      return false;
  }
  // The RIFF size field holds the data size plus 36, the header bytes after its first 8, so the
  // data may take at most 4294967295 - 36 = 4294967259 bytes.
  static constexpr size_t kMaxData =
      std::numeric_limits<uint32_t>::max() - (kWavHeaderSize - 8);
  // Dividing the limit avoids a product that could overflow; at 2 bytes per sample up to
  // 2147483629 samples pass.
  if (num_samples > kMaxData / bytes_per_sample)
    return false;
  // A remainder would mean an incomplete last frame. Zero samples pass, giving a header for empty
  // data.
  return num_samples % num_channels == 0;
}

void WriteWavHeader(uint8_t* buf, size_t num_channels, int sample_rate,
                    WavFormat format, size_t bytes_per_sample,
                    size_t num_samples) {
  RTC_CHECK(CheckWavParameters(num_channels, sample_rate, format,
                               bytes_per_sample, num_samples));
  const uint32_t data_size =
      static_cast<uint32_t>(bytes_per_sample * num_samples);
  memcpy(buf, "RIFF", 4);
  WriteLe32(buf + 4, data_size + kWavHeaderSize - 8);
  memcpy(buf + 8, "WAVE", 4);
  memcpy(buf + 12, "fmt ", 4);
  // The format fields that follow, offsets 20 to 35, take 16 bytes.
  WriteLe32(buf + 16, 16);
  WriteLe16(buf + 20, static_cast<uint16_t>(format));
  WriteLe16(buf + 22, static_cast<uint16_t>(num_channels));
  WriteLe32(buf + 24, static_cast<uint32_t>(sample_rate));
  WriteLe32(buf + 28, static_cast<uint32_t>(num_channels * sample_rate *
                                            bytes_per_sample));
  WriteLe16(buf + 32, static_cast<uint16_t>(num_channels * bytes_per_sample));
  WriteLe16(buf + 34, static_cast<uint16_t>(8 * bytes_per_sample));
  memcpy(buf + 36, "data", 4);
  WriteLe32(buf + 40, data_size);
}

}  // namespace webrtc

#ifndef WEBRTC_COMMON_AUDIO_FORMAT_WAV_HEADER_H_
#define WEBRTC_COMMON_AUDIO_FORMAT_WAV_HEADER_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

static constexpr size_t kWavHeaderSize = 44;

enum WavFormat {
  kWavFormatPcm = 1,
  kWavFormatALaw = 6,
  kWavFormatMuLaw = 7,
};

// True when a header can describe these parameters: PCM of 1 or 2 bytes per
// sample or a G.711 law of 1 byte, sizes that fit the header's fields, and a
// sample count (all channels together) that is a multiple of the channels.
bool CheckWavParameters(size_t num_channels, int sample_rate, WavFormat format,
                        size_t bytes_per_sample, size_t num_samples);

// Writes the 44-byte little-endian header; parameters must pass
// CheckWavParameters.
void WriteWavHeader(uint8_t* buf, size_t num_channels, int sample_rate,
                    WavFormat format, size_t bytes_per_sample,
                    size_t num_samples);

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_FORMAT_WAV_HEADER_H_

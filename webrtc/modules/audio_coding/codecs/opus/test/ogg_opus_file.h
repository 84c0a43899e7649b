#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_OPUS_TEST_OGG_OPUS_FILE_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_OPUS_TEST_OGG_OPUS_FILE_H_

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace kiv_test {

using OpusPacket = std::vector<uint8_t>;

// A minimal Ogg Opus writer and reader for tests against opus-tools: one
// packet per page, granule positions at 48 kHz.
struct OggOpusStream {
  int channels = 1;
  int input_rate_hz = 48000;
  int pre_skip = 0;  // in 48 kHz samples
  std::vector<OpusPacket> packets;
};

// Writes the stream; samples_per_packet_48k gives each audio page's granule step.
bool WriteOggOpus(const std::string& path, const OggOpusStream& stream, int samples_per_packet_48k);
// Reads the header and the audio packets; false on a malformed file.
bool ReadOggOpus(const std::string& path, OggOpusStream* stream);

}  // namespace kiv_test

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_OPUS_TEST_OGG_OPUS_FILE_H_

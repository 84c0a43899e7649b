// Feeds arbitrary payloads to every built-in decoder as the jitter buffer
// does: packet inspection, payload parsing, then each frame decoded into
// exactly the room its duration asks for. The first byte picks the decoder.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "webrtc/api/audio_codecs/encoded_audio_frame.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_coding/codecs/opus/opus_interface.h"

namespace {

const webrtc::AudioSdpFormat kFormats[] = {
    {"PCMU", 8000, 1},
    {"PCMA", 8000, 2},
    {"L16", 16000, 2},
    {"L16", 44100, 1},
    {"opus", 48000, 2},
    {"opus", 48000, 2, {{"stereo", "1"}}},
    {"opus", 16000, 1},
    {"opus", 8000, 1},
    {"ILBC", 8000, 1},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  const auto& format = kFormats[data[0] % (sizeof(kFormats) / sizeof(kFormats[0]))];
  auto decoder = webrtc::BuiltinAudioDecoderFactory::CreateDecoder(format);
  if (!decoder)
    abort();
  const uint8_t* payload = data + 1;
  const size_t length = size - 1;
  if (WebRtcOpus_PacketHasFec(payload, length) > 1)
    abort();
  decoder->PacketHasFec(payload, length);
  decoder->PacketDuration(payload, length);
  decoder->PacketDurationRedundant(payload, length);
  const size_t channels = decoder->Channels();
  auto frames = decoder->ParsePayload(rtc::Buffer(payload, length), 1000);
  for (const auto& result : frames) {
    const size_t duration = result.frame->Duration();
    // Exactly the room the duration asks for: a write past it shows under ASan.
    std::vector<int16_t> out(duration * channels);
    const auto decoded = result.frame->Decode(out.data());
    if (decoded && decoded->num_decoded_samples > out.size())
      abort();
  }
  return 0;
}

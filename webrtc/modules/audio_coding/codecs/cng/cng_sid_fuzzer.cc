// Feeds arbitrary SID frames to the comfort-noise decoder and generates noise
// after each, as the jitter buffer does with received comfort-noise packets.
// The first byte picks the request length (up to 1023, so long requests are
// refused) and whether a new period starts.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "webrtc/modules/audio_coding/codecs/cng/comfort_noise_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2)
    return 0;
  const size_t length = ((data[0] & 0x03) << 8) | data[1];
  const bool new_period = data[0] & 0x04;
  webrtc::ComfortNoiseDecoder decoder;
  int16_t out[1024];
  decoder.UpdateSid(data + 2, size - 2);
  const bool generated = decoder.Genererate(out, length, new_period);
  if (generated != (length <= webrtc::kCngMaxOutsizeOrder))
    abort();
  decoder.UpdateSid(data + 2, (size - 2) / 2);
  decoder.Genererate(out, length, !new_period);
  return 0;
}

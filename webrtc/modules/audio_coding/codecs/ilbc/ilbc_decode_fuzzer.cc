// Feeds arbitrary payloads to the iLBC decoder as the jitter buffer does: the
// first byte picks the mode the decoder starts in, whether the enhancer
// history is restarted between calls, and where the payload is cut for a
// second call. Every call either fails with -1 or writes whole frames.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_decoder.h"

namespace {

void DecodeChecked(IlbcDecoder* decoder, const uint8_t* data, size_t size) {
  int16_t out[3 * kIlbcMaxBlockLength];
  int16_t speech_type = 0;
  const int samples = WebRtcIlbcfix_Decode(decoder, data, size, out, &speech_type);
  if (samples == -1) return;
  if (samples <= 0 || samples > static_cast<int>(3 * kIlbcMaxBlockLength) ||
      samples % static_cast<int>(decoder->frame.blockl) != 0 || speech_type != 1) {
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t control = data[0];
  IlbcDecoder* decoder = nullptr;
  if (WebRtcIlbcfix_DecoderCreate(&decoder) != 0) return 0;
  WebRtcIlbcfix_DecoderInitMode(decoder, control & 1 ? kIlbcMode20Ms : kIlbcMode30Ms,
                                control & 2 ? 1 : 0);
  DecodeChecked(decoder, data + 1, size - 1);
  if (control & 4) {
    int16_t unused[kIlbcMaxBlockLength];
    WebRtcIlbcfix_NetEqPlc(decoder, unused, 1);
  }
  const size_t cut = (control >> 3) * 5 < size - 1 ? (control >> 3) * 5 : size - 1;
  DecodeChecked(decoder, data + 1 + cut, size - 1 - cut);
  DecodeChecked(decoder, data + 1, cut);
  WebRtcIlbcfix_DecoderFree(decoder);
  return 0;
}

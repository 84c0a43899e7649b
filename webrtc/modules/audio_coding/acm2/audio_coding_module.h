#ifndef WEBRTC_MODULES_AUDIO_CODING_ACM2_AUDIO_CODING_MODULE_H_
#define WEBRTC_MODULES_AUDIO_CODING_ACM2_AUDIO_CODING_MODULE_H_

#include <stddef.h>

#include "webrtc/modules/audio_coding/acm2/codec_inst.h"

namespace webrtc {

// The audio coding module's codec lookups over the built-in table.
class AudioCodingModule {
 public:
  // Always 21.
  static int NumberOfCodecs();
  // 0 and a copy of the row for 0 <= index <= 20; -1 otherwise, output kept.
  static int Codec(int list_id, CodecInst* codec);
  // 0 and the row with `channels` as asked; -1 with the output emptied.
  static int CodecByName(const char* payload_name, CodecInst* codec,
                         int sampling_freq_hz, size_t channels);
  // Whether the record is a valid setting of a built-in codec (logged if not).
  static bool CheckCodec(const CodecInst& codec);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_ACM2_AUDIO_CODING_MODULE_H_

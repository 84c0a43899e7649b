#ifndef WEBRTC_MODULES_AUDIO_CODING_ACM2_CODEC_INST_H_
#define WEBRTC_MODULES_AUDIO_CODING_ACM2_CODEC_INST_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// The legacy codec record; names compare ignoring case, -1 marks "none" in
// the payload type, frequency (in lookups: "any") and rate.
struct CodecInst {
  int pltype;
  char plname[32];
  int plfreq;
  int pacsize;  // Samples per channel in a packet.
  size_t channels;
  int rate;  // Bits per second.
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_ACM2_CODEC_INST_H_

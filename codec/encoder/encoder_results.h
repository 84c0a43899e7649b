#ifndef CODEC_ENCODER_ENCODER_RESULTS_H_
#define CODEC_ENCODER_ENCODER_RESULTS_H_

// Result codes of the encoder's routines. They travel upward unchanged to
// the frame driver; the encoder class treats 1, 32 and 64 as fatal.

#include <stdint.h>

namespace wels {

enum EEncoderResult : int32_t {
  ENC_RETURN_SUCCESS = 0,
  ENC_RETURN_MEMALLOCERR = 1,        // out of memory or hard failure
  ENC_RETURN_UNSUPPORTED_PARA = 2,   // unsupported or impossible setting
  ENC_RETURN_UNEXPECTED = 4,         // unexpected state
  ENC_RETURN_CORRECTED = 8,          // reference list or pre-processing failed: next picture IDR
  ENC_RETURN_INVALIDINPUT = 16,      // invalid input
  ENC_RETURN_MEMOVERFLOWFOUND = 32,  // bitstream buffer overflow
  ENC_RETURN_VLCOVERFLOWFOUND = 64,  // bitstream overflow, or a macroblock CAVLC cannot code
};

}  // namespace wels

#endif  // CODEC_ENCODER_ENCODER_RESULTS_H_

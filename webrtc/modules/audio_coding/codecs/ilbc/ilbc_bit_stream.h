#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_BIT_STREAM_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_BIT_STREAM_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_frame_mode.h"

// The parameter set of one frame. Unused entries (the second LSF set, the
// later codebook stages of a 20 ms frame) are neither written nor read.
struct IlbcBits {
  int16_t lsf[3 * kIlbcMaxLsfSets];
  int16_t startIdx;     // start block, 1-based
  int16_t state_first;  // 1: the start state is the block's first samples
  int16_t idxForMax;    // start-state scale
  int16_t idxVec[kIlbcMaxStateSamples];
  int16_t cb_index[kIlbcMaxCbIndices];
  int16_t gain_index[kIlbcMaxCbIndices];
  int16_t empty_frame;  // the frame's last bit; 0 from every encoder
};

// Writes the parameters into `mode.no_of_words` words, each filled from its
// most significant bit, in the three-class order of the frame layout.
void WebRtcIlbcfix_PackBits(uint16_t* words, const IlbcBits* bits, const IlbcFrameMode& mode);

// Reads the parameters of `mode.no_of_words` words; returns the empty-frame bit.
int16_t WebRtcIlbcfix_UnpackBits(const uint16_t* words, IlbcBits* bits, const IlbcFrameMode& mode);

// Swaps the two bytes of each word: the frame's words in memory become the
// payload's network byte order on this little-endian machine, and back.
void WebRtcIlbcfix_SwapBytes(const uint16_t* in, size_t words, uint16_t* out);

// The second and third stage indices of the first 40-sample subframe
// (positions 4 and 5) travel in 7 bits: the encoder folds the filtered
// sections down before packing, the decoder unfolds them after unpacking.
void WebRtcIlbcfix_IndexConvEnc(int16_t* cb_index);
void WebRtcIlbcfix_IndexConvDec(int16_t* cb_index);

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_BIT_STREAM_H_

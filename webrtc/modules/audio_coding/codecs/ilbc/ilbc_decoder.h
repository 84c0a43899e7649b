#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_DECODER_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_DECODER_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_frame_mode.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_lsf.h"

constexpr size_t kIlbcEnhancerBufferLength = 640;
constexpr size_t kIlbcEnhancerBlocks = 8;

// The decoder's state; WebRtcIlbcfix_DecoderInitMode sets every field.
struct IlbcDecoder {
  IlbcFrameMode frame;
  int16_t syntMem[kIlbcLpcOrder];
  int16_t lsfdeqold[kIlbcLpcOrder];
  int16_t old_syntdenum[kIlbcMaxSubframes * kIlbcLpcLength];
  size_t last_lag;
  int consPLICount;
  int prevPLI;
  int16_t per;
  int16_t prevScale;
  size_t prevLag;
  int16_t prevLpc[kIlbcLpcLength];
  int16_t prevResidual[kIlbcMaxBlockLength];
  int16_t seed;
  int16_t hpimemx[2];
  int16_t hpimemy[4];
  int use_enhancer;
  int16_t enh_buf[kIlbcEnhancerBufferLength + 3];
  size_t enh_period[kIlbcEnhancerBlocks];
  int prev_enh_pl;
};

// Puts the decoder in its initial state for `mode`.
void WebRtcIlbcfix_DecoderInitMode(IlbcDecoder* decoder, const IlbcFrameMode& mode,
                                   int use_enhancer);

// Decodes one frame of `frame.no_of_words` words in network byte order (or
// conceals one when `data_present` is 0) into `frame.blockl` samples. Bit
// errors are concealed; -1 when a codebook index cannot be built, after the
// decoder re-initialised itself.
int WebRtcIlbcfix_DecodeImpl(int16_t* out, const uint16_t* words, IlbcDecoder* decoder,
                             int data_present);

// The concealment routine in its good-frame form (remembers the residual and
// the filter) and in its lost-frame form (writes the concealed residual and
// the filter to use).
void WebRtcIlbcfix_RememberGoodFrame(IlbcDecoder* decoder, const int16_t* residual,
                                     const int16_t* last_filter);
void WebRtcIlbcfix_ConcealFrame(IlbcDecoder* decoder, int16_t* residual, int16_t* filter);

// The concealment's pitch factor (Q15) of a squared periodicity `per` (Q15).
int16_t WebRtcIlbcfix_PitchFactor(int16_t per);

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_DECODER_H_

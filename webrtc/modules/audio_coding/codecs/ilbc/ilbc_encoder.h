#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_ENCODER_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_ENCODER_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_bit_stream.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_frame_mode.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_lsf.h"

constexpr size_t kIlbcLpcLookBack = 60;
constexpr size_t kIlbcLpcBufferLength = kIlbcLpcLookBack + kIlbcMaxBlockLength;

// The encoder's state; WebRtcIlbcfix_EncoderInitMode sets every field.
struct IlbcEncoder {
  IlbcFrameMode frame;
  int16_t anaMem[kIlbcLpcOrder];
  int16_t lsfold[kIlbcLpcOrder];
  int16_t lsfdeqold[kIlbcLpcOrder];
  int16_t lpc_buffer[kIlbcLpcBufferLength];
  int16_t hpimemx[2];
  int16_t hpimemy[4];
};

void WebRtcIlbcfix_EncoderInitMode(IlbcEncoder* encoder, const IlbcFrameMode& mode);

// Encodes one block of `frame.blockl` samples into `frame.no_of_words` words
// in network byte order.
void WebRtcIlbcfix_EncodeImpl(uint16_t* words, const int16_t* block, IlbcEncoder* encoder);

// LPC analysis of the block (already high-passed, half scale) shifted into
// `lpc_buffer`: `lpc_n` unquantised LSF sets, Q13.
void WebRtcIlbcfix_LpcAnalysis(int16_t* lsf, const int16_t* block, IlbcEncoder* encoder);

// The LSFs (Q13) of a Q12 LPC filter; the fixed mean LSP vector's LSFs when
// fewer than ten roots are found.
void WebRtcIlbcfix_Lpc2Lsf(int16_t* lsf, const int16_t* lpc);

// Split vector quantisation of `lpc_n` LSF sets: indices and quantised LSFs.
void WebRtcIlbcfix_LsfQuantise(int16_t* lsf_q, int16_t* index, const int16_t* lsf, int16_t lpc_n);

// Start-state position: the block pair of largest weighted energy, 1-based,
// the first of equal maxima.
int16_t WebRtcIlbcfix_StartBlock(const int16_t* residual, const IlbcFrameMode& mode);

// 1 when the first `short_len` samples of the 80-sample start block carry
// strictly more energy than the last ones, else 0.
int16_t WebRtcIlbcfix_StateFirst(const int16_t* start_block, size_t short_len);

// Three-stage search of the codebook over `mem` for `target` (both already
// in the weighted domain, `weighted_mem` the weighted memory): writes the
// stage indices and gain indices. `first_block` limits stages 2 and 3 to the
// indices the 7-bit first-subframe fields can carry.
void WebRtcIlbcfix_CbSearch(int16_t* index, int16_t* gain_index, const int16_t* target,
                            const int16_t* weighted_mem, size_t mem_length, size_t length,
                            bool first_block);

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_ENCODER_H_

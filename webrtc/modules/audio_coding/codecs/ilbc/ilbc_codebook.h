#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_CODEBOOK_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_CODEBOOK_H_

#include <stddef.h>
#include <stdint.h>

// The adaptive codebook of encoder and decoder. For a memory of `mem_length`
// samples and vectors of `length` samples (22, 23 or 40) the indices run over:
// the memory's segments (index 0 the newest), for 40-sample vectors the 20
// augmented vectors of lags 20..39, then the same sections of the memory
// filtered with the codebook filter.
constexpr size_t kIlbcAugmentedVectors = 20;
constexpr size_t kIlbcCbStages = 3;

// The memory through the codebook filter (zeros outside it), for the
// filtered sections.
void WebRtcIlbcfix_FilterCbMemory(const int16_t* mem, size_t length, int16_t* out);

// Number of codebook vectors: base and augmented, each plain and filtered.
size_t WebRtcIlbcfix_CbSize(size_t mem_length, size_t length);

// Writes vector `index` into `out`; false when the index lies past the codebook.
bool WebRtcIlbcfix_GetCbVec(int16_t* out, const int16_t* mem, size_t index, size_t mem_length,
                            size_t length);

// The gain of stage index `stage` (0..2) and gain index `index`, relative to
// `scale` (Q14): (max(|scale|, 0.1) * table[index] + 8192) >> 14.
int16_t WebRtcIlbcfix_GainDequant(int16_t index, int16_t scale, int stage);

// Builds the vector of three stage indices and gain indices; false when an
// index cannot be built (out of the codebook or of its gain table).
bool WebRtcIlbcfix_CbConstruct(int16_t* out, const int16_t* index, const int16_t* gain_index,
                               const int16_t* mem, size_t mem_length, size_t length);

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_CODEBOOK_H_

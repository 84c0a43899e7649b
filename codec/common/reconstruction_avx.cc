// The SSE2 8x8 reconstruction compiled with the AVX (VEX) encoding.
#include <immintrin.h>

#include "codec/common/idct8_sse2_body.h"
#include "codec/common/reconstruction.h"

namespace wels {

void WelsIDctT8Rec_avx(uint8_t* rec, int16_t* dct) { IDct8RecLanes(rec, dct); }

void WelsIDctFourT8Rec_avx(uint8_t* rec, int16_t* dct) { IDctFourT8RecLanes(rec, dct); }

}  // namespace wels

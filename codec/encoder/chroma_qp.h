#ifndef CODEC_ENCODER_CHROMA_QP_H_
#define CODEC_ENCODER_CHROMA_QP_H_

#include <stdint.h>

#include "codec/common/h264_tables.h"

namespace wels {

// QPc of a luma QP with the PPS's chroma offset (Table 8-15).
inline uint8_t WelsChromaQp(int32_t luma_qp, int32_t offset) {
  int32_t qp = luma_qp + offset;
  qp = qp < 0 ? 0 : qp > 51 ? 51 : qp;
  return g_kuiChromaQp[qp][0];
}

}  // namespace wels

#endif  // CODEC_ENCODER_CHROMA_QP_H_

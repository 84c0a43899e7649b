#ifndef CODEC_ENCODER_INTRA_COST_H_
#define CODEC_ENCODER_INTRA_COST_H_

// Combined intra mode costs: one call builds the vertical, horizontal and
// DC predictions of a block from its reconstructed neighbours, measures each
// against the source, adds the mode costs, picks the cheapest with fixed
// tie-breaks and returns its cost. SIMD forms only; the entries of the
// encoder's kernel list stay null below their sets (block_metrics.h).
// Mode numbers: luma 0 vertical, 1 horizontal, 2 DC; chroma 0 DC, 1
// horizontal, 2 vertical. Totals are compared as 32-bit values.

#include <stdint.h>

namespace wels {

// (reconstructed block, its stride, source block, its stride, 16-byte
// aligned 4x4 prediction out at pitch 4, best mode out, cost of DC, of H,
// of V) -> the best total
typedef int32_t (*PIntraCost4x4Func)(const uint8_t* dec, int32_t dec_stride, const uint8_t* enc, int32_t enc_stride,
                                     uint8_t* pred, int32_t* best_mode, int32_t cost_dc, int32_t cost_h,
                                     int32_t cost_v);
// (reconstructed block, its stride, source block, its stride, best mode out,
// lambda, 16-byte aligned buffer: 64 bytes of scratch for SATD, the winning
// prediction at pitch 16 for SAD) -> the best total
typedef int32_t (*PIntraCost16x16Func)(const uint8_t* dec, int32_t dec_stride, const uint8_t* enc, int32_t enc_stride,
                                       int32_t* best_mode, int32_t lambda, uint8_t* buffer);
// (reconstructed Cb, common reconstructed stride, source Cb, common source
// stride, best mode out, lambda, 64 bytes of 16-byte aligned scratch,
// reconstructed Cr, source Cr) -> the best total over both planes
typedef int32_t (*PIntraCostChromaFunc)(const uint8_t* dec_cb, int32_t dec_stride, const uint8_t* enc_cb,
                                        int32_t enc_stride, int32_t* best_mode, int32_t lambda, uint8_t* scratch,
                                        const uint8_t* dec_cr, const uint8_t* enc_cr);

int32_t WelsIntraCost4x4Satd_sse2(const uint8_t* dec, int32_t dec_stride, const uint8_t* enc, int32_t enc_stride,
                                  uint8_t* pred, int32_t* best_mode, int32_t cost_dc, int32_t cost_h, int32_t cost_v);
int32_t WelsIntraCost16x16Satd_sse41(const uint8_t* dec, int32_t dec_stride, const uint8_t* enc, int32_t enc_stride,
                                     int32_t* best_mode, int32_t lambda, uint8_t* buffer);
// The row above the block and the source rows are 16-byte aligned.
int32_t WelsIntraCost16x16Sad_ssse3(const uint8_t* dec, int32_t dec_stride, const uint8_t* enc, int32_t enc_stride,
                                    int32_t* best_mode, int32_t lambda, uint8_t* buffer);
int32_t WelsIntraCostChromaSatd_sse41(const uint8_t* dec_cb, int32_t dec_stride, const uint8_t* enc_cb,
                                      int32_t enc_stride, int32_t* best_mode, int32_t lambda, uint8_t* scratch,
                                      const uint8_t* dec_cr, const uint8_t* enc_cr);

}  // namespace wels

#endif  // CODEC_ENCODER_INTRA_COST_H_

#ifndef CODEC_DECODER_TEST_MEMORY_BOUND_H_
#define CODEC_DECODER_TEST_MEMORY_BOUND_H_

// The most a decoder's allocator may hold after any input, from the caps the
// decoder keeps: pictures for at most (184320 + 2 x frame) macroblocks of
// padded planes (refused references beyond level 5.2's picture buffer), for
// any frame of at most 36864 macroblocks and 543 a side; per-macroblock
// arrays and slice-group maps (one per PPS id) for 36864 macroblocks; the raw
// buffer, and in parse-only mode its saved copy, of at most three of the
// largest access units; NAL unit records for 36865 units; the layer and
// CABAC engine records; and what the decoder held once opened.

#include <stdint.h>

#include <algorithm>

#include "codec/decoder/bitstream_buffer.h"
#include "codec/decoder/cabac_engine.h"
#include "codec/decoder/decoder_memory.h"
#include "codec/decoder/dq_layer.h"
#include "codec/decoder/nal_unit.h"
#include "codec/decoder/picture.h"

namespace wels_test {

constexpr int64_t kMaxFrameMbs = 36864;
constexpr int64_t kMaxSideMbs = 543;
constexpr int64_t kLevel52DpbMbs = 184320;
constexpr int64_t kMaxReferences = 16;
// The allocator's alignment padding and header of one block.
constexpr int64_t kBlockOverhead = 16 + 12 - 1;

// The planes and record of `count` pictures of w x h macroblocks.
inline int64_t PictureBytes(int64_t w, int64_t h, int64_t count) {
  const int64_t stride = (16 * w + 95) & ~31;
  const int64_t rows = (16 * h + 95) & ~31;
  return count * (stride * rows * 3 / 2 + static_cast<int64_t>(sizeof(wels::Picture)) + 2 * kBlockOverhead);
}

inline int64_t LargestPictureBuffer() {
  int64_t largest = 0;
  for (int64_t w = 1; w <= kMaxSideMbs; ++w) {
    for (int64_t h = 1; h <= std::min(kMaxSideMbs, kMaxFrameMbs / w); ++h) {
      const int64_t count = std::min(kMaxReferences, kLevel52DpbMbs / (w * h)) + 2;
      largest = std::max(largest, PictureBytes(w, h, count));
    }
  }
  return largest;
}

inline int64_t BytesPerMacroblock() {
  wels::SMbArrays arrays = {};
  int64_t bytes = 0;
  wels::ForEachMbArray(&arrays, [&bytes](auto** array, const char*) {
    bytes += static_cast<int64_t>(sizeof(**array));
    return true;
  });
  return bytes;
}

inline int64_t DecoderMemoryBound(int64_t opened, bool parse_only) {
  const int64_t mb_arrays = kMaxFrameMbs * BytesPerMacroblock() + 32 * kBlockOverhead;
  const int64_t slice_group_maps = 256 * (kMaxFrameMbs + kBlockOverhead);
  const int64_t raw = (parse_only ? 2 : 1) * (wels::kMaxRawBufferBytes + wels::kRawBufferTailRoom + kBlockOverhead);
  const int64_t nal_units =
      (kMaxFrameMbs + 1) * static_cast<int64_t>(sizeof(wels::SNalUnit) + sizeof(wels::PNalUnit) + kBlockOverhead);
  const int64_t parse_lengths = parse_only ? (kMaxFrameMbs + 2) * static_cast<int64_t>(sizeof(int)) : 0;
  const int64_t records = static_cast<int64_t>(sizeof(wels::DqLayer) + sizeof(wels::SCabacDecEngine)) + 2 * kBlockOverhead;
  return opened + LargestPictureBuffer() + mb_arrays + slice_group_maps + raw + nal_units + parse_lengths + records;
}

}  // namespace wels_test

#endif  // CODEC_DECODER_TEST_MEMORY_BOUND_H_

/*
 * Turns a frame's parameter set into words and back by walking the bit allocation table three
 * times, once per class, with one running bit position. Packing and unpacking must visit the rows
 * in the same order, since nothing in the stream marks where a parameter starts. The index
 * conversions stand outside this walk and touch only two codebook indices.
 */
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_bit_stream.h"

#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_tables.h"

namespace {

// The parameter a row of the bit allocation names (its field numbers), const
// or not as the parameter set is.
template <typename Bits>
auto Parameter(Bits* bits, int field, int index) -> decltype(&bits->startIdx) {
  switch (field) {
    case 0:
      return &bits->lsf[index];
    case 1:
      return &bits->startIdx;
    case 2:
      return &bits->state_first;
    case 3:
      return &bits->idxForMax;
    case 4:
      return &bits->idxVec[index];
    case 5:
      return &bits->cb_index[index];
    case 6:
      return &bits->gain_index[index];
    default:
      return &bits->empty_frame;
  }
}

// Bits of class `cls` (0..2) of an allocation row in `mode`, and the number
// of less significant bits that the later classes carry.
void ClassBits(const uint8_t* row, const IlbcFrameMode& mode, int cls, int* count, int* below) {
  const uint8_t* classes = row + (mode.mode == 20 ? 2 : 5);
  *count = classes[cls];
  *below = 0;
  // With widths {0, 1, 2} the second class gets count 1 and below 2, so it carries bit 2 of the
  // value; the third carries bits 1 and 0.
  for (int c = cls + 1; c < 3; ++c) *below += classes[c];
}

}  // namespace

void WebRtcIlbcfix_PackBits(uint16_t* words, const IlbcBits* bits, const IlbcFrameMode& mode) {
  // Bits are only ORed in below, so old contents would show through.
  for (size_t w = 0; w < mode.no_of_words; ++w) words[w] = 0;
  size_t pos = 0;
  for (int cls = 0; cls < 3; ++cls) {
    for (const auto& row : kIlbcBitAllocation) {
      int count, below;
      ClassBits(row, mode, cls, &count, &below);
      if (count == 0) continue;
      // The cast to uint16_t keeps a negative parameter from being sign-extended into the upper
      // bits.
      const uint32_t value = static_cast<uint16_t>(*Parameter(bits, row[0], row[1]));
      const uint32_t part = (value >> below) & ((1u << count) - 1);
      for (int b = count - 1; b >= 0; --b, ++pos) {
        if ((part >> b) & 1) words[pos / 16] |= static_cast<uint16_t>(0x8000u >> (pos % 16));
      }
    }
  }
}

int16_t WebRtcIlbcfix_UnpackBits(const uint16_t* words, IlbcBits* bits, const IlbcFrameMode& mode) {
  // Each class ORs in its share of a value, so every row's parameter starts from 0, even one
  // without bits in this mode.
  for (const auto& row : kIlbcBitAllocation) *Parameter(bits, row[0], row[1]) = 0;
  size_t pos = 0;
  for (int cls = 0; cls < 3; ++cls) {
    for (const auto& row : kIlbcBitAllocation) {
      int count, below;
      ClassBits(row, mode, cls, &count, &below);
      uint32_t part = 0;
      for (int b = 0; b < count; ++b, ++pos) {
        part = (part << 1) | ((words[pos / 16] >> (15 - pos % 16)) & 1u);
      }
      int16_t* value = Parameter(bits, row[0], row[1]);
      *value = static_cast<int16_t>(static_cast<uint16_t>(*value) | (part << below));
    }
  }
  return bits->empty_frame;
}

void WebRtcIlbcfix_SwapBytes(const uint16_t* in, size_t words, uint16_t* out) {
  for (size_t i = 0; i < words; ++i) {
    out[i] = static_cast<uint16_t>((in[i] >> 8) | (in[i] << 8));
  }
}

// 108..171 become 44..107 and 236..255 become 108..127. An original 44..107 passes unchanged and
// would unfold to 108..171, so the search must not pick one for these stages.
void WebRtcIlbcfix_IndexConvEnc(int16_t* cb_index) {
  for (int k = 4; k < 6; ++k) {
    if (cb_index[k] >= 108 && cb_index[k] < 172) {
      cb_index[k] -= 64;
    } else if (cb_index[k] >= 236) {
      cb_index[k] -= 128;
    }
  }
}

void WebRtcIlbcfix_IndexConvDec(int16_t* cb_index) {
  for (int k = 4; k < 6; ++k) {
    // The else matters: 44 unfolds to 108, which a separate second test would lift again to 236.
    if (cb_index[k] >= 44 && cb_index[k] < 108) {
      cb_index[k] += 64;
    } else if (cb_index[k] >= 108 && cb_index[k] < 128) {
      cb_index[k] += 128;
    }
  }
}

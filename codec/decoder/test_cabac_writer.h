#ifndef CODEC_DECODER_TEST_CABAC_WRITER_H_
#define CODEC_DECODER_TEST_CABAC_WRITER_H_

// A CABAC bin writer for the decoder's tests: the arithmetic encoder of the
// standard (bit-serial, with outstanding bits), so fixtures of any bin
// sequence can be made and decoded back. Contexts are the writer's own copy,
// initialised like the decoder's.

#include <stdint.h>

#include <vector>

#include "codec/common/h264_tables.h"
#include "codec/decoder/cabac_engine.h"

namespace wels_test {

class CabacBinWriter {
 public:
  CabacBinWriter() { Restart(); }

  // Plain bits before the arithmetic-coded part (a slice header stand-in),
  // byte-aligned with 1 bits as cabac_alignment_one_bit does.
  void PutHeaderBits(uint32_t value, int n) {
    for (int b = n - 1; b >= 0; --b) Put((value >> b) & 1);
  }
  void AlignWithOnes() {
    while (bits_ % 8 != 0) Put(1);
  }

  void Decision(wels::SCabacCtx* ctx, uint32_t bin) {
    const uint32_t lps = wels::g_kuiCabacRangeLps[ctx->uiState][(range_ >> 6) & 3];
    range_ -= lps;
    if (bin != ctx->uiMps) {
      low_ += range_;
      range_ = lps;
      if (ctx->uiState == 0) ctx->uiMps = static_cast<uint8_t>(1 - ctx->uiMps);
      ctx->uiState = wels::g_kuiCabacTransIdx[ctx->uiState][0];
    } else {
      ctx->uiState = wels::g_kuiCabacTransIdx[ctx->uiState][1];
    }
    Renorm();
  }

  void Bypass(uint32_t bin) {
    low_ <<= 1;
    if (bin) low_ += range_;
    if (low_ >= 1024) {
      PutBit(1);
      low_ -= 1024;
    } else if (low_ < 512) {
      PutBit(0);
    } else {
      low_ -= 512;
      ++outstanding_;
    }
  }

  // A terminate bin; 1 flushes the encoder, its last bit being the stop bit
  // (end of slice) or the bit before pcm alignment (I_PCM).
  void Terminate(uint32_t bin) {
    range_ -= 2;
    if (bin) {
      low_ += range_;
      range_ = 2;
      Renorm();
      PutBit((low_ >> 9) & 1);
      Put((low_ >> 8) & 1);
      Put(1);
    } else {
      Renorm();
    }
  }

  // The k-th order Exp-Golomb suffix, bypass coded.
  void ExpGolomb(uint32_t value, int k) {
    while (value >= (1u << k)) {
      Bypass(1);
      value -= 1u << k;
      ++k;
    }
    Bypass(0);
    while (k-- > 0) Bypass((value >> k) & 1);
  }

  // Zero bits up to the next byte, then whole bytes (I_PCM samples); the
  // encoder restarts after them.
  void PcmBytes(const std::vector<uint8_t>& bytes) {
    while (bits_ % 8 != 0) Put(0);
    for (uint8_t b : bytes) PutHeaderBits(b, 8);
    Restart();
  }

  // The bytes so far, the last one padded with zeros; PaddingBits() of them.
  std::vector<uint8_t> Bytes() const { return out_; }
  int PaddingBits() const { return static_cast<int>(out_.size() * 8 - bits_); }

 private:
  void Restart() {
    low_ = 0;
    range_ = 510;
    first_bit_ = true;
    outstanding_ = 0;
  }
  void Renorm() {
    while (range_ < 256) {
      if (low_ < 256) {
        PutBit(0);
      } else if (low_ >= 512) {
        low_ -= 512;
        PutBit(1);
      } else {
        low_ -= 256;
        ++outstanding_;
      }
      range_ <<= 1;
      low_ <<= 1;
    }
  }
  void PutBit(uint32_t b) {
    if (first_bit_) {
      first_bit_ = false;
    } else {
      Put(b);
    }
    for (; outstanding_ > 0; --outstanding_) Put(1 - b);
  }
  void Put(uint32_t b) {
    if (bits_ % 8 == 0) out_.push_back(0);
    if (b) out_.back() |= 0x80 >> (bits_ % 8);
    ++bits_;
  }

  uint32_t low_ = 0;
  uint32_t range_ = 510;
  bool first_bit_ = true;
  uint64_t outstanding_ = 0;
  std::vector<uint8_t> out_;
  uint64_t bits_ = 0;
};

}  // namespace wels_test

#endif  // CODEC_DECODER_TEST_CABAC_WRITER_H_

#ifndef CODEC_ENCODER_CABAC_TEST_CODER_H_
#define CODEC_ENCODER_CABAC_TEST_CODER_H_

// A plain CABAC arithmetic coder for tests (clause 9.3.4.2 as written, bit
// by bit into the bit writer), so that whole CABAC slices of the macroblock
// syntax writer can be decoded by ffmpeg.

#include <stdint.h>

#include "codec/common/h264_tables.h"
#include "codec/encoder/bs_writer.h"
#include "codec/encoder/cabac_mb_syntax.h"

namespace wels_test {

class CabacTestCoder {
 public:
  // Contexts of model 0 (I slices) or cabac_init_idc + 1 at slice_qp.
  CabacTestCoder(wels::SBsWriter* bs, int model, int slice_qp) : bs_(bs) {
    for (int ctx = 0; ctx < wels::cabac_syntax::kContextCount; ++ctx) {
      // The contexts past the standard's start from (0, 0).
      const bool standard = ctx < 460;
      const int m = standard ? wels::g_kiCabacInitMn[ctx][2 * model] : 0;
      const int n = standard ? wels::g_kiCabacInitMn[ctx][2 * model + 1] : 0;
      int pre = ((m * slice_qp) >> 4) + n;
      pre = pre < 1 ? 1 : pre > 126 ? 126 : pre;
      state_[ctx] = pre <= 63 ? 63 - pre : pre - 64;
      mps_[ctx] = pre <= 63 ? 0 : 1;
    }
  }

  void Decision(int32_t ctx, uint32_t bin) {
    const int q = (range_ >> 6) & 3;
    const uint32_t lps = wels::g_kuiCabacRangeLps[state_[ctx]][q];
    range_ -= lps;
    if (static_cast<int>(bin) != mps_[ctx]) {
      low_ += range_;
      range_ = lps;
      if (state_[ctx] == 0) mps_[ctx] = 1 - mps_[ctx];
      state_[ctx] = wels::g_kuiCabacTransIdx[state_[ctx]][0];
    } else {
      state_[ctx] = wels::g_kuiCabacTransIdx[state_[ctx]][1];
    }
    Renorm();
  }
  void Bypass(uint32_t bin) {
    low_ <<= 1;
    if (bin) low_ += range_;
    if (low_ >= 1024) {
      Put(1);
      low_ -= 1024;
    } else if (low_ < 512) {
      Put(0);
    } else {
      low_ -= 512;
      ++outstanding_;
    }
  }
  void Terminate(uint32_t bin) {
    range_ -= 2;
    if (bin) {
      low_ += range_;
      // The flush; its last bit is rbsp_stop_one_bit.
      range_ = 2;
      Renorm();
      Put((low_ >> 9) & 1);
      wels::BsWriteBits(bs_, 2, ((low_ >> 7) & 3) | 1);
    } else {
      Renorm();
    }
  }
  bool Estimating() const { return false; }
  void UegkSuffix(int32_t k, uint32_t value) {
    while (value >= (1u << k)) {
      Bypass(1);
      value -= 1u << k;
      ++k;
    }
    Bypass(0);
    while (k-- > 0) Bypass((value >> k) & 1);
  }

 private:
  void Renorm() {
    while (range_ < 256) {
      if (low_ < 256) {
        Put(0);
      } else if (low_ >= 512) {
        low_ -= 512;
        Put(1);
      } else {
        low_ -= 256;
        ++outstanding_;
      }
      range_ <<= 1;
      low_ <<= 1;
    }
  }
  void Put(uint32_t bit) {
    if (first_) {
      first_ = false;
    } else {
      wels::BsWriteOneBit(bs_, bit);
    }
    for (; outstanding_ > 0; --outstanding_) wels::BsWriteOneBit(bs_, 1 - bit);
  }

  wels::SBsWriter* bs_;
  uint32_t low_ = 0, range_ = 510;
  int outstanding_ = 0;
  bool first_ = true;
  int state_[wels::cabac_syntax::kContextCount];
  int mps_[wels::cabac_syntax::kContextCount];
};

}  // namespace wels_test

#endif  // CODEC_ENCODER_CABAC_TEST_CODER_H_

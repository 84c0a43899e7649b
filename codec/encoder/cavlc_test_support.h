#ifndef CODEC_ENCODER_CAVLC_TEST_SUPPORT_H_
#define CODEC_ENCODER_CAVLC_TEST_SUPPORT_H_

// Test helpers of the entropy writers (header only): one macroblock record
// with its slice and context, and whole pictures of random records behind
// our own parameter sets and a test-only slice header, written by the CAVLC
// writer or by the CABAC syntax writer on the test coder, for ffmpeg to
// decode.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/decoder/x264_stream.h"
#include "codec/encoder/cabac_mb_syntax.h"
#include "codec/encoder/cabac_test_coder.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/entropy_hooks.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/param_set_test_support.h"
#include "codec/encoder/param_sets.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/paraset_strategy.h"
#include "codec/encoder/slice.h"
#include "codec/test_support/decoded_pictures.h"

namespace wels_test {

// The run extractors this processor can run.
inline std::vector<wels::PCavlcParamCalFunc> RunExtractors() {
  std::vector<wels::PCavlcParamCalFunc> forms = {wels::WelsCavlcParamCal_c};
  if (wels::WelsCpuFeatureDetect(nullptr) & wels::CPU_FEATURE_SSE42) forms.push_back(wels::WelsCavlcParamCal_sse42);
  return forms;
}

// The bits a writer holds, stored and pending, as text.
inline std::string BitText(const wels::SBsWriter& bs) {
  std::string bits;
  const int32_t n = wels::BsGetBitsPos(&bs);
  const int32_t stored = static_cast<int32_t>(bs.pCurBuf - bs.pStartBuf);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t byte = i / 8;
    const uint8_t value = byte < stored ? bs.pStartBuf[byte]
                                        : static_cast<uint8_t>((bs.uiCurBits << bs.iLeftBits) >> (24 - 8 * (byte - stored)));
    bits += (value >> (7 - i % 8)) & 1 ? '1' : '0';
  }
  return bits;
}

constexpr int32_t kLevelsPerMb = 408;  // 24 blocks of 16, luma DC, two chroma DC

// One macroblock record and everything the writer reads around it.
class CavlcMbWriter {
 public:
  CavlcMbWriter(bool intra_slice, uint8_t active_refs, int32_t buffer_bytes = 65536, bool transform_8x8 = false)
      : buffer_(buffer_bytes) {
    param_ = DefaultCodingParam(64, 48);
    param_.bTransform8x8Mode = transform_8x8;
    memset(&funcs_, 0, sizeof(funcs_));
    wels::WelsInitEntropyHooks(&funcs_.sEntropyHooks, wels::WelsCpuFeatureDetect(nullptr), false);
    memset(&context_, 0, sizeof(context_));
    context_.sLogCtx = *log_.context();
    context_.pSvcParam = &param_;
    context_.pFuncList = &funcs_;
    memset(&slice_, 0, sizeof(slice_));
    wels::InitBits(&slice_.sSliceBs.sBsWrite, buffer_.data(), buffer_bytes);
    slice_.pSliceBsa = &slice_.sSliceBs.sBsWrite;
    slice_.sSliceHeaderExt.sSliceHeader.eSliceType = intra_slice ? 2 : 0;
    slice_.sSliceHeaderExt.sSliceHeader.uiNumRefIdxL0Active = active_refs;
    slice_.uiLastMbQp = 26;
    wels::SMbCache& cache = slice_.sMbCacheInfo;
    cache.pDct = levels_;
    cache.pPrevIntra4x4PredModeFlag = prev_modes_;
    cache.pRemIntra4x4PredModeFlag = rem_modes_;
    memset(cache.iNonZeroCoeffCount, 255, sizeof(cache.iNonZeroCoeffCount));
    Reset();
  }
  CavlcMbWriter(const CavlcMbWriter&) = delete;
  CavlcMbWriter& operator=(const CavlcMbWriter&) = delete;

  // A blank record: no residual, DC intra modes, zero vectors.
  void Reset() {
    memset(&mb_, 0, sizeof(mb_));
    memset(mvs_, 0, sizeof(mvs_));
    memset(refs_, 0, sizeof(refs_));
    mb_.sMv = mvs_;
    mb_.pRefIndex = refs_;
    mb_.uiLumaQp = 26;
    mb_.bLargePartitions = 1;
    memset(levels_, 0, sizeof(levels_));
    memset(prev_modes_, 1, sizeof(prev_modes_));
    memset(rem_modes_, 0, sizeof(rem_modes_));
    memset(slice_.sMbCacheInfo.sMbMvp, 0, sizeof(slice_.sMbCacheInfo.sMbMvp));
    slice_.sMbCacheInfo.uiLumaI16x16Mode = 2;
  }
  // Every level of every block (AC blocks keep their 16th entry 0).
  void FillLevels(int16_t value) {
    for (int32_t i = 0; i < kLevelsPerMb; ++i) levels_[i] = (i < 384 && i % 16 == 15) ? 0 : value;
  }

  int32_t Write() { return funcs_.sEntropyHooks.pfWelsSpatialWriteMbSyn(&context_, &slice_, &mb_); }
  std::string Bits() const { return BitText(slice_.sSliceBs.sBsWrite); }

  wels::SMB* mb() { return &mb_; }
  wels::SSlice* slice() { return &slice_; }
  wels::SMbCache* cache() { return &slice_.sMbCacheInfo; }
  wels::SBsWriter* bs() { return slice_.pSliceBsa; }
  wels::sWelsEncCtx* context() { return &context_; }
  int16_t* levels() { return levels_; }
  int8_t* prev_modes() { return prev_modes_; }
  LogRecorder& log() { return log_; }

 private:
  LogRecorder log_;
  std::vector<uint8_t> buffer_;
  wels::SWelsSvcCodingParam param_;
  wels::SEncoderFuncList funcs_;
  wels::sWelsEncCtx context_;
  wels::SSlice slice_;
  wels::SMB mb_;
  wels::SMVUnitXY mvs_[16];
  int8_t refs_[4];
  alignas(16) int16_t levels_[kLevelsPerMb];
  int8_t prev_modes_[16];
  int8_t rem_modes_[16];
};

// Pictures of 4x3 macroblocks, an IDR picture then P pictures with up to
// three references, from random macroblock records: every type and sub
// type, escapes, and the 8x8 transform when the stream has it; written by
// the CAVLC writer or by the CABAC syntax writer on the test coder.
class PictureStream {
 public:
  PictureStream(bool cabac, bool transform_8x8) : cabac_(cabac), transform_8x8_(transform_8x8) {
    wels::SSpatialLayerConfig layer;
    memset(&layer, 0, sizeof(layer));
    layer.iVideoWidth = kWidth;
    layer.iVideoHeight = kHeight;
    layer.uiProfileIdc = transform_8x8 ? 100 : cabac ? 77 : 66;
    wels::SSpatialLayerInternal internal;
    memset(&internal, 0, sizeof(internal));
    internal.fOutputFrameRate = 30.0f;
    internal.iActualWidth = kWidth;
    internal.iActualHeight = kHeight;
    wels::SeqParamSet sps;
    wels::InitSeqParamSet(&sps, &layer, &internal, 3, 0, true, 1, false);
    const int32_t deltas[wels::kIdDeltaCount] = {};
    stream_.Add(7, Rbsp([&](wels::SBsWriter* bs) { wels::WriteSeqParamSetRbsp(&sps, bs, deltas); }));
    wels::PicParamSet pps;
    memset(&pps, 0, sizeof(pps));
    const uint32_t sps_id = 0;
    wels::InitPicParamSet(&pps, &sps_id, nullptr, 0, true, false, cabac, transform_8x8, 0);
    std::unique_ptr<wels::IWelsParametersetStrategy> strategy(
        wels::CreateParametersetStrategy(wels::CONSTANT_ID, false, 1));
    stream_.Add(8, Rbsp([&](wels::SBsWriter* bs) { wels::WritePicParamSetRbsp(&pps, bs, strategy.get()); }));
  }

  // Appends one picture; the first result other than 0 of the writer.
  int32_t AddPicture(bool idr, uint8_t refs, std::mt19937* random) {
    CavlcMbWriter writer(idr, refs, 65536, transform_8x8_);
    wels::SBsWriter* bs = writer.bs();
    const int32_t picture = idr ? 0 : ++frame_num_;
    // The slice header, as a test writes it.
    wels::BsWriteUE(bs, 0);              // first_mb_in_slice
    wels::BsWriteUE(bs, idr ? 2 : 0);    // slice_type
    wels::BsWriteUE(bs, 0);              // pic_parameter_set_id
    wels::BsWriteBits(bs, 15, static_cast<uint32_t>(picture));  // frame_num
    if (idr) wels::BsWriteUE(bs, 0);     // idr_pic_id
    wels::BsWriteBits(bs, 16, static_cast<uint32_t>(2 * picture));  // pic_order_cnt_lsb
    if (!idr) {
      wels::BsWriteOneBit(bs, 1);  // num_ref_idx_active_override_flag
      wels::BsWriteUE(bs, refs - 1u);
      wels::BsWriteOneBit(bs, 0);  // ref_pic_list_modification_flag_l0
      wels::BsWriteOneBit(bs, 0);  // adaptive_ref_pic_marking_mode_flag
    } else {
      wels::BsWriteOneBit(bs, 0);  // no_output_of_prior_pics_flag
      wels::BsWriteOneBit(bs, 0);  // long_term_reference_flag
    }
    if (cabac_ && !idr) wels::BsWriteUE(bs, 0);  // cabac_init_idc
    wels::BsWriteSE(bs, 0);  // slice_qp_delta: QP 26
    wels::BsWriteUE(bs, 1);  // disable_deblocking_filter_idc
    if (cabac_) {
      while (bs->iLeftBits % 8 != 0) wels::BsWriteOneBit(bs, 1);  // cabac_alignment_one_bit
    }
    CabacTestCoder coder(bs, idr ? 0 : 1, 26);
    std::vector<DecodedMb> expected;

    for (int32_t index = 0; index < kMbs; ++index) {
      writer.Reset();
      RandomRecord(idr, refs, index, random, &writer);
      FillCountCache(index, &writer);
      if (cabac_) {
        const int32_t mx = index % kMbW, my = index / kMbW;
        const wels::cabac_syntax::Neighbours n = {mx > 0 ? &mbs_[index - 1] : nullptr, my > 0 ? &mbs_[index - kMbW] : nullptr,
                                            wels::cabac_syntax::IsIntra(writer.mb())};
        wels::cabac_syntax::WriteMb(&coder, writer.slice(), writer.mb(), n, index > 0 ? &mbs_[index - 1] : nullptr,
                              transform_8x8_, 0);
      } else {
        const int32_t ret = writer.Write();
        if (ret != 0) return ret;
      }
      StoreCounts(index, writer);
      expected.push_back(Expected(index, *writer.mb()));
      mbs_[index] = *writer.mb();
      memcpy(refs_[index], writer.mb()->pRefIndex, 4);
      mbs_[index].pRefIndex = refs_[index];
    }
    if (cabac_) {
      coder.Terminate(1);  // end_of_slice_flag, then the flush and the stop bit
      while (bs->iLeftBits % 8 != 0) wels::BsWriteOneBit(bs, 0);
      wels::BsFlush(bs);
    } else {
      // A run of skips at the end of a P slice is written before the stop bit.
      if (writer.slice()->iMbSkipRun > 0) wels::BsWriteUE(bs, static_cast<uint32_t>(writer.slice()->iMbSkipRun));
      wels::WriteSliceEndCavlc(writer.slice());
    }
    std::vector<uint8_t> rbsp(bs->pStartBuf, bs->pCurBuf);
    stream_.Add(idr ? 5 : 1, rbsp);
    expected_.push_back(expected);
    return 0;
  }

  // Per picture, what a decoder must parse of each macroblock.
  const std::vector<std::vector<DecodedMb>>& expected() const { return expected_; }

  // ffmpeg's error output when it decodes the stream, stopping at the first error.
  std::string DecodeErrors() {
    WriteFile();
    return Run("ffmpeg -nostdin -loglevel error -xerror -err_detect explode -f h264 -i " + path_ +
               " -f framemd5 -y /dev/null 2>&1");
  }
  int DecodedFrames() {
    WriteFile();
    const std::string md5 = Run("ffmpeg -nostdin -loglevel error -f h264 -i " + path_ + " -f framemd5 - 2>/dev/null");
    int frames = 0;
    size_t pos = 0;
    while ((pos = md5.find('\n', pos)) != std::string::npos) {
      ++pos;
      if (pos < md5.size() && md5[pos] != '#') ++frames;
    }
    return frames;
  }
  const std::vector<uint8_t>& bytes() const { return stream_.bytes(); }
  bool CoversEveryType() const { return seen_.size() == 13 || (seen_.size() == 12 && !transform_8x8_); }
  std::string TypesSeen() const {
    std::string out;
    for (const std::string& s : seen_) out += s + " ";
    return out;
  }

 private:
  static constexpr int32_t kWidth = 64, kHeight = 48, kMbW = 4, kMbH = 3, kMbs = 12;

  int32_t Uniform(std::mt19937* random, int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(*random);
  }

  // Sparse levels, now and then one beyond the 4-bit codes.
  void RandomBlock(std::mt19937* random, int16_t* block, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      const int32_t roll = Uniform(random, 0, 99);
      int32_t v = roll < 70 ? 0 : roll < 90 ? Uniform(random, 1, 3) : roll < 97 ? Uniform(random, 4, 40)
                                                                       : Uniform(random, 41, 1000);
      if (v != 0 && Uniform(random, 0, 1)) v = -v;
      block[i] = static_cast<int16_t>(v);
      if (v > 15 || v < -15) seen_.insert("escape");
    }
  }

  void RandomRecord(bool idr, uint8_t refs, int32_t index, std::mt19937* random, CavlcMbWriter* writer) {
    static const uint32_t kPTypes[8] = {wels::MB_TYPE_SKIP, wels::MB_TYPE_16x16, wels::MB_TYPE_16x8,
                                        wels::MB_TYPE_8x16, wels::MB_TYPE_8x8,   wels::MB_TYPE_8x8,
                                        wels::MB_TYPE_INTRA4x4, wels::MB_TYPE_INTRA16x16};
    static const uint8_t kSubTypes[4] = {wels::SUB_MB_TYPE_8x8, wels::SUB_MB_TYPE_8x4, wels::SUB_MB_TYPE_4x8,
                                         wels::SUB_MB_TYPE_4x4};
    wels::SMB* mb = writer->mb();
    wels::SMbCache* cache = writer->cache();
    mb->uiMbType = idr ? (index % 2 ? wels::MB_TYPE_INTRA4x4 : wels::MB_TYPE_INTRA16x16)
                       : kPTypes[(index + frame_num_) % 8];
    mb->uiLumaQp = static_cast<uint8_t>(Uniform(random, 0, 51));
    int16_t* levels = writer->levels();
    if (mb->uiMbType == wels::MB_TYPE_SKIP) {
      seen_.insert("skip");
      return;
    }
    const uint8_t chroma = static_cast<uint8_t>(Uniform(random, 0, 2));
    if (mb->uiMbType == wels::MB_TYPE_INTRA16x16) {
      seen_.insert("I16x16");
      mb->uiCbp = static_cast<uint8_t>((Uniform(random, 0, 1) ? 15 : 0) | chroma << 4);
      cache->uiLumaI16x16Mode = static_cast<uint8_t>(Uniform(random, 0, 3) == 0 ? 2 : Uniform(random, 4, 6));
      RandomBlock(random, levels + 384, 16);
      if (mb->uiCbp & 15) {
        for (int32_t b = 0; b < 16; ++b) RandomBlock(random, levels + 16 * b, 15);
      }
    } else {
      mb->uiCbp = static_cast<uint8_t>(Uniform(random, 0, 15) | chroma << 4);
      for (int32_t b = 0; b < 16; ++b) {
        if (mb->uiCbp & (1 << (b >> 2))) RandomBlock(random, levels + 16 * b, 16);
      }
    }
    if (mb->uiCbp >> 4) {
      RandomBlock(random, levels + 400, 8);
      if ((mb->uiCbp >> 4) == 2) {
        for (int32_t b = 0; b < 8; ++b) RandomBlock(random, levels + 256 + 16 * b, 15);
      }
    }
    if (mb->uiMbType == wels::MB_TYPE_INTRA4x4 || mb->uiMbType == wels::MB_TYPE_INTRA16x16) {
      if (mb->uiMbType == wels::MB_TYPE_INTRA4x4) seen_.insert("I4x4");
      // DC prediction is valid whatever the neighbours; so are its variants.
      mb->uiChmaI8x8Mode = Uniform(random, 0, 1) ? 0 : Uniform(random, 4, 6);
      return;
    }
    for (int32_t i = 0; i < 16; ++i) {
      mb->sMv[i] = {static_cast<int16_t>(Uniform(random, -64, 64)), static_cast<int16_t>(Uniform(random, -64, 64))};
      cache->sMbMvp[i] = {static_cast<int16_t>(Uniform(random, -16, 16)), static_cast<int16_t>(Uniform(random, -16, 16))};
    }
    for (int32_t b = 0; b < 4; ++b) mb->pRefIndex[b] = static_cast<int8_t>(Uniform(random, 0, refs - 1));
    // One index per partition, in each of its 8x8 blocks, as the CABAC
    // contexts of the next macroblocks read them.
    if (mb->uiMbType == wels::MB_TYPE_16x16) {
      for (int32_t b = 1; b < 4; ++b) mb->pRefIndex[b] = mb->pRefIndex[0];
    } else if (mb->uiMbType == wels::MB_TYPE_16x8) {
      mb->pRefIndex[1] = mb->pRefIndex[0];
      mb->pRefIndex[3] = mb->pRefIndex[2];
    } else if (mb->uiMbType == wels::MB_TYPE_8x16) {
      mb->pRefIndex[2] = mb->pRefIndex[0];
      mb->pRefIndex[3] = mb->pRefIndex[1];
    }
    mb->bLargePartitions = 1;
    if (mb->uiMbType == wels::MB_TYPE_8x8) {
      const bool first = seen_.count("sub 4x4") == 0;
      for (int32_t b = 0; b < 4; ++b) {
        mb->uiSubMbType[b] = first ? kSubTypes[b] : kSubTypes[Uniform(random, 0, 3)];
        if (mb->uiSubMbType[b] != wels::SUB_MB_TYPE_8x8) mb->bLargePartitions = 0;
        const uint8_t sub = mb->uiSubMbType[b];
        seen_.insert(sub == wels::SUB_MB_TYPE_8x8 ? "sub 8x8" : sub == wels::SUB_MB_TYPE_8x4 ? "sub 8x4"
                     : sub == wels::SUB_MB_TYPE_4x8 ? "sub 4x8" : "sub 4x4");
      }
      if (refs == 1) seen_.insert("P_8x8ref0");
    } else {
      seen_.insert(mb->uiMbType == wels::MB_TYPE_16x16 ? "16x16" : mb->uiMbType == wels::MB_TYPE_16x8 ? "16x8"
                                                                                                    : "8x16");
    }
    if (transform_8x8_ && mb->bLargePartitions && (mb->uiCbp & 15) != 0) {
      mb->uiTransformSize8x8Flag = static_cast<uint8_t>(Uniform(random, 0, 1));
      if (mb->uiTransformSize8x8Flag) seen_.insert("8x8 transform");
    }
  }

  // What the record written at index says, in the decoder's terms; the
  // fields the syntax does not carry are left as a decoder finds them:
  // QP only where mb_qp_delta is written, references and sub types only for
  // inter partitions, the counts only without the 8x8 transform (whose
  // count layout is the decoder's choice).
  DecodedMb Expected(int32_t index, const wels::SMB& mb) const {
    DecodedMb d = {};
    d.type = static_cast<uint16_t>(mb.uiMbType);
    d.cbp = mb.uiCbp;
    d.qp = static_cast<int8_t>(mb.uiLumaQp);
    d.transform_8x8 = mb.uiTransformSize8x8Flag != 0;
    for (int32_t q = 0; q < 4; ++q) {
      d.ref[q] = mb.pRefIndex[q];
      d.sub_type[q] = mb.uiSubMbType[q];
    }
    const int32_t mx = index % kMbW, my = index / kMbW;
    for (int32_t y = 0; y < 4; ++y) {
      for (int32_t x = 0; x < 4; ++x) d.coefficients += luma_[my * 4 + y][mx * 4 + x];
    }
    for (int32_t c = 0; c < 2; ++c) {
      for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 2; ++x) d.coefficients += chroma_[c][my * 2 + y][mx * 2 + x];
      }
    }
    return d;
  }

  // Non-zero counts of every 4x4 block of the picture: luma 16x12, Cb and Cr 8x6.
  static int32_t NonZero(const int16_t* block, int32_t count) {
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) n += block[i] != 0;
    return n;
  }
  void StoreCounts(int32_t index, CavlcMbWriter& writer) {
    const wels::SMB* mb = writer.mb();
    const int16_t* levels = writer.levels();
    const int32_t mx = index % kMbW, my = index / kMbW;
    static const int32_t kLumaXy[16][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {3, 0}, {2, 1}, {3, 1},
                                          {0, 2}, {1, 2}, {0, 3}, {1, 3}, {2, 2}, {3, 2}, {2, 3}, {3, 3}};
    for (int32_t b = 0; b < 16; ++b) {
      int32_t n = 0;
      if (mb->uiMbType == wels::MB_TYPE_INTRA16x16)
        n = (mb->uiCbp & 15) ? NonZero(levels + 16 * b, 15) : 0;
      else if (cabac_ && mb->uiTransformSize8x8Flag && (mb->uiCbp & (1 << (b >> 2))))
        n = NonZero(levels + 64 * (b >> 2), 64);  // CABAC: the 8x8 block's count in each of its blocks
      else if (mb->uiMbType != wels::MB_TYPE_SKIP && (mb->uiCbp & (1 << (b >> 2))))
        n = NonZero(levels + 16 * b, 16);
      luma_[my * 4 + kLumaXy[b][1]][mx * 4 + kLumaXy[b][0]] = static_cast<uint8_t>(n);
    }
    for (int32_t c = 0; c < 2; ++c) {
      for (int32_t b = 0; b < 4; ++b) {
        const int32_t n = (mb->uiMbType != wels::MB_TYPE_SKIP && (mb->uiCbp >> 4) == 2)
                              ? NonZero(levels + 256 + 64 * c + 16 * b, 15) : 0;
        chroma_[c][my * 2 + b / 2][mx * 2 + b % 2] = static_cast<uint8_t>(n);
      }
    }
  }
  // The writer's cache for macroblock index: its neighbours' counts (255
  // outside the picture) and, from its own levels, its own.
  void FillCountCache(int32_t index, CavlcMbWriter* writer) {
    StoreCounts(index, *writer);
    uint8_t* cache = writer->cache()->iNonZeroCoeffCount;
    memset(cache, 255, 48);
    const int32_t mx = index % kMbW, my = index / kMbW;
    for (int32_t y = -1; y < 4; ++y) {
      for (int32_t x = -1; x < 4; ++x) {
        if (x < 0 && y < 0) continue;
        const int32_t px = mx * 4 + x, py = my * 4 + y;
        if (px < 0 || py < 0) continue;
        cache[9 + y * 8 + x] = luma_[py][px];
      }
    }
    const int32_t base[2] = {14, 38};
    for (int32_t c = 0; c < 2; ++c) {
      for (int32_t y = -1; y < 2; ++y) {
        for (int32_t x = -1; x < 2; ++x) {
          if (x < 0 && y < 0) continue;
          const int32_t px = mx * 2 + x, py = my * 2 + y;
          if (px < 0 || py < 0) continue;
          cache[base[c] + y * 8 + x] = chroma_[c][py][px];
        }
      }
    }
  }

  void WriteFile() {
    FILE* f = fopen(path_.c_str(), "wb");
    if (f == nullptr) return;
    fwrite(stream_.bytes().data(), 1, stream_.bytes().size(), f);
    fclose(f);
  }

  const bool cabac_;
  const bool transform_8x8_;
  AnnexBStream stream_;
  wels::SMB mbs_[kMbs];  // the picture's records so far, neighbours of the next
  int8_t refs_[kMbs][4];
  std::string path_ = TempPath();
  int32_t frame_num_ = 0;
  uint8_t luma_[12][16] = {};
  uint8_t chroma_[2][6][8] = {};
  std::set<std::string> seen_;
  std::vector<std::vector<DecodedMb>> expected_;

  static std::string TempPath() {
    char path[] = "/tmp/cavlc_pictures_XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    return path;
  }

 public:
  ~PictureStream() { unlink(path_.c_str()); }
};

}  // namespace wels_test

#endif  // CODEC_ENCODER_CAVLC_TEST_SUPPORT_H_

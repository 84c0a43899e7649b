// The CABAC macroblock syntax as bins: a coder that records every bin with
// its context stands in for the arithmetic coder.

#include "codec/encoder/cabac_mb_syntax.h"

#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "codec/common/h264_tables.h"
#include "codec/encoder/cavlc_test_support.h"

namespace wels {
namespace {

using cabac_syntax::Neighbours;

enum Kind { kDecision, kBypass, kTerminate, kSuffix };
struct Bin {
  Kind kind;
  int32_t ctx;  // the context, or k of a suffix
  uint32_t value;
  bool operator==(const Bin& o) const { return kind == o.kind && ctx == o.ctx && value == o.value; }
};
std::ostream& operator<<(std::ostream& os, const Bin& b) {
  static const char* kNames[] = {"ctx", "bypass", "terminate", "suffix k="};
  return os << "{" << kNames[b.kind] << (b.kind == kDecision || b.kind == kSuffix ? std::to_string(b.ctx) : "") << ": "
            << b.value << "}";
}

struct RecordingCoder {
  std::vector<Bin> bins;
  void Decision(int32_t ctx, uint32_t bin) { bins.push_back({kDecision, ctx, bin}); }
  void Bypass(uint32_t bin) { bins.push_back({kBypass, 0, bin}); }
  void Terminate(uint32_t bin) { bins.push_back({kTerminate, 0, bin}); }
  void UegkSuffix(int32_t k, uint32_t value) { bins.push_back({kSuffix, k, value}); }
  bool Estimating() const { return estimating; }
  bool estimating = false;
};

Bin D(int32_t ctx, uint32_t v) { return {kDecision, ctx, v}; }
Bin B(uint32_t v) { return {kBypass, 0, v}; }

// One macroblock record and its slice, written with the recording coder.
struct CabacMb {
  wels_test::CavlcMbWriter record;
  RecordingCoder coder;
  CabacMb(bool intra_slice, uint8_t refs) : record(intra_slice, refs) {}
  std::vector<Bin> Write(const Neighbours& n, const SMB* previous = nullptr, bool transform_8x8 = false) {
    coder.bins.clear();
    cabac_syntax::WriteMb(&coder, record.slice(), record.mb(), n, previous, transform_8x8, 0);
    return coder.bins;
  }
};

SMB Neighbour(uint32_t type) {
  SMB mb;
  memset(&mb, 0, sizeof(mb));
  mb.uiMbType = type;
  return mb;
}

TEST(CabacMbSyntax, FirstSkippedMacroblockHasNoEndOfSliceBefore) {
  CabacMb m(false, 1);
  m.record.mb()->uiMbType = MB_TYPE_SKIP;
  m.record.mb()->uiCbp = 0x2f;
  m.record.mb()->uiCbfDc = 7;
  m.record.mb()->sMvd[5] = {3, 4};
  m.record.slice()->uiLastMbQp = 33;
  EXPECT_EQ((std::vector<Bin>{D(11, 1)}), m.Write({nullptr, nullptr, false}));
  // What the neighbours' contexts read is cleared.
  EXPECT_EQ(0, m.record.mb()->uiCbp);
  EXPECT_EQ(0u, m.record.mb()->uiCbfDc);
  EXPECT_EQ(0, m.record.mb()->sMvd[5].iMvX);
  EXPECT_EQ(33, m.record.mb()->uiLumaQp);
  EXPECT_EQ(WelsChromaQp(33, 0), m.record.mb()->uiChromaQp);

  const SMB previous = Neighbour(MB_TYPE_SKIP);
  const SMB coded = Neighbour(MB_TYPE_16x16);
  const std::vector<Bin> second = m.Write({&coded, &coded, false}, &previous);
  ASSERT_EQ(2u, second.size());
  EXPECT_EQ((Bin{kTerminate, 0, 0}), second[0]);
  EXPECT_EQ(D(13, 1), second[1]);  // both neighbours coded
}

TEST(CabacMbSyntax, QpDeltaMapping) {
  struct Case {
    int32_t last, qp;
    std::vector<Bin> bins;
  } cases[] = {
      {30, 29, {D(60, 1), D(62, 1), D(63, 0)}},  // -1 -> 2
      {30, 31, {D(60, 1), D(62, 0)}},            // +1 -> 1
      {30, 30, {D(60, 0)}},
      {0, 51, {D(60, 1), D(62, 1), D(63, 0)}},  // 51 is -1 modulo 52
  };
  for (const Case& c : cases) {
    CabacMb m(true, 1);
    m.record.mb()->uiMbType = MB_TYPE_INTRA16x16;
    m.record.mb()->uiLumaQp = static_cast<uint8_t>(c.qp);
    m.record.slice()->uiLastMbQp = static_cast<uint8_t>(c.last);
    m.record.cache()->uiLumaI16x16Mode = 0;
    const std::vector<Bin> bins = m.Write({nullptr, nullptr, true});
    // mb_type I_16x16_0_0_0: 1, not I_PCM, luma 0, chroma 0, mode 00; chroma mode 0.
    std::vector<Bin> expected = {D(3, 1), {kTerminate, 0, 0}, D(6, 0), D(7, 0), D(9, 0), D(10, 0), D(64, 0)};
    expected.insert(expected.end(), c.bins.begin(), c.bins.end());
    expected.push_back(D(85 + 3, 0));  // the empty luma DC block: unavailable neighbours of intra count 1 + 2
    EXPECT_EQ(expected, bins) << c.last << " -> " << c.qp;
  }
}

TEST(CabacMbSyntax, MvdPrefixSuffixAndContexts) {
  struct Case {
    int16_t d;
    int16_t neighbour;  // |mvd x| of the left and top blocks each
    std::vector<Bin> bins;
  } cases[] = {
      {9, 0, {D(40, 1), D(43, 1), D(44, 1), D(45, 1), D(46, 1), D(46, 1), D(46, 1), D(46, 1), D(46, 1),
              {kSuffix, 3, 0}, B(0)}},
      {-9, 0, {D(40, 1), D(43, 1), D(44, 1), D(45, 1), D(46, 1), D(46, 1), D(46, 1), D(46, 1), D(46, 1),
               {kSuffix, 3, 0}, B(1)}},
      {20, 1, {D(40, 1), D(43, 1), D(44, 1), D(45, 1), D(46, 1), D(46, 1), D(46, 1), D(46, 1), D(46, 1),
               {kSuffix, 3, 11}, B(0)}},
      {0, 1, {D(40, 0)}},    // sum 2: below 3
      {0, 2, {D(41, 0)}},    // sum 4
      {2, 16, {D(41, 1), D(43, 1), D(44, 0), B(0)}},  // sum 32
      {0, 17, {D(42, 0)}},   // sum 34: above 32
  };
  for (const Case& c : cases) {
    CabacMb m(false, 1);
    SMB* mb = m.record.mb();
    mb->uiMbType = MB_TYPE_16x16;
    mb->sMv[0] = {c.d, 0};
    SMB left = Neighbour(MB_TYPE_16x16), top = Neighbour(MB_TYPE_16x16);
    for (SMVUnitXY& v : left.sMvd) v = {c.neighbour, 0};
    for (SMVUnitXY& v : top.sMvd) v = {static_cast<int16_t>(-c.neighbour), 0};
    const std::vector<Bin> bins = m.Write({&left, &top, false});
    // mb_skip_flag, mb_type P_L0_16x16, then mvd x.
    const std::vector<Bin> head = {D(13, 0), D(14, 0), D(15, 0), D(16, 0)};
    ASSERT_GE(bins.size(), head.size() + c.bins.size());
    EXPECT_EQ(head, std::vector<Bin>(bins.begin(), bins.begin() + 4));
    EXPECT_EQ(c.bins, std::vector<Bin>(bins.begin() + 4, bins.begin() + 4 + c.bins.size())) << c.d;
    for (const SMVUnitXY& v : mb->sMvd) EXPECT_EQ(c.d, v.iMvX);  // stored in every block of the partition
  }
}

TEST(CabacMbSyntax, ReferenceIndexAndPatternContexts) {
  CabacMb m(false, 3);
  SMB* mb = m.record.mb();
  mb->uiMbType = MB_TYPE_8x8;
  for (int b = 0; b < 4; ++b) mb->uiSubMbType[b] = SUB_MB_TYPE_8x8;
  const int8_t refs[4] = {2, 0, 1, 0};
  memcpy(mb->pRefIndex, refs, 4);
  mb->uiCbp = 0x05;  // blocks 0 and 2
  SMB left = Neighbour(MB_TYPE_16x16), top = Neighbour(MB_TYPE_16x16);
  int8_t left_refs[4] = {0, 1, 0, 0}, top_refs[4] = {0, 0, 0, 0};
  left.pRefIndex = left_refs;
  top.pRefIndex = top_refs;
  left.uiCbp = 0x0f;  // coded: its blocks count as not "uncoded"
  top.uiCbp = 0x00;
  const std::vector<Bin> bins = m.Write({&left, &top, false});
  // skip flag, mb_type P_8x8, four sub types 8x8.
  std::vector<Bin> expected = {D(13, 0), D(14, 0), D(15, 0), D(16, 1), D(21, 1), D(21, 1), D(21, 1), D(21, 1)};
  // ref_idx: block 0 (left block 1 of the left MB > 0, top 0) = 2: 55, 58, 59
  // block 1 (left: block 0 = 2 > 0; top: top MB block 3 = 0) = 0: 55
  // block 2 (left: left MB block 3 = 0; top: block 0 > 0) = 1: 56, 58
  // block 3 (left: block 2 > 0; top: block 1 = 0) = 0: 55
  const std::vector<Bin> ref_bins = {D(55, 1), D(58, 1), D(59, 0), D(55, 0), D(56, 1), D(58, 0), D(55, 0)};
  expected.insert(expected.end(), ref_bins.begin(), ref_bins.end());
  ASSERT_GE(bins.size(), expected.size());
  EXPECT_EQ(expected, std::vector<Bin>(bins.begin(), bins.begin() + expected.size()));
  // coded_block_pattern after the 16 mvd components of the four blocks (all 0).
  size_t at = expected.size() + 8;
  ASSERT_GE(bins.size(), at + 5);
  // block 0: left MB block 1 coded (0), top MB block 2 uncoded (1) -> 73 + 2; coded.
  // block 1: left is block 0 coded (0), top MB block 3 uncoded (1) -> 75; not coded.
  // block 2: left MB block 3 coded (0), top block 0 coded (0) -> 73; coded.
  // block 3: left block 2 coded (0), top block 1 uncoded (1) -> 75; not coded. Chroma 0: 77.
  const std::vector<Bin> cbp = {D(75, 1), D(75, 0), D(73, 1), D(75, 0), D(77, 0)};
  EXPECT_EQ(cbp, std::vector<Bin>(bins.begin() + at, bins.begin() + at + 5));
}

TEST(CabacMbSyntax, TransformFlagContextsAndTheClearedFlag) {
  CabacMb m(false, 1);
  SMB* mb = m.record.mb();
  mb->uiMbType = MB_TYPE_16x16;
  mb->uiCbp = 0x01;
  mb->uiTransformSize8x8Flag = 1;
  SMB left = Neighbour(MB_TYPE_16x16), top = Neighbour(MB_TYPE_16x16);
  left.uiTransformSize8x8Flag = 1;
  left.uiCbp = top.uiCbp = 0x0f;
  const std::vector<Bin> bins = m.Write({&left, &top, false}, nullptr, true);
  // After the pattern's five bins: transform_size_8x8_flag in 399 + 1.
  const std::vector<Bin> head = {D(13, 0), D(14, 0), D(15, 0), D(16, 0), D(40, 0), D(47, 0)};
  ASSERT_GE(bins.size(), 12u);
  EXPECT_EQ(D(400, 1), bins[head.size() + 5]);
  // Without luma residual the flag is not coded and cleared.
  mb->uiCbp = 0x10;
  mb->uiTransformSize8x8Flag = 1;
  const std::vector<Bin> plain = m.Write({&left, &top, false}, nullptr, true);
  for (const Bin& b : plain) EXPECT_FALSE(b.kind == kDecision && b.ctx >= 399 && b.ctx <= 401);
  EXPECT_EQ(0, mb->uiTransformSize8x8Flag);
}

TEST(CabacMbSyntax, Luma8x8BlockContextsFollowTable943) {
  CabacMb m(false, 1);
  SMB* mb = m.record.mb();
  mb->uiMbType = MB_TYPE_16x16;
  mb->uiCbp = 0x01;
  mb->uiTransformSize8x8Flag = 1;
  mb->uiLumaQp = 26;
  int16_t* levels = m.record.levels();
  levels[0] = 3;
  levels[10] = -1;
  const std::vector<Bin> bins = m.Write({nullptr, nullptr, false}, nullptr, true);
  std::vector<Bin> expected;
  for (int i = 0; i <= 10; ++i) {
    expected.push_back(D(402 + g_kuiCabacSigLast8x8CtxInc[i][0], levels[i] != 0));
    if (levels[i] != 0) expected.push_back(D(417 + g_kuiCabacSigLast8x8CtxInc[i][2], i == 10));
  }
  // Levels from the highest position: -1 (first bin 0 in 426 + 1, sign 1),
  // then 3 (first bin 1 in 426 + 2, one more 1 and a 0 in 426 + 5, sign 0).
  const std::vector<Bin> levels_bins = {D(427, 0), B(1), D(428, 1), D(431, 1), D(431, 0), B(0)};
  expected.insert(expected.end(), levels_bins.begin(), levels_bins.end());
  ASSERT_GE(bins.size(), expected.size());
  EXPECT_EQ(expected, std::vector<Bin>(bins.end() - expected.size(), bins.end()));
}

TEST(CabacMbSyntax, CodedBlockFlagOfUnavailableNeighboursCountsForIntraOnly) {
  for (bool intra : {false, true}) {
    CabacMb m(!intra ? false : true, 1);
    SMB* mb = m.record.mb();
    mb->uiMbType = intra ? MB_TYPE_INTRA4x4 : MB_TYPE_16x16;
    mb->uiCbp = 0x01;
    mb->uiLumaQp = 26;
    const std::vector<Bin> bins = m.Write({nullptr, nullptr, intra});
    // The last bins: the four coded_block_flags of block 0's 4x4 blocks, all
    // empty; the first has no neighbour inside the macroblock.
    ASSERT_GE(bins.size(), 4u);
    const Bin first = bins[bins.size() - 4];
    EXPECT_EQ(D(85 + 8 + (intra ? 3 : 0), 0), first) << intra;
  }
}

TEST(CabacMbSyntax, ChromaModeContextCountsDcVariantsAsDc) {
  struct Case {
    uint8_t left_mode, top_mode;
    int32_t ctx;
  } cases[] = {{0, 0, 64}, {1, 0, 65}, {0, 3, 65}, {2, 1, 66}, {4, 5, 64}, {6, 2, 65}};
  for (const Case& c : cases) {
    CabacMb m(true, 1);
    m.record.mb()->uiMbType = MB_TYPE_INTRA16x16;
    m.record.mb()->uiLumaQp = 26;
    m.record.mb()->uiChmaI8x8Mode = 5;  // a DC variant: written as 0
    m.record.cache()->uiLumaI16x16Mode = 0;
    SMB left = Neighbour(MB_TYPE_INTRA16x16), top = Neighbour(MB_TYPE_INTRA4x4);
    left.uiChmaI8x8Mode = c.left_mode;
    top.uiChmaI8x8Mode = c.top_mode;
    const std::vector<Bin> bins = m.Write({&left, &top, true});
    // After mb_type's seven bins (neighbours not I_NxN on the left only: ctx 4).
    ASSERT_GE(bins.size(), 7u);
    EXPECT_EQ(D(c.ctx, 0), bins[6]) << int(c.left_mode) << " " << int(c.top_mode);
  }
}

// The bins of an inter 16x16 macroblock of a P slice with one reference,
// after mb_skip_flag and mb_type.
TEST(CabacMbSyntax, BlockCopyVectorsAreCodedInWholeSamples) {
  for (int8_t ref : {0, 1}) {
    CabacMb m(false, 1);
    SMB* mb = m.record.mb();
    mb->uiMbType = MB_TYPE_16x16;
    mb->bEnableIbc = 1;
    for (int b = 0; b < 4; ++b) mb->pRefIndex[b] = ref;  // 1: the picture itself, after the one reference
    mb->sMv[0] = {-64, 0};
    const std::vector<Bin> bins = m.Write({nullptr, nullptr, false});
    // ref_idx is coded: the copy index makes two; then mvd x (prefix of 9, suffix, sign), mvd y 0.
    const int32_t coded = ref == 1 ? 16 : 64;
    std::vector<Bin> expected = {D(11, 0), D(14, 0), D(15, 0), D(16, 0)};
    expected.push_back(D(54, ref));
    if (ref == 1) expected.push_back(D(58, 0));
    for (Bin b : {D(40, 1), D(43, 1), D(44, 1), D(45, 1), D(46, 1), D(46, 1), D(46, 1), D(46, 1), D(46, 1)})
      expected.push_back(b);
    expected.push_back({kSuffix, 3, static_cast<uint32_t>(coded - 9)});
    expected.push_back(B(1));
    expected.push_back(D(47, 0));
    ASSERT_GE(bins.size(), expected.size());
    EXPECT_EQ(expected, std::vector<Bin>(bins.begin(), bins.begin() + expected.size())) << int(ref);
    for (const SMVUnitXY& v : mb->sMvd) EXPECT_EQ(-64, v.iMvX);  // stored in quarter samples either way
  }
}

TEST(CabacMbSyntax, BlockCopyISlicesTakeThePSliceSyntax) {
  for (bool copy : {false, true}) {
    CabacMb m(true, 1);
    SMB* mb = m.record.mb();
    mb->uiMbType = MB_TYPE_INTRA16x16;
    mb->bEnableIbc = copy;
    m.record.cache()->uiLumaI16x16Mode = 0;
    const std::vector<Bin> bins = m.Write({nullptr, nullptr, true});
    const std::vector<Bin> head = copy ? std::vector<Bin>{D(11, 0), D(14, 1), D(17, 1), {kTerminate, 0, 0}, D(18, 0)}
                                       : std::vector<Bin>{D(3, 1), {kTerminate, 0, 0}, D(6, 0)};
    ASSERT_GE(bins.size(), head.size());
    EXPECT_EQ(head, std::vector<Bin>(bins.begin(), bins.begin() + head.size())) << copy;
  }
  // An inter macroblock of an I slice copies from the picture, index 0: no ref_idx.
  CabacMb m(true, 1);
  SMB* mb = m.record.mb();
  mb->uiMbType = MB_TYPE_16x16;
  mb->bEnableIbc = 1;
  mb->sMv[0] = {-4, 0};
  const std::vector<Bin> bins = m.Write({nullptr, nullptr, false});
  const std::vector<Bin> expected = {D(11, 0), D(14, 0), D(15, 0), D(16, 0), D(40, 1), D(43, 0), B(1), D(47, 0)};
  ASSERT_GE(bins.size(), expected.size());
  EXPECT_EQ(expected, std::vector<Bin>(bins.begin(), bins.begin() + expected.size()));
}

// The last bins of an inter macroblock whose only coded block is luma 4x4
// block 0 (pattern 1, QP unchanged).
std::vector<Bin> LumaBlock0(bool copy, bool skip_flag, bool estimating, const std::vector<int16_t>& levels,
                            uint8_t* flag_after) {
  CabacMb m(false, 1);
  SMB* mb = m.record.mb();
  mb->uiMbType = MB_TYPE_16x16;
  mb->uiCbp = 0x01;
  mb->bEnableIbc = copy;
  mb->pTransformSkipFlag[0] = skip_flag;
  for (size_t i = 0; i < levels.size(); ++i) m.record.levels()[i] = levels[i];
  m.coder.estimating = estimating;
  std::vector<Bin> bins = m.Write({nullptr, nullptr, false});
  *flag_after = mb->pTransformSkipFlag[0];
  // From the mb_qp_delta bin on.
  const auto qp = std::find(bins.begin(), bins.end(), D(60, 0));
  return std::vector<Bin>(qp + 1, bins.end());
}

TEST(CabacMbSyntax, TransformSkipBlocks) {
  uint8_t flag = 0;
  // Magnitude 15 at position 0: 13 one-bins on 466..478 and the order-2 suffix of 0, no zero-bin.
  std::vector<Bin> expected = {D(93, 1), D(460, 1), D(463, 1), D(464, 0)};
  // Positions 2..15: the context counts position 0 where a pair names it.
  const int pair_zero_counts[14] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int k = 2; k < 16; ++k) expected.push_back(D(462 + pair_zero_counts[k - 2], 0));
  expected.push_back(D(465, 1));
  for (int c = 466; c <= 478; ++c) expected.push_back(D(c, 1));
  expected.push_back({kSuffix, 2, 0});
  expected.push_back(D(461, 1));
  std::vector<Bin> blocks = LumaBlock0(true, true, false, {-15}, &flag);
  ASSERT_GE(blocks.size(), expected.size());
  EXPECT_EQ(expected, std::vector<Bin>(blocks.begin(), blocks.begin() + expected.size()));

  // Magnitude 14 ends on a zero-bin at 478; 2 on one at 466; 1 is one bin.
  for (int16_t level : {14, 2, 1}) {
    blocks = LumaBlock0(true, true, false, {0, level}, &flag);
    std::vector<Bin> tail = {D(465, level > 1)};
    for (int c = 466; c < 465 + level - 1; ++c) tail.push_back(D(c, 1));
    if (level > 1) tail.push_back(D(465 + level - 1, 0));
    tail.push_back(D(461, 0));
    // cbf, flag, 16 significance bins (the last is coded: position 1 came before), the level.
    ASSERT_GE(blocks.size(), 18 + tail.size()) << level;
    EXPECT_EQ(tail, std::vector<Bin>(blocks.begin() + 18, blocks.begin() + 18 + tail.size())) << level;
  }
  // Levels at positions 3 and 8: each significance context counts them where its pair names them.
  blocks = LumaBlock0(true, true, false, {0, 0, 0, 1, 0, 0, 0, 0, -1}, &flag);
  const int32_t contexts[16] = {463, 462, 462, 462, 463, 463, 463, 462, 463, 463, 463, 463, 462, 462, 462, 462};
  ASSERT_GE(blocks.size(), 18u);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(D(contexts[k], k == 3 || k == 8), blocks[2 + k]) << "position " << k;
  // Only position 15 set: its significance bin is inferred.
  blocks = LumaBlock0(true, true, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}, &flag);
  ASSERT_GE(blocks.size(), 17u);
  EXPECT_EQ(D(465, 1), blocks[17]);  // cbf, flag, 15 significance bins, then the level

  // A transformed block of a copy macroblock says so; elsewhere the flag is cleared unless measuring.
  blocks = LumaBlock0(true, false, false, {1}, &flag);
  EXPECT_EQ(D(460, 0), blocks[1]);
  blocks = LumaBlock0(false, false, false, {1}, &flag);
  EXPECT_EQ(D(105 + 29, 1), blocks[1]);  // straight to significant_coeff_flag
  for (bool estimating : {false, true}) {
    // A marked block of a macroblock without copy is transformed.
    blocks = LumaBlock0(false, true, estimating, {1}, &flag);
    EXPECT_EQ(D(105 + 29, 1), blocks[1]);
    EXPECT_EQ(estimating ? 1 : 0, flag) << estimating;
  }
}

}  // namespace
}  // namespace wels

/*
 * Checks the CABAC macroblock parsers by coding known bins on chosen context indices and parsing
 * them back. Each test queues its bins through Elements, calls Start to turn them into a stream,
 * sets up the neighbours and then calls the parser on the context that Elements supplies. The
 * decoded value and, in nearly all tests, the context states are compared afterwards, so a bin
 * read on the wrong context can show even where the value comes out right. Bins must be queued in
 * the order the parser reads them and before Start. Later tests cover raw I_PCM samples and
 * compare CABAC with CAVLC parsing.
 */
#include "codec/decoder/cabac_syntax.h"

#include <stdlib.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codec/decoder/cabac_engine.h"
#include "codec/decoder/decoder_context.h"
#include "codec/decoder/intra_mode_parse.h"
#include "codec/decoder/test_bits.h"
#include "codec/decoder/test_cabac_elements.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::Elements;
using wels_test::Neighbours;

// One row of the table below: write queues the bins, read runs one parser on them, widens its
// result to int32_t and returns the parser's error code.
struct Case {
  const char* name;
  std::function<void(Elements*)> write;
  std::function<int32_t(Elements*, int32_t*)> read;
  int32_t expected;
};

TEST(CabacSyntax, ElementsReadTheirBinsOnTheirContexts) {
  // The arguments are the left type, then the top type. With 0 for both, neither neighbour raises
  // a context increment, so the first bin falls on the element's base context.
  const SMbNeighbours none = Neighbours(0, 0);
  const SMbNeighbours skip_top = Neighbours(MB_TYPE_16x16, MB_TYPE_SKIP);
  const SMbNeighbours i4x4_left_i16_top = Neighbours(MB_TYPE_INTRA4x4, MB_TYPE_INTRA16x16);
  const Case cases[] = {
      {"skip: left coded, top skipped", [](Elements* e) { e->Bin(12, 1); },
       [&](Elements* e, int32_t* v) { uint32_t s = 0; const int32_t r = CabacParseMbSkipFlag(e->ctx(), &skip_top, &s); *v = static_cast<int32_t>(s); return r; }, 1},
      {"I mb_type: I16x16 cbp 15, chroma 1, mode 2",
       [](Elements* e) {
         // The first context is 3 + 1: the I16x16 top adds one, the I4x4 left adds nothing. The
         // terminate bin 0 rules out I_PCM. Then come luma cbp 15 (12), chroma non-zero (1),
         // chroma not 2 (0) and the mode bits 1, 0, which make 2. The type is 1 + 2 + 4 * 1 + 12 =
         // 19.
         e->Bin(4, 1);
         e->writer()->Terminate(0);
         e->Bin(6, 1);
         e->Bin(7, 1);
         e->Bin(8, 0);
         e->Bin(9, 1);
         e->Bin(10, 0);
       },
       [&](Elements* e, int32_t* v) { uint32_t t = 0; const int32_t r = CabacParseMbTypeI(e->ctx(), &i4x4_left_i16_top, &t); *v = static_cast<int32_t>(t); return r; }, 19},
      {"I mb_type: I_NxN", [](Elements* e) { e->Bin(3, 0); },
       [&](Elements* e, int32_t* v) { uint32_t t = 0; const int32_t r = CabacParseMbTypeI(e->ctx(), &none, &t); *v = static_cast<int32_t>(t); return r; }, 0},
      {"I mb_type: I_PCM",
       [](Elements* e) {
         // A first bin of 1 leaves I_NxN behind, and the terminate bin 1 then selects I_PCM, so no
         // further type bins follow.
         e->Bin(3, 1);
         e->writer()->Terminate(1);
       },
       [&](Elements* e, int32_t* v) { uint32_t t = 0; const int32_t r = CabacParseMbTypeI(e->ctx(), &none, &t); *v = static_cast<int32_t>(t); return r; }, 25},
      {"P mb_type: 8x16", [](Elements* e) { e->Bin(14, 0); e->Bin(15, 1); e->Bin(17, 0); },
       [](Elements* e, int32_t* v) { uint32_t t = 0; const int32_t r = CabacParseMbTypeP(e->ctx(), &t); *v = static_cast<int32_t>(t); return r; }, 2},
      {"P mb_type: 8x8", [](Elements* e) { e->Bin(14, 0); e->Bin(15, 0); e->Bin(16, 1); },
       [](Elements* e, int32_t* v) { uint32_t t = 0; const int32_t r = CabacParseMbTypeP(e->ctx(), &t); *v = static_cast<int32_t>(t); return r; }, 3},
      {"P mb_type: I_NxN", [](Elements* e) { e->Bin(14, 1); e->Bin(17, 0); },
       [](Elements* e, int32_t* v) { uint32_t t = 0; const int32_t r = CabacParseMbTypeP(e->ctx(), &t); *v = static_cast<int32_t>(t); return r; }, 5},
      {"P mb_type: I16x16 chroma 2, mode 3",
       [](Elements* e) {
         e->Bin(14, 1);
         e->Bin(17, 1);
         e->writer()->Terminate(0);
         e->Bin(18, 0);
         e->Bins(19, {1, 1});
         e->Bins(20, {1, 1});
       },
       [](Elements* e, int32_t* v) { uint32_t t = 0; const int32_t r = CabacParseMbTypeP(e->ctx(), &t); *v = static_cast<int32_t>(t); return r; }, 5 + 1 + 8 + 3},
      {"transform_size_8x8_flag: left set",
       [](Elements* e) { e->Bin(400, 1); },
       [&](Elements* e, int32_t* v) {
         // The current macroblock is number 3 in a picture two macroblocks wide, so entry 2 is its
         // left neighbour and entry 1 the one above. Only the left flag is set, which moves the
         // bin from context 399 to 400.
         static const bool flags[4] = {false, false, true, false};
         const SMbNeighbours n = Neighbours(MB_TYPE_16x16, MB_TYPE_16x16);
         uint32_t f = 0;
         const int32_t r = CabacParseTransform8x8Flag(e->ctx(), &n, flags, &f);
         *v = static_cast<int32_t>(f);
         return r;
       },
       1},
      {"sub_mb_type 8x8", [](Elements* e) { e->Bin(21, 1); },
       [](Elements* e, int32_t* v) { uint32_t t = 0; const int32_t r = CabacParseSubMbTypeP(e->ctx(), &t); *v = static_cast<int32_t>(t); return r; }, 0},
      {"sub_mb_type 8x4", [](Elements* e) { e->Bin(21, 0); e->Bin(22, 0); },
       [](Elements* e, int32_t* v) { uint32_t t = 0; const int32_t r = CabacParseSubMbTypeP(e->ctx(), &t); *v = static_cast<int32_t>(t); return r; }, 1},
      {"sub_mb_type 4x8", [](Elements* e) { e->Bin(21, 0); e->Bin(22, 1); e->Bin(23, 1); },
       [](Elements* e, int32_t* v) { uint32_t t = 0; const int32_t r = CabacParseSubMbTypeP(e->ctx(), &t); *v = static_cast<int32_t>(t); return r; }, 2},
      {"sub_mb_type 4x4", [](Elements* e) { e->Bin(21, 0); e->Bin(22, 1); e->Bin(23, 0); },
       [](Elements* e, int32_t* v) { uint32_t t = 0; const int32_t r = CabacParseSubMbTypeP(e->ctx(), &t); *v = static_cast<int32_t>(t); return r; }, 3},
      {"intra mode: predicted", [](Elements* e) { e->Bin(68, 1); },
       [](Elements* e, int32_t* v) { return CabacParseIntra4x4Mode(e->ctx(), v); }, -1},
      {"intra mode: rem 5, least significant bin first", [](Elements* e) { e->Bin(68, 0); e->Bins(69, {1, 0, 1}); },
       [](Elements* e, int32_t* v) { return CabacParseIntra4x4Mode(e->ctx(), v); }, 5},
      {"chroma mode: an I_PCM top counts 0", [](Elements* e) { e->Bin(65, 1); e->Bins(67, {1, 0}); },
       [](Elements* e, int32_t* v) {
         // Left (entry 2) has mode 2 and adds one to context 64. Top (entry 1) has the non-zero
         // mode 1 too, but as I_PCM it must not count; if it did, the first bin would be on 66.
         static const int8_t modes[4] = {0, 1, 2, 0};
         const SMbNeighbours n = Neighbours(MB_TYPE_INTRA4x4, MB_TYPE_INTRA_PCM);
         return CabacParseChromaPredMode(e->ctx(), &n, kLeftAvailable | kTopAvailable, modes, v);
       },
       2},
      {"chroma mode: at most three", [](Elements* e) { e->Bin(64, 1); e->Bins(67, {1, 1}); },
       [&](Elements* e, int32_t* v) {
         // Three ones give 3 with no closing 0, because the code is truncated at its largest
         // value. Reading a fourth bin would change context 67 beyond what was coded.
         static const int8_t modes[4] = {};
         return CabacParseChromaPredMode(e->ctx(), &none, 0, modes, v);
       },
       3},
  };
  // Every case gets a fresh Elements, so no adapted context carries over. The start value -99 is
  // expected by no case, which exposes a parser that returns 0 without storing a result.
  for (const Case& c : cases) {
    Elements e;
    c.write(&e);
    e.Start();
    int32_t value = -99;
    ASSERT_EQ(0, c.read(&e, &value)) << c.name;
    EXPECT_EQ(c.expected, value) << c.name;
    EXPECT_TRUE(e.SameContexts()) << c.name;
  }
}

TEST(CabacSyntax, ReferenceIndexContextsFromNeighbourPartitions) {
  // The first bin's context is 54, plus 1 if the left reference is above 0, plus 2 if the upper
  // one is. References 1 and 2 thus give 57. An I_PCM left macroblock cancels the left part only
  // for blocks on the macroblock's left edge: block 0 drops to 56, while block 12 has its left
  // neighbour inside and keeps 55.
  struct RefCase {
    const char* name;
    int left_type;
    int block;
    int8_t a, b;  // the cache entries left of and above the partition
    int ctx_idx;
    std::vector<uint32_t> bins;  // after the first
    int8_t expected;
  } cases[] = {
      {"block 0: both neighbours above 0", MB_TYPE_16x16, 0, 1, 2, 57, {1, 0}, 2},
      {"block 0: an I_PCM left counts 0", MB_TYPE_INTRA_PCM, 0, 1, 2, 56, {0}, 1},
      {"block 4: A is the top-left partition", MB_TYPE_16x16, 4, 0, 1, 56, {}, 0},
      {"block 12: both inside", MB_TYPE_INTRA_PCM, 12, 3, 0, 55, {1, 1, 0}, 3},
  };
  for (const RefCase& c : cases) {
    Elements e;
    int8_t refs[30];
    memset(refs, 0, sizeof(refs));
    // The cache has rows of six entries, so the entry to the left is one back and the entry above
    // is six back.
    const int pos = g_kuiCache30ScanIdx[c.block];
    refs[pos - 1] = c.a;
    refs[pos - 6] = c.b;
    // The index is coded as that many ones and a closing 0. The first bin uses the neighbour
    // context, the second 58 and all later ones 59. Index 3 is therefore 1 on the neighbour
    // context, 1 on 58, then 1 and 0 on 59.
    e.Bin(c.ctx_idx, c.expected > 0 ? 1 : 0);
    if (c.expected > 0) {
      e.Bin(58, c.bins[0]);
      for (size_t i = 1; i < c.bins.size(); ++i) e.Bin(59, c.bins[i]);
    }
    e.Start();
    const SMbNeighbours n = Neighbours(c.left_type, MB_TYPE_16x16);
    int8_t ref = -9;
    ASSERT_EQ(0, CabacParseRefIdx(e.ctx(), &n, refs, c.block, 4, &ref)) << c.name;
    EXPECT_EQ(c.expected, ref) << c.name;
    EXPECT_TRUE(e.SameContexts()) << c.name;
  }
  // One reference, or an I slice in screen-content mode: nothing is read.
  for (bool screen : {false, true}) {
    Elements e;
    e.Start();
    e.param()->bScreenContentMode = screen;
    e.ctx()->eSliceType = screen ? kSliceI : kSliceP;
    int8_t refs[30] = {};
    const SMbNeighbours n = Neighbours(0, 0);
    int8_t ref = -9;
    ASSERT_EQ(0, CabacParseRefIdx(e.ctx(), &n, refs, 0, screen ? 3 : 1, &ref));
    EXPECT_EQ(0, ref);
    EXPECT_TRUE(e.SameContexts());
  }
}

// The increment depends on the sum of the neighbours' absolute values: below 3 gives 0, 3 to 32
// gives 1, above 32 gives 2. The cases sit on both sides of each limit: 2, 3, 32 and 33. In the
// last case the left reference is -1, so its 900 is ignored and the sum is 1.
TEST(CabacSyntax, MvdIncrementsFollowTheNeighboursSum) {
  struct MvdCase {
    int16_t a, b;
    int8_t ref_a;
    int inc;
  } cases[] = {{1, 1, 0, 0}, {2, 1, 0, 1}, {-30, 2, 0, 1}, {31, -2, 0, 2}, {900, 1, -1, 0}};
  for (int component = 0; component < 2; ++component) {
    for (const MvdCase& c : cases) {
      Elements e;
      int8_t refs[30] = {};
      int16_t mvds[30][2] = {};
      const int pos = g_kuiCache30ScanIdx[0];
      refs[pos - 1] = c.ref_a;
      mvds[pos - 1][component] = c.a;
      mvds[pos - 6][component] = c.b;
      // -3 in `component`: bin 0, then the tail's 1, 1, 0 and a negative
      // sign; 0 in the other, whose neighbours' sum is 0: bin 0 alone.
      for (int coded = 0; coded < 2; ++coded) {
        // Horizontal bins start at context 40 and vertical ones at 47. The horizontal component is
        // coded first, whichever of the two carries the -3.
        const int base = 40 + 7 * coded;
        if (coded != component) {
          e.Bin(base, 0);
          continue;
        }
        e.Bin(base + c.inc, 1);
        e.Bin(base + 3, 1);
        e.Bin(base + 4, 1);
        e.Bin(base + 5, 0);
        e.writer()->Bypass(1);
      }
      e.Start();
      // Starting both components at 7 shows that the zero component is stored as well, not
      // skipped.
      int16_t mvd[2] = {7, 7};
      ASSERT_EQ(0, CabacParseMvd(e.ctx(), refs, mvds, 0, false, mvd));
      EXPECT_EQ(-3, mvd[component]) << c.a << " " << c.b;
      EXPECT_EQ(0, mvd[1 - component]) << c.a << " " << c.b;
      EXPECT_TRUE(e.SameContexts()) << "component " << component << " s " << c.a << " + " << c.b;
    }
  }
}

TEST(CabacSyntax, CodedBlockPatternConditions) {
  // Each luma bin uses 73, plus 1 if the left 8x8 block is uncoded, plus 2 if the upper one is. In
  // the first case block 0 has a coded left and an uncoded top, giving 75. Block 3 sees the
  // uncoded blocks 2 and 1 of its own macroblock, giving 76. Bins 1, 0, 0, 1 make luma 9. Chroma
  // starts at 77 + 2 and goes on at 81 + 2 because of the top's chroma 2; its bins 1, 0 mean
  // chroma 1, so the result is 0x19.
  struct CbpCase {
    const char* name;
    SMbNeighbours n;
    bool chroma;
    std::vector<std::pair<int, uint32_t>> bins;
    uint32_t expected;
  } cases[] = {
      // Left cbp: block 1 coded; top: block 3 coded, chroma 2.
      {"neighbours' blocks and the earlier bins", Neighbours(MB_TYPE_16x16, MB_TYPE_16x16, 0x02, 0x28), true,
       {{75, 1}, {73, 0}, {74, 0}, {76, 1}, {79, 1}, {83, 0}}, 0x19},
      {"I_PCM neighbours: luma 0, chroma 1", Neighbours(MB_TYPE_INTRA_PCM, MB_TYPE_INTRA_PCM), true,
       {{73, 0}, {74, 0}, {75, 0}, {76, 0}, {80, 1}, {84, 1}}, 0x20},
      {"no chroma: four bins", Neighbours(0, 0), false, {{73, 1}, {73, 1}, {73, 1}, {73, 1}}, 0x0f},
  };
  for (const CbpCase& c : cases) {
    Elements e;
    for (const auto& bin : c.bins) e.Bin(bin.first, bin.second);
    e.Start();
    uint32_t cbp = 0;
    ASSERT_EQ(0, CabacParseCbp(e.ctx(), &c.n, c.chroma, &cbp)) << c.name;
    EXPECT_EQ(c.expected, cbp) << c.name;
    EXPECT_TRUE(e.SameContexts()) << c.name;
  }
}

// The value is (k + 2) >> 1, negated for odd k: k = 2 gives 2, k = 3 gives -2 and k = 51 gives
// -26, the lowest legal delta.
TEST(CabacSyntax, QpDeltaMapsTheUnaryCodeAndKeepsTheLastValue) {
  struct QpCase {
    int32_t last;
    uint32_t k;  // -1: the first bin is 0
    int32_t expected;
  } cases[] = {{0, 0, 1}, {5, 1, -1}, {0, 2, 2}, {-1, 3, -2}, {0, 51, -26}};
  for (const QpCase& c : cases) {
    Elements e;
    e.layer()->sLayerSlice.iLastMbQpDelta = c.last;
    // Whether the previous delta was zero selects between contexts 60 and 61, whatever its sign.
    // This is why the parser must also store the new value in the layer.
    e.Bin(c.last != 0 ? 61 : 60, 1);
    // Writes k ones and a closing 0, the first of these bins on context 62 and the others on 63.
    for (uint32_t i = 0; i <= c.k; ++i) e.Bin(i == 0 ? 62 : 63, i < c.k ? 1 : 0);
    e.Start();
    int32_t delta = 0;
    ASSERT_EQ(0, CabacParseMbQpDelta(e.ctx(), &delta)) << c.k;
    EXPECT_EQ(c.expected, delta) << c.k;
    EXPECT_EQ(c.expected, e.layer()->sLayerSlice.iLastMbQpDelta) << c.k;
    EXPECT_TRUE(e.SameContexts()) << c.k;
  }
}

// A million ones stand for a run without an end. The parser must return after a bounded number of
// bins with a value that is out of range, not with an error of its own.
TEST(CabacSyntax, UnaryRunsStopWhereNoCallerAcceptsTheValue) {
  Elements e;
  e.Bin(60, 1);
  for (int i = 0; i < 1000000; ++i) e.Bin(i == 0 ? 62 : 63, 1);
  e.Start();
  // The run stops at k = 52, which is even, so the delta is (52 + 2) >> 1 = 27.
  int32_t delta = 0;
  ASSERT_EQ(0, CabacParseMbQpDelta(e.ctx(), &delta));
  EXPECT_EQ(27, delta);  // outside -26..25: the macroblock layer refuses it
  EXPECT_LT(e.Consumed(), 64);

  Elements r;
  int8_t refs[30] = {};
  r.Bin(54, 1);
  for (int i = 0; i < 1000000; ++i) r.Bin(i == 0 ? 58 : 59, 1);
  r.Start();
  const SMbNeighbours n = Neighbours(0, 0);
  int8_t ref = 0;
  ASSERT_EQ(0, CabacParseRefIdx(r.ctx(), &n, refs, 0, 16, &ref));
  // The first bin counts 1 and the run after it stops at its limit of 32, giving 33 although only
  // 16 references exist.
  EXPECT_EQ(1 + static_cast<int>(kRefIdxUnaryLimit), ref);
  EXPECT_LT(r.Consumed(), 64);
}

// A zeroed picture for the I_PCM tests, its three planes laid one after another in a single
// vector. The plane pointers point into that vector, so it must not be resized, and a copy of the
// object would still point at the samples of the first.
class PcmPicture {
 public:
  PcmPicture() : planes_(3 * kSize, 0) {
    pic_.pPlane[0] = planes_.data();
    pic_.pPlane[1] = planes_.data() + kSize;
    pic_.pPlane[2] = planes_.data() + 2 * kSize;
    pic_.iStride[0] = 48;
    pic_.iStride[1] = pic_.iStride[2] = 24;
  }
  Picture* pic() { return &pic_; }
  uint8_t At(int plane, int x, int y) const { return planes_[plane * kSize + y * pic_.iStride[plane] + x]; }

 private:
  static constexpr int kSize = 48 * 48;
  std::vector<uint8_t> planes_;
  Picture pic_ = {};
};

// The 384 samples are 256 luma, 64 Cb and 64 Cr. Values run from 1 to 251 and are never 0, so a
// written sample differs from the cleared picture. The period of 251 is no multiple of a row,
// which makes shifted rows visible.
std::vector<uint8_t> PcmSamples() {
  std::vector<uint8_t> samples(384);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(1 + i % 251);
  return samples;
}

TEST(CabacSyntax, PcmSamplesGoToThePictureAndTheEngineRestarts) {
  const std::vector<uint8_t> samples = PcmSamples();
  Elements e;
  PcmPicture picture;
  e.ctx()->pDec = picture.pic();
  e.Bin(3, 1);
  e.writer()->Terminate(1);
  e.Start(&samples);
  uint32_t type = 0;
  SMbNeighbours none = Neighbours(0, 0);
  ASSERT_EQ(0, CabacParseMbTypeI(e.ctx(), &none, &type));
  ASSERT_EQ(25u, type);
  // A QP other than 0 is put in place first, so the 0 expected below can only come from the I_PCM
  // parse.
  e.luma_qp_[3] = 30;
  ASSERT_EQ(0, CabacParseIPcm(e.ctx()));
  EXPECT_EQ(MB_TYPE_INTRA_PCM, e.mb_type_[3]);
  EXPECT_EQ(0, e.luma_qp_[3]);
  EXPECT_EQ(16, e.nzc_[3][23]);
  // Macroblock 3 starts at (16, 16) in luma and (8, 8) in chroma. First and last samples of luma,
  // the first of Cb and the last of Cr pin down the plane offsets and strides.
  EXPECT_EQ(samples[0], picture.At(0, 16, 16));
  EXPECT_EQ(samples[255], picture.At(0, 31, 31));
  EXPECT_EQ(samples[256], picture.At(1, 8, 8));
  EXPECT_EQ(samples[383], picture.At(2, 15, 15));
  // 510 is the range of a freshly initialised CABAC engine. The bin and the terminate bin that
  // follow show that it restarted at the right byte.
  EXPECT_EQ(510u, CabacRange(e.ctx()->pCabacDecEngine));
  uint32_t bin = 1, end = 0;
  ASSERT_EQ(0, CabacDecodeDecision(e.ctx()->pCabacDecEngine, &e.ctx()->sCabacCtx[0], &bin));
  EXPECT_EQ(0u, bin);
  ASSERT_EQ(0, CabacParseEndOfSlice(e.ctx(), &end));
  EXPECT_EQ(1u, end);
}

// With 383 bytes nothing may be stored. With all 384 the samples are stored, but restarting the
// engine needs two more bytes: one gives an error, two succeed.
TEST(CabacSyntax, PcmRefusalsByTheBytesLeft) {
  struct PcmCase {
    const char* name;
    size_t sample_bytes;
    int after;
    int32_t expected;
    bool stored;
  } cases[] = {
      {"383 sample bytes", 383, 0, ERR_CABAC_READ_PAST_END, false},
      {"one byte after the samples", 384, 1, ERR_CABAC_NO_SLICE_DATA, true},
      {"two bytes after the samples", 384, 2, 0, true},
  };
  for (const PcmCase& c : cases) {
    std::vector<uint8_t> samples = PcmSamples();
    samples.resize(c.sample_bytes);
    Elements e;
    PcmPicture picture;
    e.ctx()->pDec = picture.pic();
    e.Bin(3, 1);
    e.writer()->Terminate(1);
    e.Start(&samples, c.after);
    uint32_t type = 0;
    SMbNeighbours none = Neighbours(0, 0);
    ASSERT_EQ(0, CabacParseMbTypeI(e.ctx(), &none, &type));
    EXPECT_EQ(c.expected, CabacParseIPcm(e.ctx())) << c.name;
    // The first sample is 1 and the picture starts at 0, so this one position tells whether the
    // samples were written.
    EXPECT_EQ(c.stored ? samples[0] : 0, picture.At(0, 16, 16)) << c.name;
  }
}


// The same intra 4x4 and chroma modes coded with CAVLC bits and with CABAC
// bins parse to the same stored modes.
TEST(CabacSyntax, IntraModesParseAsTheirCavlcCoding) {
  struct Mode {
    bool predicted;
    int rem;
  };
  std::vector<Mode> modes;
  // Every third mode is the predicted one, and the others between them use all the remainders from
  // 0 to 7.
  for (int i = 0; i < 16; ++i) modes.push_back({i % 3 == 0, (5 * i) % 8});
  const int chroma = 2;
  std::string bits;
  for (const Mode& m : modes) bits += m.predicted ? std::string("1") : "0" + wels_test::U(3, m.rem);
  bits += wels_test::Ue(chroma);
  const std::vector<uint8_t> cavlc = wels_test::Bits(bits + "1");

  // Each pass has its own output arrays, so the results can be compared after the loop.
  int8_t final_modes[2][4][16] = {}, pred_modes[2][4][8] = {}, chroma_modes[2][4] = {};
  int32_t results[2] = {-1, -1};
  for (int cabac = 0; cabac < 2; ++cabac) {
    Elements e;
    SSps sps = {};
    sps.uiChromaFormatIdc = 1;
    SPps pps = {};
    // This flag alone selects the entropy coder. Both passes are given the CABAC bins and the
    // CAVLC bits, and ParseIntra4x4Modes reads one of them.
    pps.bEntropyCodingModeFlag = static_cast<uint8_t>(cabac);
    DqLayer* layer = e.layer();
    layer->pSps = &sps;
    layer->pPps = &pps;
    layer->pIntra4x4FinalMode = final_modes[cabac];
    layer->pIntraPredMode = pred_modes[cabac];
    layer->pChromaPredMode = chroma_modes[cabac];
    e.ctx()->pMapNxNNeighToSampleFunc = MapNxNAvail;
    SMbNeighbours n = Neighbours(MB_TYPE_INTRA4x4, MB_TYPE_INTRA4x4);
    n.iTopLeftAvail = n.iTopRightAvail = 1;
    n.iTopLeftType = n.iTopRightType = MB_TYPE_INTRA4x4;
    for (const Mode& m : modes) {
      e.Bin(68, m.predicted);
      if (!m.predicted) {
        // CABAC takes the remainder's least significant bit first, while the CAVLC field has its
        // most significant bit first: 6 is 0, 1, 1 here and 110 there.
        for (int b = 0; b < 3; ++b) e.Bin(69, (m.rem >> b) & 1);
      }
    }
    e.Bin(64, 1);
    e.Bins(67, {1, 0});
    e.Start();
    SBitStringAux bs = {};
    ASSERT_EQ(0, DecInitBits(&bs, cavlc.data(), static_cast<int32_t>(cavlc.size() * 8)));
    int8_t intra_cache[kIntraModeCacheSize];
    // Both passes predict from the same neighbour modes, so a difference in the stored modes can
    // only come from parsing.
    memset(intra_cache, 2, sizeof(intra_cache));
    results[cabac] = ParseIntra4x4Modes(e.ctx(), &n, intra_cache, &bs, layer);
    // In the CAVLC pass the queued bins stay unread, so comparing contexts makes sense only for
    // the CABAC pass.
    if (cabac) {
      EXPECT_TRUE(e.SameContexts());
    }
  }
  EXPECT_EQ(0, results[0]);
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(0, memcmp(final_modes[0], final_modes[1], sizeof(final_modes[0])));
  EXPECT_EQ(0, memcmp(pred_modes[0], pred_modes[1], sizeof(pred_modes[0])));
  EXPECT_EQ(chroma_modes[0][3], chroma_modes[1][3]);
  // Equal chroma modes would also result if neither pass stored one, as the arrays start at 0;
  // this rules that out.
  EXPECT_NE(0, chroma_modes[1][3]);
}

}  // namespace
}  // namespace wels

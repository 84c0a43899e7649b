/*
 * Exercises the CABAC engine by round trip: CabacBinWriter arithmetic-codes known symbols,
 * StartSlice loads the bytes into a bit reader and an engine, and the decode calls must return the
 * same symbols. Writer and reader each adapt their own context copy, so both must start from equal
 * contexts and visit them in the same order, or decoding drifts at the first mismatch. Cases with
 * fixed numbers pin the context cache, the start state, the limits and the error codes. A Step
 * describes one operation for both sides, through WriteStep and ReadStep.
 */
#include "codec/decoder/cabac_engine.h"

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <random>
#include <vector>

#include "codec/decoder/decoder_context.h"
#include "codec/decoder/test_cabac_writer.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::CabacBinWriter;

// The context comes from calloc, so it has to be released with free; the default deleter of
// unique_ptr would call delete on it.
struct FreeContext {
  void operator()(SDecoderContext* ctx) const { free(ctx); }
};
using ContextPtr = std::unique_ptr<SDecoderContext, FreeContext>;

// No constructor runs: each field starts as zero bytes, so a test sets whatever the engine reads
// before it calls in, such as eSliceType ahead of CabacInitSliceCtx.
ContextPtr NewContext() { return ContextPtr(static_cast<SDecoderContext*>(calloc(1, sizeof(SDecoderContext)))); }

// A slice stand-in: `header_bits` plain bits, alignment ones, then the
// writer's arithmetic-coded bins; the reader has read the plain bits.
struct Slice {
  std::vector<uint8_t> bytes;
  SBitStringAux bs;
  SCabacDecEngine engine;
};

// Copies the data into the slice first, because the bit reader works on the slice's own buffer,
// which must outlive it. A failed ASSERT here leaves this helper but not the calling test.
void StartSlice(Slice* slice, const std::vector<uint8_t>& bytes, int header_bits, int32_t expected = 0) {
  slice->bytes = bytes;
  // The reader takes its length in bits, hence the factor of eight.
  ASSERT_EQ(0, DecInitBits(&slice->bs, slice->bytes.data(), static_cast<int32_t>(slice->bytes.size() * 8)));
  uint32_t header = 0;
  if (header_bits > 0) {
    ASSERT_EQ(0, BsGetBits(&slice->bs, header_bits, &header));
  }
  ASSERT_EQ(expected, CabacEngineFromBs(&slice->engine, &slice->bs));
}

TEST(CabacContextCache, HoldsTheInitialisedContextsOfEverySetAndQp) {
  // With 4 sets and 52 QPs this is 962 bytes for each table, since 4 * 52 * 962 = 200096.
  EXPECT_EQ(200096u, sizeof(SDecoderContext::sCabacCtxCache));
  ContextPtr ctx = NewContext();
  CabacBuildCtxCache(ctx.get());
  EXPECT_TRUE(ctx->bCabacCtxCacheBuilt);
  struct Case {
    // A clipped value p up to 63 gives state 63 - p with MPS 0, and a larger one gives p - 64 with
    // MPS 1. So 17 becomes state 46, MPS 0, and 115 becomes state 51, MPS 1.
    int set, qp, ctx_idx, state, mps;
  } cases[] = {
      {0, 26, 0, 46, 0},    // (20 * 26 >> 4) - 15 = 17
      {1, 1, 16, 51, 1},    // (-37 >> 4) floors to -3: 115
      {1, 0, 30, 62, 1},    // 127 clipped to 126
      {1, 51, 30, 62, 0},   // -20 clipped to 1
      {3, 51, 276, 62, 0},  // end_of_slice_flag's placeholder
  };
  for (const Case& c : cases) {
    const SCabacCtx& got = ctx->sCabacCtxCache[c.set][c.qp][c.ctx_idx];
    EXPECT_EQ(c.state, got.uiState) << "set " << c.set << " qp " << c.qp << " ctxIdx " << c.ctx_idx;
    EXPECT_EQ(c.mps, got.uiMps) << "set " << c.set << " qp " << c.qp << " ctxIdx " << c.ctx_idx;
  }
  for (int set = 0; set < kCabacInitSets; ++set) {
    for (int qp = 0; qp < kCabacQpCount; ++qp) {
      for (int k = 0; k < kCabacCtxCount; ++k) {
        const SCabacCtx& got = ctx->sCabacCtxCache[set][qp][k];
        // Clipping to 1..126 bounds the state at both ends: 63 - 1 = 62 and 126 - 64 = 62.
        ASSERT_LE(got.uiState, 62);
        ASSERT_LE(got.uiMps, 1);
        // Indices from 460 up carry the same placeholder as 276, state 62 with MPS 0, in each set
        // and at each QP.
        if (k >= 460) {
          ASSERT_EQ(62, got.uiState) << k;
          ASSERT_EQ(0, got.uiMps) << k;
        }
      }
    }
  }
}

TEST(CabacContextCache, ISlicesTakeTheISetWhateverCabacInitIdc) {
  ContextPtr ctx = NewContext();
  for (int idc = 0; idc < 3; ++idc) {
    ctx->eSliceType = kSliceI;
    CabacInitSliceCtx(ctx.get(), idc, 30);
    EXPECT_EQ(0, memcmp(ctx->sCabacCtx, ctx->sCabacCtxCache[0][30], sizeof(ctx->sCabacCtx))) << idc;
    ctx->eSliceType = kSliceP;
    CabacInitSliceCtx(ctx.get(), idc, 30);
    EXPECT_EQ(0, memcmp(ctx->sCabacCtx, ctx->sCabacCtxCache[idc + 1][30], sizeof(ctx->sCabacCtx))) << idc;
  }
}

TEST(CabacEngine, NeedsTwoBytesOfSliceData) {
  Slice slice;
  // The header uses up the first byte, which leaves one byte for the engine, one too few.
  StartSlice(&slice, {0xA5, 0x17}, 8, ERR_CABAC_NO_SLICE_DATA);
  StartSlice(&slice, {0xA5, 0x17, 0x00}, 8, 0);
  EXPECT_EQ(510u, CabacRange(&slice.engine));
  EXPECT_EQ(31, CabacBitsLeft(&slice.engine));
  // The window is 40 bits wide here, 9 for the offset and 31 of look-ahead, so the first data byte
  // sits at its top. The offset itself is 0x17 << 1 = 46, below the range of 510.
  EXPECT_EQ(0x1700000000ull, CabacOffsetWindow(&slice.engine));
  // The alignment bits after a 3-bit header are passed over.
  StartSlice(&slice, {0xBF, 0x42, 0x43}, 3, 0);
  EXPECT_EQ(0x4243000000ull, CabacOffsetWindow(&slice.engine));
}

// One operation of a random fixture, written and then read back.
enum class Op { kDecision, kBypass, kTerminate0, kExpGolomb, kUnary, kMvdTail, kLevelTail, kTsLevelTail };
// ctx_idx and k are drawn for each step but matter just to the operations that take a context or
// an Exp-Golomb order.
struct Step {
  Op op;
  int ctx_idx;
  int k;
  uint32_t value;
};

// The tails' binarisation as the standard writes it: a truncated-unary
// prefix on the given contexts, all ones continuing with Exp-Golomb.
void WriteTail(CabacBinWriter* w, SCabacCtx* const* contexts, int count, int k, uint32_t value) {
  if (value == 0) {
    w->Decision(contexts[0], 0);
    return;
  }
  w->Decision(contexts[0], 1);
  for (int i = 1; i <= count; ++i) {
    const uint32_t bin = value > static_cast<uint32_t>(i) ? 1 : 0;
    w->Decision(contexts[i], bin);
    if (bin == 0) return;
  }
  w->ExpGolomb(value - count - 1, k);
}

// Returns 13 pointers into the caller's table, enough for the longest prefix (count 12). A motion
// vector tail steps through three contexts and stays on the fourth, a level tail repeats one, and
// the kTsLevelTail form ignores ctx_idx and walks 466 to 478.
std::vector<SCabacCtx*> TailContexts(SCabacCtx* all, Op op, int ctx_idx) {
  std::vector<SCabacCtx*> out;
  for (int i = 0; i < 13; ++i) {
    if (op == Op::kMvdTail) out.push_back(all + ctx_idx + (i < 3 ? i : 3));
    if (op == Op::kLevelTail) out.push_back(all + ctx_idx);
    if (op == Op::kTsLevelTail) out.push_back(all + 466 + i);
  }
  return out;
}

void WriteStep(CabacBinWriter* w, SCabacCtx* ctxs, const Step& s) {
  switch (s.op) {
    case Op::kDecision: w->Decision(ctxs + s.ctx_idx, s.value); break;
    case Op::kBypass: w->Bypass(s.value); break;
    case Op::kTerminate0: w->Terminate(0); break;
    case Op::kExpGolomb: w->ExpGolomb(s.value, s.k); break;
    case Op::kUnary:
      // The first bin has its own context and the later ones share the next, matching the offset
      // of 1 that ReadStep passes. Value 2 is written as 1, 1, 0.
      for (uint32_t i = 0; i <= s.value; ++i) w->Decision(ctxs + s.ctx_idx + (i > 0 ? 1 : 0), i < s.value ? 1 : 0);
      break;
    // The temporary vector lives until the end of the full statement, so the pointer from data()
    // stays valid during the call.
    case Op::kMvdTail: WriteTail(w, TailContexts(ctxs, s.op, s.ctx_idx).data(), 7, 3, s.value); break;
    case Op::kLevelTail: WriteTail(w, TailContexts(ctxs, s.op, s.ctx_idx).data(), 12, 0, s.value); break;
    case Op::kTsLevelTail: WriteTail(w, TailContexts(ctxs, s.op, s.ctx_idx).data(), 12, 2, s.value); break;
  }
}

int32_t ReadStep(SCabacDecEngine* e, SDecoderContext* ctx, const Step& s, uint32_t* value) {
  SCabacCtx* c = ctx->sCabacCtx + s.ctx_idx;
  switch (s.op) {
    case Op::kDecision: return CabacDecodeDecision(e, c, value);
    case Op::kBypass: return CabacDecodeBypass(e, value);
    case Op::kTerminate0: return CabacDecodeTerminate(e, value);
    case Op::kExpGolomb: return CabacDecodeExpGolombBypass(e, s.k, value);
    // The limit of 1000 lies far above the largest unary value generated, 39, so the closing zero
    // bin is what ends the run.
    case Op::kUnary: return CabacDecodeUnary(e, c, 1, 1000, value);
    case Op::kMvdTail: return CabacDecodeMvdTail(e, c, value);
    case Op::kLevelTail: return CabacDecodeLevelTail(e, c, value);
    case Op::kTsLevelTail: return CabacDecodeTsLevelTail(e, ctx, value);
  }
  return -1;
}

std::vector<Step> RandomSteps(std::mt19937* rng, int count) {
  std::vector<Step> steps;
  for (int i = 0; i < count; ++i) {
    // The modulus 8 must match the number of Op values. Indices stop at 469, so a motion vector
    // tail reaches 472 at most. Braced initialisers are evaluated left to right, which keeps the
    // draws repeatable for a seed.
    Step s{static_cast<Op>((*rng)() % 8), static_cast<int>((*rng)() % 470), static_cast<int>((*rng)() % 6), 0};
    // The largest value, 2999, needs 11 prefix ones at order 0, as 2047 <= 2999 < 4095, which
    // stays under the order limit of sixteen.
    const uint32_t magnitude = (*rng)() % 4 == 0 ? (*rng)() % 3000 : (*rng)() % 20;
    switch (s.op) {
      case Op::kDecision: s.value = (*rng)() % 8 == 0 ? 1 : 0; break;  // mostly one symbol: long runs
      case Op::kBypass: s.value = (*rng)() & 1; break;
      case Op::kTerminate0: break;
      default: s.value = magnitude; break;
    }
    if (s.op == Op::kUnary) s.value %= 40;
    steps.push_back(s);
  }
  return steps;
}

TEST(CabacEngine, RandomBinsFromTheWriterDecodeBack) {
  ContextPtr ctx = NewContext();
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    std::mt19937 rng(seed);
    ctx->eSliceType = seed % 3 == 0 ? kSliceI : kSliceP;
    CabacInitSliceCtx(ctx.get(), seed % 3, static_cast<int32_t>(seed % 52));
    // The copy must be taken before any decoding, which changes ctx->sCabacCtx in place.
    std::vector<SCabacCtx> writer_ctxs(ctx->sCabacCtx, ctx->sCabacCtx + kCabacCtxCount);
    const std::vector<Step> steps = RandomSteps(&rng, 1 + static_cast<int>(rng() % 3000));
    CabacBinWriter w;
    w.PutHeaderBits(seed, 13);
    w.AlignWithOnes();
    for (const Step& s : steps) WriteStep(&w, writer_ctxs.data(), s);
    w.Terminate(1);

    Slice slice;
    StartSlice(&slice, w.Bytes(), 13);
    for (size_t i = 0; i < steps.size(); ++i) {
      // A starting value outside the generated range exposes a call that reports success without
      // storing a result.
      uint32_t value = 12345;
      ASSERT_EQ(0, ReadStep(&slice.engine, ctx.get(), steps[i], &value)) << "seed " << seed << " step " << i;
      const uint32_t expected = steps[i].op == Op::kTerminate0 ? 0 : steps[i].value;
      ASSERT_EQ(expected, value) << "seed " << seed << " step " << i << " op " << static_cast<int>(steps[i].op);
    }
    uint32_t end = 0;
    ASSERT_EQ(0, CabacDecodeTerminate(&slice.engine, &end)) << seed;
    EXPECT_EQ(1u, end) << seed;
    // Equal symbols alone could hide a wrong adaptation, so the final state of the whole context
    // table is compared too.
    EXPECT_EQ(0, memcmp(writer_ctxs.data(), ctx->sCabacCtx, sizeof(ctx->sCabacCtx))) << seed;
    // The final bins used the data's last bits: only the zero padding after
    // the stop bit is left, then a bypass finds the window empty.
    EXPECT_EQ(w.PaddingBits(), CabacBitsLeft(&slice.engine)) << seed;
    for (int i = 0; i < w.PaddingBits(); ++i) {
      uint32_t bin = 0;
      ASSERT_EQ(0, CabacDecodeBypass(&slice.engine, &bin));
    }
    uint32_t bin = 7;
    EXPECT_EQ(ERR_CABAC_READ_PAST_END, CabacDecodeBypass(&slice.engine, &bin)) << seed;
    // The failed read must leave the output as it was.
    EXPECT_EQ(7u, bin);
  }
}

TEST(CabacEngine, ADecisionNeedingBitsPastTheEndFails) {
  ContextPtr ctx = NewContext();
  ctx->eSliceType = kSliceI;
  CabacInitSliceCtx(ctx.get(), 0, 26);
  std::vector<SCabacCtx> writer_ctxs(ctx->sCabacCtx, ctx->sCabacCtx + kCabacCtxCount);
  CabacBinWriter w;
  for (int i = 0; i < 40; ++i) w.Decision(&writer_ctxs[70], i % 3 == 0);
  w.Terminate(1);
  Slice slice;
  StartSlice(&slice, w.Bytes(), 0);
  uint32_t bin = 0;
  for (int i = 0; i < 40; ++i) ASSERT_EQ(0, CabacDecodeDecision(&slice.engine, &ctx->sCabacCtx[70], &bin));
  ASSERT_EQ(0, CabacDecodeTerminate(&slice.engine, &bin));
  ASSERT_EQ(1u, bin);
  // Past the stop bit only the padding is left: decisions go on while their
  // renormalisations find bits, then the first that lacks one fails.
  int32_t ret = 0;
  int decoded = 0;
  while (ret == 0 && decoded < 100) {
    // A new context for each decision holds the state at 0, where a bin costs about one bit. An
    // adapting context would make bins cheaper and stretch the padding further.
    SCabacCtx fresh = {0, 0};
    const int32_t bits_before = CabacBitsLeft(&slice.engine);
    ret = CabacDecodeDecision(&slice.engine, &fresh, &bin);
    if (ret == 0) {
      ++decoded;
    } else {
      EXPECT_GE(bits_before, 0);
    }
  }
  EXPECT_EQ(slice.bytes.data() + slice.bytes.size(), slice.engine.pBufCur);
  EXPECT_EQ(ERR_CABAC_READ_PAST_END, ret);
}

// State 0 is where an LPS swaps the MPS instead of lowering the state: coding a 1 against MPS 0
// leaves MPS 1, still at state 0.
TEST(CabacEngine, AnLpsAtStateZeroFlipsTheMostProbableSymbol) {
  SCabacCtx writer_ctx = {0, 0};
  CabacBinWriter w;
  w.Decision(&writer_ctx, 1);
  w.Terminate(1);
  Slice slice;
  StartSlice(&slice, w.Bytes(), 0);
  SCabacCtx ctx = {0, 0};
  uint32_t bin = 0;
  ASSERT_EQ(0, CabacDecodeDecision(&slice.engine, &ctx, &bin));
  EXPECT_EQ(1u, bin);
  EXPECT_EQ(1, ctx.uiMps);
  EXPECT_EQ(0, ctx.uiState);
  EXPECT_EQ(writer_ctx.uiMps, ctx.uiMps);
}

TEST(CabacEngine, ExpGolombPrefixReachingSixteenIsRefused) {
  for (int k : {0, 3}) {
    CabacBinWriter w;
    // Each prefix one raises the order by one, so the limit applies to the order reached: 16 ones
    // from k = 0, but 13 from k = 3. The zeros that follow keep the data from running out first.
    for (int i = k; i < 16; ++i) w.Bypass(1);
    for (int i = 0; i < 40; ++i) w.Bypass(0);
    w.Terminate(1);
    Slice slice;
    StartSlice(&slice, w.Bytes(), 0);
    uint32_t value = 0;
    EXPECT_EQ(ERR_CABAC_EG_PREFIX_TOO_LONG, CabacDecodeExpGolombBypass(&slice.engine, k, &value)) << k;
  }
}

TEST(CabacEngine, UnaryStopsAtItsLimitOnAMillionBinRun) {
  SCabacCtx writer_ctxs[2] = {{62, 1}, {62, 1}};
  CabacBinWriter w;
  for (int i = 0; i < 1000000; ++i) w.Decision(&writer_ctxs[i > 0 ? 1 : 0], 1);
  w.Decision(&writer_ctxs[1], 0);
  w.Terminate(1);
  // Near state 62 a bin costs a few hundredths of a bit.
  EXPECT_LT(w.Bytes().size(), 20000u);
  Slice slice;
  StartSlice(&slice, w.Bytes(), 0);
  SCabacCtx ctxs[2] = {{62, 1}, {62, 1}};
  uint32_t value = 0;
  // Reaching the limit is a success that returns the limit itself, not an error.
  ASSERT_EQ(0, CabacDecodeUnary(&slice.engine, ctxs, 1, 33, &value));
  EXPECT_EQ(33u, value);
  // The small distance read shows that decoding stopped at the limit and did not walk the whole
  // run.
  EXPECT_LT(slice.engine.pBufCur - slice.bytes.data(), 16);
}

TEST(CabacEngine, RestartsAfterPcmSamplesWithAFullRange) {
  ContextPtr ctx = NewContext();
  ctx->eSliceType = kSliceI;
  CabacInitSliceCtx(ctx.get(), 0, 20);
  std::vector<SCabacCtx> writer_ctxs(ctx->sCabacCtx, ctx->sCabacCtx + kCabacCtxCount);
  // One 4:2:0 macroblock: 256 luma samples and 2 * 64 chroma samples.
  std::vector<uint8_t> samples(384);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 7);
  CabacBinWriter w;
  w.PutHeaderBits(5, 6);
  w.AlignWithOnes();
  for (int i = 0; i < 25; ++i) w.Decision(&writer_ctxs[3 + i % 8], i % 5 == 0);
  w.Terminate(1);
  // Taken right after the terminating bin, when the size of the output is the offset of the first
  // sample.
  const size_t pcm_at = w.Bytes().size();
  w.PcmBytes(samples);
  for (int i = 0; i < 30; ++i) w.Decision(&writer_ctxs[11 + i % 4], i % 2);
  w.Terminate(1);

  Slice slice;
  StartSlice(&slice, w.Bytes(), 6);
  uint32_t bin = 0;
  for (int i = 0; i < 25; ++i) ASSERT_EQ(0, CabacDecodeDecision(&slice.engine, &ctx->sCabacCtx[3 + i % 8], &bin));
  ASSERT_EQ(0, CabacDecodeTerminate(&slice.engine, &bin));
  ASSERT_EQ(1u, bin);
  // The engine has read ahead into the samples, so the position must be handed back to the bit
  // reader before they can be used.
  CabacEngineToBs(&slice.engine, &slice.bs);
  ASSERT_EQ(slice.bytes.data() + pcm_at, slice.bs.pCurBuf);
  EXPECT_EQ(0, memcmp(slice.bs.pCurBuf, samples.data(), samples.size()));
  ASSERT_EQ(0, BsPrimeAtByte(&slice.bs, slice.bs.pCurBuf + samples.size(), 2));
  // Restarting resets range and offset but not the contexts, which continue from their adapted
  // state on both sides.
  ASSERT_EQ(0, CabacEngineFromBs(&slice.engine, &slice.bs));
  EXPECT_EQ(510u, CabacRange(&slice.engine));
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(0, CabacDecodeDecision(&slice.engine, &ctx->sCabacCtx[11 + i % 4], &bin));
    EXPECT_EQ(static_cast<uint32_t>(i % 2), bin) << i;
  }
  ASSERT_EQ(0, CabacDecodeTerminate(&slice.engine, &bin));
  EXPECT_EQ(1u, bin);
}

}  // namespace
}  // namespace wels

/*
 * Builds the encoder's table of distortion function pointers by layering: a complete portable
 * baseline goes in first, then each instruction set the CPU feature word reports overwrites the
 * slots it has a form for. Nothing compares candidates, so the order of the stores is the whole
 * selection rule and the last matching one stays. A slot that a later set does not touch keeps its
 * earlier form, so one family can end up mixing several instruction sets across block sizes. The
 * cache-line flag steers some of the three- and four-candidate SAD choices.
 */
#include "codec/encoder/distortion_kernels.h"

#include "codec/common/cpu_features.h"

namespace wels {

namespace {

// Stores to every member of the block, so the caller may pass uninitialised memory. It has to run
// before the other initialisers, because it would overwrite whatever they had stored.
void InitPortable(SDistortionKernels* list) {
  // These initialisers are positional: the order 16x16, 16x8, 8x16, 8x8, 4x4, 8x4, 4x8 must match
  // the values of EBlockSizeIndex. Types do not catch a swap, since all sizes in a family share
  // one function type. A list that is too short also compiles and leaves null pointers at its end.
  const PSampleSadSatdCostFunc sad[BLOCK_SIZE_ALL] = {WelsSampleSad16x16_c, WelsSampleSad16x8_c, WelsSampleSad8x16_c,
                                                      WelsSampleSad8x8_c,   WelsSampleSad4x4_c,  WelsSampleSad8x4_c,
                                                      WelsSampleSad4x8_c};
  const PSampleSadSatdCostFunc satd[BLOCK_SIZE_ALL] = {
      WelsSampleSatd16x16_c, WelsSampleSatd16x8_c, WelsSampleSatd8x16_c, WelsSampleSatd8x8_c,
      WelsSampleSatd4x4_c,   WelsSampleSatd8x4_c,  WelsSampleSatd4x8_c};
  const PSampleSadCrossFunc cross[BLOCK_SIZE_ALL] = {
      WelsSampleSadCross16x16_c, WelsSampleSadCross16x8_c, WelsSampleSadCross8x16_c, WelsSampleSadCross8x8_c,
      WelsSampleSadCross4x4_c,   WelsSampleSadCross8x4_c,  WelsSampleSadCross4x8_c};
  const PSampleSadTripleFunc triple[BLOCK_SIZE_ALL] = {
      WelsSampleSadTriple16x16_c, WelsSampleSadTriple16x8_c, WelsSampleSadTriple8x16_c, WelsSampleSadTriple8x8_c,
      WelsSampleSadTriple4x4_c,   WelsSampleSadTriple8x4_c,  WelsSampleSadTriple4x8_c};
  const PSampleSadQuadFunc quad[BLOCK_SIZE_ALL] = {
      WelsSampleSadQuad16x16_c, WelsSampleSadQuad16x8_c, WelsSampleSadQuad8x16_c, WelsSampleSadQuad8x8_c,
      WelsSampleSadQuad4x4_c,   WelsSampleSadQuad8x4_c,  WelsSampleSadQuad4x8_c};
  for (int i = 0; i < BLOCK_SIZE_ALL; ++i) {
    list->pfBlockSad[i] = sad[i];
    list->pfBlockSatd[i] = satd[i];
    list->pfBlockSadCross[i] = cross[i];
    list->pfBlockSadTriple[i] = triple[i];
    list->pfBlockSadQuad[i] = quad[i];
  }
  list->pfBlockSsd4x4 = WelsSampleSsd4x4_c;
  // Clearing comes before the four stores below, so that sizes without a form hold null and not
  // leftover memory.
  for (PSampleSubBlockCostFunc& slot : list->pfBlockSsdPer4x4) slot = nullptr;
  for (auto& slot : list->pfNeverFilled) slot = nullptr;
  list->pfBlockSsdPer4x4[BLOCK_16x16] = WelsSampleSsd4x4Blocks16x16_c;
  list->pfBlockSsdPer4x4[BLOCK_8x8] = WelsSampleSsd4x4Blocks8x8_c;
  list->pfBlockSsdPer4x4[BLOCK_8x4] = WelsSampleSsd4x4Blocks8x4_c;
  list->pfBlockSsdPer4x4[BLOCK_4x8] = WelsSampleSsd4x4Blocks4x8_c;
  list->pfSatd16x16Hadamard8x8 = WelsSampleSatd16x16Hadamard8x8_c;
  list->pfSadQuarters16x16 = WelsSampleSadQuarters16x16_c;
  // Null here means that no batch form exists, unlike the SAD and SATD slots, which always have a
  // portable fallback. Later stages replace these pointers only where they have a form.
  list->pfIntraCost4x4Satd = nullptr;
  list->pfIntraCost16x16Satd = nullptr;
  list->pfIntraCost16x16Sad = nullptr;
  list->pfIntraCostChromaSatd = nullptr;
  list->pfIntraCostChromaSad = nullptr;
}

// Replaces the three- and four-candidate SADs for all seven sizes, but the single-candidate SAD
// only for 4x4. No later stage stores that 4x4 SAD, nor the 4x4 and 4x8 multi-candidate entries,
// so these remain in use even on an AVX2 processor.
void InitMmxext(SDistortionKernels* list, bool line64) {
  list->pfBlockSad[BLOCK_4x4] = WelsSampleSad4x4_mmx;
  const PSampleSadTripleFunc triple[BLOCK_SIZE_ALL] = {WelsSampleSadTriple16x16_mmx, WelsSampleSadTriple16x8_mmx,
                                                       WelsSampleSadTriple8x16_mmx,  WelsSampleSadTriple8x8_mmx,
                                                       WelsSampleSadTriple4x4_mmx,   WelsSampleSadTriple8x4_mmx,
                                                       WelsSampleSadTriple4x8_mmx};
  const PSampleSadQuadFunc quad[BLOCK_SIZE_ALL] = {
      WelsSampleSadQuad16x16_mmx, WelsSampleSadQuad16x8_mmx, WelsSampleSadQuad8x16_mmx, WelsSampleSadQuad8x8_mmx,
      WelsSampleSadQuad4x4_mmx,   WelsSampleSadQuad8x4_mmx,  WelsSampleSadQuad4x8_mmx};
  for (int i = 0; i < BLOCK_SIZE_ALL; ++i) {
    list->pfBlockSadTriple[i] = triple[i];
    list->pfBlockSadQuad[i] = quad[i];
  }
  // Must follow the loop, which would otherwise put the plain forms back. Only the two sizes 8
  // wide and at least 8 high have a Cache64 form here.
  if (line64) {
    list->pfBlockSadTriple[BLOCK_8x16] = WelsSampleSadTriple8x16Cache64_mmx;
    list->pfBlockSadTriple[BLOCK_8x8] = WelsSampleSadTriple8x8Cache64_mmx;
    list->pfBlockSadQuad[BLOCK_8x16] = WelsSampleSadQuad8x16Cache64_mmx;
    list->pfBlockSadQuad[BLOCK_8x8] = WelsSampleSadQuad8x8Cache64_mmx;
  }
}

void InitSse2(SDistortionKernels* list, bool line64) {
  list->pfBlockSad[BLOCK_16x16] = WelsSampleSad16x16_sse2;
  list->pfBlockSad[BLOCK_16x8] = WelsSampleSad16x8_sse2;
  list->pfBlockSad[BLOCK_8x16] = WelsSampleSad8x16_sse2;
  list->pfBlockSad[BLOCK_8x8] = WelsSampleSad8x8_sse2;
  list->pfSadQuarters16x16 = WelsSampleSadQuarters16x16_sse2;
  list->pfBlockSsd4x4 = WelsSampleSsd4x4_sse2;
  list->pfBlockSsdPer4x4[BLOCK_16x16] = WelsSampleSsd4x4Blocks16x16_sse2;
  list->pfBlockSsdPer4x4[BLOCK_8x8] = WelsSampleSsd4x4Blocks8x8_sse2;
  list->pfBlockSsdPer4x4[BLOCK_8x4] = WelsSampleSsd4x4Blocks8x4_sse2;
  list->pfBlockSsdPer4x4[BLOCK_4x8] = WelsSampleSsd4x4Blocks4x8_sse2;
  list->pfBlockSatd[BLOCK_16x16] = WelsSampleSatd16x16_sse2;
  list->pfBlockSatd[BLOCK_16x8] = WelsSampleSatd16x8_sse2;
  list->pfBlockSatd[BLOCK_8x16] = WelsSampleSatd8x16_sse2;
  list->pfBlockSatd[BLOCK_8x8] = WelsSampleSatd8x8_sse2;
  list->pfBlockSatd[BLOCK_4x4] = WelsSampleSatd4x4_sse2;
  list->pfSatd16x16Hadamard8x8 = WelsSampleSatd16x16Hadamard8x8_sse2;
  list->pfBlockSadCross[BLOCK_16x16] = WelsSampleSadCross16x16_sse2;
  list->pfBlockSadCross[BLOCK_16x8] = WelsSampleSadCross16x8_sse2;
  list->pfBlockSadCross[BLOCK_8x16] = WelsSampleSadCross8x16_sse2;
  list->pfBlockSadCross[BLOCK_8x8] = WelsSampleSadCross8x8_sse2;
  list->pfBlockSadCross[BLOCK_4x4] = WelsSampleSadCross4x4_sse2;
  list->pfBlockSadTriple[BLOCK_16x16] = WelsSampleSadTriple16x16_sse2;
  list->pfBlockSadTriple[BLOCK_16x8] = WelsSampleSadTriple16x8_sse2;
  list->pfBlockSadQuad[BLOCK_16x16] = WelsSampleSadQuad16x16_sse2;
  list->pfBlockSadQuad[BLOCK_16x8] = WelsSampleSadQuad16x8_sse2;
  // With 64-byte lines these three sizes keep what the earlier stages stored. For example, with
  // MMXEX, SSE2 and the line flag set, the 8x8 triple stays at the Cache64 MMX form and 8x4 at the
  // plain MMX form, while 16x16 has already moved to SSE2.
  if (!line64) {
    list->pfBlockSadTriple[BLOCK_8x16] = WelsSampleSadTriple8x16_sse2;
    list->pfBlockSadTriple[BLOCK_8x8] = WelsSampleSadTriple8x8_sse2;
    list->pfBlockSadTriple[BLOCK_8x4] = WelsSampleSadTriple8x4_sse2;
    list->pfBlockSadQuad[BLOCK_8x16] = WelsSampleSadQuad8x16_sse2;
    list->pfBlockSadQuad[BLOCK_8x8] = WelsSampleSadQuad8x8_sse2;
    list->pfBlockSadQuad[BLOCK_8x4] = WelsSampleSadQuad8x4_sse2;
  }
  list->pfIntraCost4x4Satd = WelsIntraCost4x4Satd_sse2;
}

}  // namespace

// Each feature bit is tested on its own; a higher set does not imply the lower ones, so the
// caller's word must carry every bit that applies. The 8x8 SATD, for instance, goes from portable
// to SSE2, SSE4.1 and then AVX2 when all are set, while the 4x4 SATD stops at SSE4.1. While this
// runs, slots briefly hold portable or null values, so no other thread may be reading the block.
void WelsInitDistortionFuncs(SDistortionKernels* list, uint32_t cpu_features) {
  // This flag picks between forms but enables none: if it is the only bit set, the table stays
  // entirely portable.
  const bool line64 = (cpu_features & CPU_FEATURE_CACHE_LINE_64) != 0;
  InitPortable(list);
  if (cpu_features & CPU_FEATURE_MMXEX)
    InitMmxext(list, line64);
  if (cpu_features & CPU_FEATURE_SSE2)
    InitSse2(list, line64);
  // These stores last only when SSSE3, AVX and AVX2 are all absent, since each of those stages
  // overwrites the same four slots.
  if ((cpu_features & CPU_FEATURE_SSE3) && line64) {
    list->pfBlockSadTriple[BLOCK_16x16] = WelsSampleSadTriple16x16_sse3;
    list->pfBlockSadTriple[BLOCK_16x8] = WelsSampleSadTriple16x8_sse3;
    list->pfBlockSadQuad[BLOCK_16x16] = WelsSampleSadQuad16x16_sse3;
    list->pfBlockSadQuad[BLOCK_16x8] = WelsSampleSadQuad16x8_sse3;
  }
  if (cpu_features & CPU_FEATURE_SSSE3) {
    // The line size is resolved once here, so calls through the pointer carry no test for it.
    list->pfBlockSadTriple[BLOCK_16x16] =
        line64 ? WelsSampleSadTriple16x16Cache64_ssse3 : WelsSampleSadTriple16x16_ssse3;
    list->pfBlockSadTriple[BLOCK_16x8] = line64 ? WelsSampleSadTriple16x8Cache64_ssse3 : WelsSampleSadTriple16x8_ssse3;
    list->pfBlockSadQuad[BLOCK_16x16] = line64 ? WelsSampleSadQuad16x16Cache64_ssse3 : WelsSampleSadQuad16x16_ssse3;
    list->pfBlockSadQuad[BLOCK_16x8] = line64 ? WelsSampleSadQuad16x8Cache64_ssse3 : WelsSampleSadQuad16x8_ssse3;
    list->pfIntraCost16x16Sad = WelsIntraCost16x16Sad_ssse3;
  }
  if (cpu_features & CPU_FEATURE_SSE41) {
    list->pfBlockSatd[BLOCK_16x16] = WelsSampleSatd16x16_sse41;
    list->pfBlockSatd[BLOCK_16x8] = WelsSampleSatd16x8_sse41;
    list->pfBlockSatd[BLOCK_8x16] = WelsSampleSatd8x16_sse41;
    list->pfBlockSatd[BLOCK_8x8] = WelsSampleSatd8x8_sse41;
    list->pfBlockSatd[BLOCK_4x4] = WelsSampleSatd4x4_sse41;
    list->pfIntraCost16x16Satd = WelsIntraCost16x16Satd_sse41;
    list->pfIntraCostChromaSatd = WelsIntraCostChromaSatd_sse41;
  }
  // The AVX2 stage has no Hadamard 8x8 form, so the one stored here survives it, whereas the four
  // SAD entries are replaced again.
  if (cpu_features & CPU_FEATURE_AVX) {
    list->pfSatd16x16Hadamard8x8 = WelsSampleSatd16x16Hadamard8x8_avx;
    list->pfBlockSadTriple[BLOCK_16x16] = WelsSampleSadTriple16x16_avx;
    list->pfBlockSadTriple[BLOCK_16x8] = WelsSampleSadTriple16x8_avx;
    list->pfBlockSadQuad[BLOCK_16x16] = WelsSampleSadQuad16x16_avx;
    list->pfBlockSadQuad[BLOCK_16x8] = WelsSampleSadQuad16x8_avx;
  }
  if (cpu_features & CPU_FEATURE_AVX2) {
    list->pfBlockSatd[BLOCK_16x16] = WelsSampleSatd16x16_avx2;
    list->pfBlockSatd[BLOCK_16x8] = WelsSampleSatd16x8_avx2;
    list->pfBlockSatd[BLOCK_8x16] = WelsSampleSatd8x16_avx2;
    list->pfBlockSatd[BLOCK_8x8] = WelsSampleSatd8x8_avx2;
    list->pfBlockSadTriple[BLOCK_16x16] = WelsSampleSadTriple16x16_avx2;
    list->pfBlockSadTriple[BLOCK_16x8] = WelsSampleSadTriple16x8_avx2;
    list->pfBlockSadQuad[BLOCK_16x16] = WelsSampleSadQuad16x16_avx2;
    list->pfBlockSadQuad[BLOCK_16x8] = WelsSampleSadQuad16x8_avx2;
  }
}

}  // namespace wels

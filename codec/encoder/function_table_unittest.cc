/*
 * Checks that WelsInitFunctionTable picks the expected routine for a CPU feature word and a set of
 * coding parameters. A list of slots with their forms in override order serves as the expected
 * result: Forms::For works out the choice from the word, and the tests compare it with the pointer
 * read from a table filled inside an Encoder, which owns the zeroed list, the parameters and the
 * context. Further tests cover the parameter-set strategy, including its failure while the heap
 * refuses memory. The last test runs a selection of this processor's routines against the portable
 * ones on equal input, so a form that is installed correctly but computes something else also
 * shows up.
 */
#include "codec/encoder/function_table.h"
#include "codec/encoder/integer_search.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/paraset_strategy.h"
#include "codec/test_support/failing_heap.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

// The words are cumulative: each constant takes in the one before it. A form under a lower bit is
// therefore always overridden when a higher form of the same slot applies, as the installers
// assume.
constexpr uint32_t kMmxExt = CPU_FEATURE_MMX | CPU_FEATURE_MMXEX;
constexpr uint32_t kSse2 = kMmxExt | CPU_FEATURE_SSE | CPU_FEATURE_SSE2;
constexpr uint32_t kSsse3 = kSse2 | CPU_FEATURE_SSE3 | CPU_FEATURE_SSSE3;
constexpr uint32_t kSse41 = kSsse3 | CPU_FEATURE_SSE41;
constexpr uint32_t kSse42 = kSse41 | CPU_FEATURE_SSE42;
constexpr uint32_t kAvx = kSse42 | CPU_FEATURE_AVX;
constexpr uint32_t kAvx2 = kAvx | CPU_FEATURE_AVX2;
// Zero stands for a processor without extensions and must give the portable forms. The steps are
// fine enough to separate neighbouring sets: with kAvx the slot pfIDctT8Rec already has its AVX
// form, while pfDctT4 still has the SSE2 one and changes only with kAvx2.
constexpr uint32_t kWords[] = {0, kMmxExt, kSse2, kSsse3, kSse41, kSse42, kAvx, kAvx2};

// Turns a routine of whatever signature into one common pointer type, so that slots of different
// types fit in one list and can be compared. The parameter is taken by value, which makes a
// function name decay to a pointer before the cast.
template <typename F>
const void* Address(F f) {
  // The cast from function pointer to object pointer is only conditionally supported by C++. The
  // result is used for comparing and is never called through.
  return reinterpret_cast<const void*>(f);
}

// The form a slot holds for a word: the last listed form whose feature bit is
// set (0: the portable form, always taken).
struct Forms {
  // Pairs of feature bit and form, in the order in which the installers override each other. The
  // order carries meaning: a higher form listed before a lower one would lose to it.
  std::vector<std::pair<uint32_t, const void*>> by_feature;
  // Walks the whole list and keeps overwriting its choice, just as an installer overwrites a slot.
  // For pfDctT4 and kSse2 the choice goes from the portable form to the MMXEXT form to the SSE2
  // form, and the AVX2 entry is passed over because its bit is not set.
  const void* For(uint32_t word) const {
    // An empty list leaves this null. A list may also name null as its portable form, as
    // pfIntraCost4x4Satd does, and then a word without SSE2 expects an empty slot.
    const void* chosen = nullptr;
    for (const auto& f : by_feature) {
      // The test for 0 is needed because masking a word with 0 never gives a set bit, so the
      // portable entry would otherwise never be taken.
      if (f.first == 0 || (word & f.first) != 0) chosen = f.second;
    }
    return chosen;
  }
};

// One expectation: how to read a slot from a filled table and which forms it may hold. Nothing
// here depends on a particular table, so one list serves every test and word.
struct Slot {
  // The field's path as written in the source, printed when a comparison fails, since the bare
  // addresses would not tell which slot is wrong.
  const char* name;
  // A plain function pointer is enough because the lambdas from SLOT capture nothing and convert
  // to one.
  const void* (*get)(const SEncoderFuncList&);
  Forms forms;
};

// Gives the first two members of a Slot, the name and the reader, from one spelling of the field,
// so the two cannot drift apart. Nested members and array elements such as
// sQuantFuncs.pfGetLastNonZero[2] work because the text is pasted after the list variable.
#define SLOT(field) #field, [](const SEncoderFuncList& l) { return Address(l.field); }

// Each slot with its forms in override order, as the table's rules name them
// (and, for a few distortion slots, the distortion installer's rules).
const std::vector<Slot>& Slots() {
  // Built at the first call and then shared by all tests. When a form is added to an installer,
  // its entry belongs here at the matching place in the override order. The bit beside a form
  // states its condition, not the suffix of its name: WelsPredIntraChromaDc_mmx is listed under
  // SSE2. Slots that share a portable form can still differ, as pfGetLastNonZero[0] stays portable
  // while pfGetLastNonZero[2], with the same start, has SSE2 and SSE4.2 forms.
  static const std::vector<Slot> kSlots = {
      {SLOT(sExpandPicFunc.pfExpandLumaBorder),
       {{{0, Address(WelsExpandLumaBorder_c)}, {CPU_FEATURE_SSE2, Address(WelsExpandLumaBorder_sse2)}}}},
      {SLOT(sExpandPicFunc.pfExpandChromaBorder[0]),
       {{{0, Address(WelsExpandChromaBorder_c)}, {CPU_FEATURE_SSE2, Address(WelsExpandChromaBorder_sse2)}}}},
      {SLOT(sExpandPicFunc.pfExpandChromaBorder[1]),
       {{{0, Address(WelsExpandChromaBorder_c)}, {CPU_FEATURE_SSE2, Address(WelsExpandChromaBorderMod16_sse2)}}}},
      {SLOT(sCopyFuncs.pfBlockCopy16x16),
       {{{0, Address(WelsBlockCopy16x16_c)}, {CPU_FEATURE_SSE2, Address(WelsBlockCopy16x16_sse2)}}}},
      {SLOT(sCopyFuncs.pfBlockCopy16x16AnySrc),
       {{{0, Address(WelsBlockCopy16x16_c)}, {CPU_FEATURE_SSE2, Address(WelsBlockCopy16x16AnySrc_sse2)}}}},
      {SLOT(sCopyFuncs.pfBlockCopy8x8),
       {{{0, Address(WelsBlockCopy8x8_c)}, {CPU_FEATURE_MMXEX, Address(WelsBlockCopy8x8_mmx)}}}},
      {SLOT(sCopyFuncs.pfBlockCopy16x8AnySrc),
       {{{0, Address(WelsBlockCopy16x8_c)}, {CPU_FEATURE_SSE2, Address(WelsBlockCopy16x8AnySrc_sse2)}}}},
      {SLOT(sCopyFuncs.pfBlockCopy8x16),
       {{{0, Address(WelsBlockCopy8x16_c)}, {CPU_FEATURE_MMXEX, Address(WelsBlockCopy8x16_mmx)}}}},
      {SLOT(sCopyFuncs.pfBlockCopy4x4), {{{0, Address(WelsBlockCopy4x4_c)}}}},
      {SLOT(sCopyFuncs.pfBlockCopy8x4), {{{0, Address(WelsBlockCopy8x4_c)}}}},
      {SLOT(sCopyFuncs.pfBlockCopy4x8), {{{0, Address(WelsBlockCopy4x8_c)}}}},
      {SLOT(sTransformFuncs.pfTransformSkip4x4), {{{0, Address(WelsTransformSkip4x4_c)}}}},
      {SLOT(sTransformFuncs.pfDctT4),
       {{{0, Address(WelsDctT4_c)},
         {CPU_FEATURE_MMXEX, Address(WelsDctT4_mmx)},
         {CPU_FEATURE_SSE2, Address(WelsDctT4_sse2)},
         {CPU_FEATURE_AVX2, Address(WelsDctT4_avx2)}}}},
      {SLOT(sTransformFuncs.pfDctFourT4),
       {{{0, Address(WelsDctFourT4_c)},
         {CPU_FEATURE_SSE2, Address(WelsDctFourT4_sse2)},
         {CPU_FEATURE_AVX2, Address(WelsDctFourT4_avx2)}}}},
      {SLOT(sTransformFuncs.pfDctFourT8),
       {{{0, Address(WelsDctFourT8_c)},
         {CPU_FEATURE_SSE2, Address(WelsDctFourT8_sse2)},
         {CPU_FEATURE_AVX2, Address(WelsDctFourT8_avx2)}}}},
      {SLOT(sTransformFuncs.pfHadamardT4Dc),
       {{{0, Address(WelsHadamardT4Dc_c)}, {CPU_FEATURE_SSE2, Address(WelsHadamardT4Dc_sse2)}}}},
      {SLOT(sReconstructionFuncs.pfDequant4x4Flat), {{{0, Address(WelsDequant4x4Flat_c)}}}},
      {SLOT(sReconstructionFuncs.pfDequant4x4),
       {{{0, Address(WelsDequant4x4_c)}, {CPU_FEATURE_SSE2, Address(WelsDequant4x4_sse2)}}}},
      {SLOT(sReconstructionFuncs.pfDequantFour4x4),
       {{{0, Address(WelsDequantFour4x4_c)}, {CPU_FEATURE_SSE2, Address(WelsDequantFour4x4_sse2)}}}},
      {SLOT(sReconstructionFuncs.pfDequant8x8),
       {{{0, Address(WelsDequant8x8_c)},
         {CPU_FEATURE_SSE2, Address(WelsDequant8x8_sse2)},
         {CPU_FEATURE_AVX2, Address(WelsDequant8x8_avx2)}}}},
      {SLOT(sReconstructionFuncs.pfDequantIHadamard4x4),
       {{{0, Address(WelsDequantIHadamard4x4_c)}, {CPU_FEATURE_SSE2, Address(WelsDequantIHadamard4x4_sse2)}}}},
      {SLOT(sReconstructionFuncs.pfIDctFourT4Rec),
       {{{0, Address(WelsIDctFourT4Rec_c)},
         {CPU_FEATURE_SSE2, Address(WelsIDctFourT4Rec_sse2)},
         {CPU_FEATURE_AVX2, Address(WelsIDctFourT4Rec_avx2)}}}},
      {SLOT(sReconstructionFuncs.pfIDctT4Rec),
       {{{0, Address(WelsIDctT4Rec_c)},
         {CPU_FEATURE_MMXEX, Address(WelsIDctT4Rec_mmx)},
         {CPU_FEATURE_SSE2, Address(WelsIDctT4Rec_sse2)},
         {CPU_FEATURE_AVX2, Address(WelsIDctT4Rec_avx2)}}}},
      {SLOT(sReconstructionFuncs.pfTransformSkipRec4x4), {{{0, Address(WelsTransformSkipRec4x4_c)}}}},
      {SLOT(sReconstructionFuncs.pfIDctRecI16x16Dc),
       {{{0, Address(WelsIDctRecI16x16Dc_c)}, {CPU_FEATURE_SSE2, Address(WelsIDctRecI16x16Dc_sse2)}}}},
      {SLOT(sReconstructionFuncs.pfIDctT8Rec),
       {{{0, Address(WelsIDctT8Rec_c)},
         {CPU_FEATURE_SSE2, Address(WelsIDctT8Rec_sse2)},
         {CPU_FEATURE_AVX, Address(WelsIDctT8Rec_avx)}}}},
      {SLOT(sReconstructionFuncs.pfIDctFourT8Rec),
       {{{0, Address(WelsIDctFourT8Rec_c)},
         {CPU_FEATURE_SSE2, Address(WelsIDctFourT8Rec_sse2)},
         {CPU_FEATURE_AVX, Address(WelsIDctFourT8Rec_avx)}}}},
      {SLOT(pfTextureMeasure16x16),
       {{{0, Address(WelsMbTextureVariance_c)},
         {CPU_FEATURE_SSE2, Address(WelsMbTextureVariance_sse2)},
         {CPU_FEATURE_SSSE3, Address(WelsMbTextureVariance_ssse3)}}}},
      {SLOT(pfFill16Int32), {{{0, Address(WelsSetInt32x16_c)}, {CPU_FEATURE_SSE2, Address(WelsSetInt32x16_sse2)}}}},
      {SLOT(pfSetMemZeroSize8),
       {{{0, Address(WelsSetMemZero_c)}, {CPU_FEATURE_MMXEX, Address(WelsSetMemZero8_mmx)}}}},
      {SLOT(pfSetMemZeroSize64Aligned16),
       {{{0, Address(WelsSetMemZero_c)},
         {CPU_FEATURE_MMXEX, Address(WelsSetMemZero64_mmx)},
         {CPU_FEATURE_SSE2, Address(WelsSetMemZero64Aligned_sse2)}}}},
      {SLOT(pfSetMemZeroSize64),
       {{{0, Address(WelsSetMemZero_c)}, {CPU_FEATURE_MMXEX, Address(WelsSetMemZero64_mmx)}}}},
      // Intra prediction: MMXEXT forms of the six diagonal 4x4 predictors and the
      // chroma horizontal one, SSE2 forms of the others but the DC variants.
      {SLOT(sIntraPredFuncs.pfPredIntra4x4[0]), {{{0, Address(WelsPredIntra4x4V_c)}, {CPU_FEATURE_SSE2, Address(WelsPredIntra4x4V_sse2)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntra4x4[1]), {{{0, Address(WelsPredIntra4x4H_c)}, {CPU_FEATURE_SSE2, Address(WelsPredIntra4x4H_sse2)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntra4x4[2]), {{{0, Address(WelsPredIntra4x4Dc_c)}, {CPU_FEATURE_SSE2, Address(WelsPredIntra4x4Dc_sse2)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntra4x4[3]), {{{0, Address(WelsPredIntra4x4DDL_c)}, {CPU_FEATURE_MMXEX, Address(WelsPredIntra4x4DDL_mmx)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntra4x4[4]), {{{0, Address(WelsPredIntra4x4DDR_c)}, {CPU_FEATURE_MMXEX, Address(WelsPredIntra4x4DDR_mmx)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntra4x4[5]), {{{0, Address(WelsPredIntra4x4VR_c)}, {CPU_FEATURE_MMXEX, Address(WelsPredIntra4x4VR_mmx)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntra4x4[6]), {{{0, Address(WelsPredIntra4x4HD_c)}, {CPU_FEATURE_MMXEX, Address(WelsPredIntra4x4HD_mmx)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntra4x4[7]), {{{0, Address(WelsPredIntra4x4VL_c)}, {CPU_FEATURE_MMXEX, Address(WelsPredIntra4x4VL_mmx)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntra4x4[8]), {{{0, Address(WelsPredIntra4x4HU_c)}, {CPU_FEATURE_MMXEX, Address(WelsPredIntra4x4HU_mmx)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntra4x4[9]), {{{0, Address(WelsPredIntra4x4DcLeft_c)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntra4x4[10]), {{{0, Address(WelsPredIntra4x4DcTop_c)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntra4x4[11]), {{{0, Address(WelsPredIntra4x4Dc128_c)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntra4x4[12]), {{{0, Address(WelsPredIntra4x4DDLTop_c)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntra4x4[13]), {{{0, Address(WelsPredIntra4x4VLTop_c)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntra16x16[0]), {{{0, Address(WelsPredIntra16x16V_c)}, {CPU_FEATURE_SSE2, Address(WelsPredIntra16x16V_sse2)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntra16x16[1]), {{{0, Address(WelsPredIntra16x16H_c)}, {CPU_FEATURE_SSE2, Address(WelsPredIntra16x16H_sse2)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntra16x16[2]), {{{0, Address(WelsPredIntra16x16Dc_c)}, {CPU_FEATURE_SSE2, Address(WelsPredIntra16x16Dc_sse2)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntra16x16[3]), {{{0, Address(WelsPredIntra16x16Plane_c)}, {CPU_FEATURE_SSE2, Address(WelsPredIntra16x16Plane_sse2)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntra16x16[4]), {{{0, Address(WelsPredIntra16x16DcLeft_c)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntra16x16[5]), {{{0, Address(WelsPredIntra16x16DcTop_c)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntra16x16[6]), {{{0, Address(WelsPredIntra16x16Dc128_c)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntraChroma[0]), {{{0, Address(WelsPredIntraChromaDc_c)}, {CPU_FEATURE_SSE2, Address(WelsPredIntraChromaDc_mmx)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntraChroma[1]), {{{0, Address(WelsPredIntraChromaH_c)}, {CPU_FEATURE_MMXEX, Address(WelsPredIntraChromaH_mmx)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntraChroma[2]), {{{0, Address(WelsPredIntraChromaV_c)}, {CPU_FEATURE_SSE2, Address(WelsPredIntraChromaV_sse2)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntraChroma[3]), {{{0, Address(WelsPredIntraChromaPlane_c)}, {CPU_FEATURE_SSE2, Address(WelsPredIntraChromaPlane_sse2)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntraChroma[4]), {{{0, Address(WelsPredIntraChromaDcLeft_c)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntraChroma[5]), {{{0, Address(WelsPredIntraChromaDcTop_c)}}}},
      {SLOT(sIntraPredFuncs.pfPredIntraChroma[6]), {{{0, Address(WelsPredIntraChromaDc128_c)}}}},
      // Run costs, scans, last non-zero positions and quantisation.
      {SLOT(sQuantFuncs.pfCalculateSingleCtr4x4), {{{0, Address(WelsCalculateSingleCtr4x4_c)}, {CPU_FEATURE_SSE2, Address(WelsCalculateSingleCtr4x4_sse2)}}}},
      {SLOT(sQuantFuncs.pfCalculateSingleCtr8x8), {{{0, Address(WelsCalculateSingleCtr8x8_c)}, {CPU_FEATURE_SSE2, Address(WelsCalculateSingleCtr8x8_sse2)}, {CPU_FEATURE_AVX2, Address(WelsCalculateSingleCtr8x8_avx2)}}}},
      {SLOT(sScanFuncs.pfScan4x4), {{{0, Address(WelsScan4x4_c)}, {CPU_FEATURE_SSE2, Address(WelsScan4x4_sse2)}, {CPU_FEATURE_SSSE3, Address(WelsScan4x4_ssse3)}}}},
      {SLOT(sScanFuncs.pfScan4x4Ext), {{{0, Address(WelsScan4x4_c)}}}},
      {SLOT(sScanFuncs.pfScan4x4TransformSkip), {{{0, Address(WelsScan4x4TransformSkip_c)}}}},
      {SLOT(sScanFuncs.pfScan4x4Ac), {{{0, Address(WelsScan4x4Ac_c)}, {CPU_FEATURE_SSE2, Address(WelsScan4x4Ac_sse2)}}}},
      {SLOT(sScanFuncs.pfScan8x8), {{{0, Address(WelsScan8x8_c)}, {CPU_FEATURE_SSE2, Address(WelsScan8x8_sse2)}, {CPU_FEATURE_SSSE3, Address(WelsScan8x8_ssse3)}}}},
      {SLOT(sQuantFuncs.pfGetLastNonZero[0]), {{{0, Address(WelsGetLastNonZero16_c)}}}},
      {SLOT(sQuantFuncs.pfGetLastNonZero[1]), {{{0, Address(WelsGetLastNonZero15_c)}}}},
      {SLOT(sQuantFuncs.pfGetLastNonZero[2]), {{{0, Address(WelsGetLastNonZero16_c)}, {CPU_FEATURE_SSE2, Address(WelsGetLastNonZero16_sse2)}, {CPU_FEATURE_SSE42, Address(WelsGetLastNonZero16_sse42)}}}},
      {SLOT(sQuantFuncs.pfGetLastNonZero[3]), {{{0, Address(WelsGetLastNonZero4_c)}}}},
      {SLOT(sQuantFuncs.pfGetLastNonZero[4]), {{{0, Address(WelsGetLastNonZero15_c)}}}},
      {SLOT(sQuantFuncs.pfGetLastNonZero[5]), {{{0, Address(WelsGetLastNonZero64_c)}, {CPU_FEATURE_SSE2, Address(WelsGetLastNonZero64_sse2)}, {CPU_FEATURE_SSE42, Address(WelsGetLastNonZero64_sse42)}, {CPU_FEATURE_AVX2, Address(WelsGetLastNonZero64_avx2)}}}},
      {SLOT(sTrellisFuncs.pfTrellisQuant4x4), {{{0, Address(WelsTrellisQuant4x4_c)}, {CPU_FEATURE_SSE2, Address(WelsTrellisQuant4x4_sse2)}, {CPU_FEATURE_SSSE3, Address(WelsTrellisQuant4x4_ssse3)}}}},
      {SLOT(sTrellisFuncs.pfTrellisQuant8x8), {{{0, Address(WelsTrellisQuant8x8_c)}, {CPU_FEATURE_SSE2, Address(WelsTrellisQuant8x8_sse2)}, {CPU_FEATURE_SSSE3, Address(WelsTrellisQuant8x8_ssse3)}}}},
      {SLOT(sTrellisFuncs.pfTrellisQuantDc), {{{0, Address(WelsTrellisQuantDc_c)}, {CPU_FEATURE_SSE2, Address(WelsTrellisQuantDc_sse2)}, {CPU_FEATURE_SSSE3, Address(WelsTrellisQuantDc_ssse3)}}}},
      {SLOT(sQuantFuncs.pfQuant4x4Flat), {{{0, Address(WelsQuant4x4Flat_c)}}}},
      {SLOT(sQuantFuncs.pfQuant4x4), {{{0, Address(WelsQuant4x4_c)}, {CPU_FEATURE_SSE2, Address(WelsQuant4x4_sse2)}, {CPU_FEATURE_AVX2, Address(WelsQuant4x4_avx2)}}}},
      {SLOT(sQuantFuncs.pfQuantFour4x4), {{{0, Address(WelsQuantFour4x4_c)}, {CPU_FEATURE_SSE2, Address(WelsQuantFour4x4_sse2)}, {CPU_FEATURE_AVX2, Address(WelsQuantFour4x4_avx2)}}}},
      {SLOT(sQuantFuncs.pfQuant4x4Dc), {{{0, Address(WelsQuant4x4Dc_c)}, {CPU_FEATURE_SSE2, Address(WelsQuant4x4Dc_sse2)}, {CPU_FEATURE_AVX2, Address(WelsQuant4x4Dc_avx2)}}}},
      {SLOT(sQuantFuncs.pfQuantFour4x4Max), {{{0, Address(WelsQuantFour4x4Max_c)}, {CPU_FEATURE_SSE2, Address(WelsQuantFour4x4Max_sse2)}, {CPU_FEATURE_AVX2, Address(WelsQuantFour4x4Max_avx2)}}}},
      {SLOT(sQuantFuncs.pfHadamardQuant2x2), {{{0, Address(WelsHadamardQuant2x2_c)}, {CPU_FEATURE_MMXEX, Address(WelsHadamardQuant2x2_mmx)}}}},
      {SLOT(sQuantFuncs.pfHadamardQuant2x2Skip), {{{0, Address(WelsHadamardQuant2x2Skip_c)}, {CPU_FEATURE_MMXEX, Address(WelsHadamardQuant2x2Skip_mmx)}}}},
      {SLOT(sQuantFuncs.pfQuant8x8), {{{0, Address(WelsQuant8x8_c)}, {CPU_FEATURE_SSE2, Address(WelsQuant8x8_sse2)}, {CPU_FEATURE_AVX2, Address(WelsQuant8x8_avx2)}}}},
      {SLOT(sQuantFuncs.pfGetNoneZeroCount), {{{0, Address(WelsGetNoneZeroCount_c)}, {CPU_FEATURE_SSE2, Address(WelsGetNoneZeroCount_sse2)}, {CPU_FEATURE_SSE42, Address(WelsGetNoneZeroCount_sse42)}}}},
      // Deblocking: the eight edge filters (the AVX2 forms need the SSSE3
      // ones, which every word with AVX2 here has), the one-plane chroma
      // filters (the decoder's) in portable form, the boundary strengths.
      {SLOT(sDeblockingFuncs.pfLumaLt4V), {{{0, Address(WelsDeblockLumaLt4V_c)}, {CPU_FEATURE_SSSE3, Address(WelsDeblockLumaLt4V_ssse3)}, {CPU_FEATURE_AVX2, Address(WelsDeblockLumaLt4V_avx2)}}}},
      {SLOT(sDeblockingFuncs.pfLumaEq4V), {{{0, Address(WelsDeblockLumaEq4V_c)}, {CPU_FEATURE_SSSE3, Address(WelsDeblockLumaEq4V_ssse3)}, {CPU_FEATURE_AVX2, Address(WelsDeblockLumaEq4V_avx2)}}}},
      {SLOT(sDeblockingFuncs.pfLumaLt4H), {{{0, Address(WelsDeblockLumaLt4H_c)}, {CPU_FEATURE_SSSE3, Address(WelsDeblockLumaLt4H_ssse3)}, {CPU_FEATURE_AVX2, Address(WelsDeblockLumaLt4H_avx2)}}}},
      {SLOT(sDeblockingFuncs.pfLumaEq4H), {{{0, Address(WelsDeblockLumaEq4H_c)}, {CPU_FEATURE_SSSE3, Address(WelsDeblockLumaEq4H_ssse3)}, {CPU_FEATURE_AVX2, Address(WelsDeblockLumaEq4H_avx2)}}}},
      {SLOT(sDeblockingFuncs.pfChromaLt4V), {{{0, Address(WelsDeblockChromaLt4V_c)}, {CPU_FEATURE_SSSE3, Address(WelsDeblockChromaLt4V_ssse3)}, {CPU_FEATURE_AVX2, Address(WelsDeblockChromaLt4V_avx2)}}}},
      {SLOT(sDeblockingFuncs.pfChromaEq4V), {{{0, Address(WelsDeblockChromaEq4V_c)}, {CPU_FEATURE_SSSE3, Address(WelsDeblockChromaEq4V_ssse3)}, {CPU_FEATURE_AVX2, Address(WelsDeblockChromaEq4V_avx2)}}}},
      {SLOT(sDeblockingFuncs.pfChromaLt4H), {{{0, Address(WelsDeblockChromaLt4H_c)}, {CPU_FEATURE_SSSE3, Address(WelsDeblockChromaLt4H_ssse3)}, {CPU_FEATURE_AVX2, Address(WelsDeblockChromaLt4H_avx2)}}}},
      {SLOT(sDeblockingFuncs.pfChromaEq4H), {{{0, Address(WelsDeblockChromaEq4H_c)}, {CPU_FEATURE_SSSE3, Address(WelsDeblockChromaEq4H_ssse3)}, {CPU_FEATURE_AVX2, Address(WelsDeblockChromaEq4H_avx2)}}}},
      {SLOT(sDeblockingFuncs.pfChromaPlaneLt4V), {{{0, Address(WelsDeblockChromaPlaneLt4V_c)}}}},
      {SLOT(sDeblockingFuncs.pfChromaPlaneEq4V), {{{0, Address(WelsDeblockChromaPlaneEq4V_c)}}}},
      {SLOT(sDeblockingFuncs.pfChromaPlaneLt4H), {{{0, Address(WelsDeblockChromaPlaneLt4H_c)}}}},
      {SLOT(sDeblockingFuncs.pfChromaPlaneEq4H), {{{0, Address(WelsDeblockChromaPlaneEq4H_c)}}}},
      {SLOT(pfMbBoundaryStrength), {{{0, Address(ComputeInterBs)}, {CPU_FEATURE_SSE2, Address(ComputeInterBs_sse2)}}}},
      {SLOT(pfNonZeroCountToFlags), {{{0, Address(WelsNonZeroCountToFlags_c)}, {CPU_FEATURE_SSE2, Address(WelsNonZeroCountToFlags_sse2)}}}},
      // The distortion installer's: slots whose forms the cache line does not
      // change.
      {SLOT(sDistortionFuncs.pfBlockSatd[BLOCK_16x16]), {{{0, Address(WelsSampleSatd16x16_c)}, {CPU_FEATURE_SSE2, Address(WelsSampleSatd16x16_sse2)}, {CPU_FEATURE_SSE41, Address(WelsSampleSatd16x16_sse41)}, {CPU_FEATURE_AVX2, Address(WelsSampleSatd16x16_avx2)}}}},
      {SLOT(sDistortionFuncs.pfBlockSatd[BLOCK_4x4]), {{{0, Address(WelsSampleSatd4x4_c)}, {CPU_FEATURE_SSE2, Address(WelsSampleSatd4x4_sse2)}, {CPU_FEATURE_SSE41, Address(WelsSampleSatd4x4_sse41)}}}},
      {SLOT(sDistortionFuncs.pfBlockSad[BLOCK_8x8]), {{{0, Address(WelsSampleSad8x8_c)}, {CPU_FEATURE_SSE2, Address(WelsSampleSad8x8_sse2)}}}},
      {SLOT(sDistortionFuncs.pfIntraCost4x4Satd), {{{0, nullptr}, {CPU_FEATURE_SSE2, Address(WelsIntraCost4x4Satd_sse2)}}}},
  };
  return kSlots;
}

// Slots that stay null for every word and usage.
const std::vector<Slot>& EmptySlots() {
  // The form lists are left empty because the test compares these slots with null directly and
  // does not ask Forms::For.
  static const std::vector<Slot> kEmpty = {
      {SLOT(pfNeverFilled), {}},
      {SLOT(pfNeverFilledReconstruction), {}},
  };
  return kEmpty;
}

// Camera video: the screen-content feature routines, the line searches and
// the eight-position SADs stay null.
std::vector<const void*> ScreenOnlySlots(const SEncoderFuncList& list) {
  // Collects addresses instead of Slot entries, so that the array members can be walked whatever
  // their length. pfCheckDirectionalMv is left out on purpose: camera video installs a routine
  // there that always declines, so that slot is not null.
  const SScreenFeatureKernels& features = list.sScreenFeatureFuncs;
  std::vector<const void*> slots = {Address(features.pfInitializeHashforFeature),
                                    Address(features.pfFillQpelLocationByFeatureValue)};
  for (auto f : features.pfCalculateBlockFeatureOfFrame) slots.push_back(Address(f));
  for (auto f : features.pfCalculateSingleBlockFeature) slots.push_back(Address(f));
  slots.push_back(Address(list.pfVerticalLineSearch));
  slots.push_back(Address(list.pfHorizontalLineSearch));
  for (auto f : list.pfEightPositionSad) slots.push_back(Address(f));
  return slots;
}

// A table with all that WelsInitFunctionTable needs around it. The context points at members of
// the same object, and the destructor deletes the strategy, so an Encoder must be neither copied
// nor moved. Each one is filled once; a second fill would overwrite the strategy pointer and leak
// the first strategy.
struct Encoder {
  SEncoderFuncList list;
  SWelsSvcCodingParam param = wels_test::DefaultCodingParam();
  wels_test::LogRecorder log;
  sWelsEncCtx context;
  Encoder() {
    // The installers leave some slots untouched, and the tests expect null there. Without the
    // zeroing those slots would hold whatever was in memory before.
    memset(&list, 0, sizeof(list));
    memset(&context, 0, sizeof(context));
    // These assignments have to come after the context is cleared. The log context is copied by
    // value from the recorder, which is a member and so lives as long as the context that refers
    // to it.
    context.sLogCtx = *log.context();
    context.pSvcParam = &param;
    context.pFuncList = &list;
  }
  // The caller owns the strategy. Deleting it needs the complete type from paraset_strategy.h,
  // since function_table.h only declares the class. After a failed creation the pointer is null
  // and the delete does nothing.
  ~Encoder() { delete list.pParametersetStrategy; }
};

// Fills a table for each of the 8 words, 2 usages and 2 background settings, 32 in all. Kernel
// slots must follow the word alone, while the hooks must follow the parameters.
TEST(FunctionTableTest, EverySlotHoldsTheFormOfItsWord) {
  for (uint32_t word : kWords) {
    for (int usage : {CAMERA_VIDEO_REAL_TIME, SCREEN_CONTENT_REAL_TIME}) {
      for (bool background : {false, true}) {
        SCOPED_TRACE(testing::Message() << "word 0x" << std::hex << word << std::dec << ", usage " << usage
                                        << ", background detection " << background);
        // A new Encoder for each combination gives a zeroed list again. With a reused one, a slot
        // filled for screen content would still be set when camera video expects null.
        Encoder encoder;
        encoder.param.iUsageType = usage;
        encoder.param.bEnableBackgroundDetection = background;
        WelsInitFunctionTable(&encoder.context, &encoder.param, word);
        for (const Slot& slot : Slots()) {
          EXPECT_EQ(slot.forms.For(word), slot.get(encoder.list)) << slot.name;
        }
        for (const Slot& slot : EmptySlots()) EXPECT_EQ(nullptr, slot.get(encoder.list)) << slot.name;
        EXPECT_EQ(Address(FeatureAdaptationNothing), Address(encoder.list.pfFeatureAdaptationHook));
        // Background detection swaps two slots together: the skip decision and the neighbour-cache
        // loader. A table with only one of them changed fails here.
        EXPECT_EQ(Address(background ? WelsBackgroundSkip : BackgroundSkipNever),
                  Address(encoder.list.pfBackgroundSkip));
        EXPECT_EQ(Address(background ? WelsFillNeighbourCacheBgd : WelsFillNeighbourCache),
                  Address(encoder.list.pfFillInterNeighbourCache));
        EXPECT_EQ(Address(WelsStoreMbQp), Address(encoder.list.pfStoreMbQp));
        // The default parameters detect scene changes.
        EXPECT_EQ(Address(usage == CAMERA_VIDEO_REAL_TIME ? ScreenSkipNever : WelsScreenSkip),
                  Address(encoder.list.pfScreenStaticSkip));
        // The usage selects this group and the word then selects the form within it. Both
        // line-search slots share a portable and an SSE4.1 form, so one expected address serves
        // for the two directions.
        if (usage == SCREEN_CONTENT_REAL_TIME) {
          EXPECT_EQ(Address(CheckDirectionalMv), Address(encoder.list.pfCheckDirectionalMv));
          const bool sse41 = (word & CPU_FEATURE_SSE41) != 0;
          const void* line = sse41 ? Address(WelsLineSearch_sse41) : Address(WelsLineSearch_c);
          EXPECT_EQ(line, Address(encoder.list.pfVerticalLineSearch));
          EXPECT_EQ(line, Address(encoder.list.pfHorizontalLineSearch));
          // The eight-position SADs have no portable form, so below SSE4.1 the slots stay null
          // even for screen content.
          EXPECT_EQ(sse41 ? Address(WelsSadRow8Positions8x8_sse41) : nullptr, Address(encoder.list.pfEightPositionSad[0]));
          EXPECT_EQ(sse41 ? Address(WelsSadRow8Positions16x16_sse41) : nullptr,
                    Address(encoder.list.pfEightPositionSad[1]));
        }
        if (usage == CAMERA_VIDEO_REAL_TIME) {
          for (const void* slot : ScreenOnlySlots(encoder.list)) EXPECT_EQ(nullptr, slot);
          // An assertion and not an expectation, because the slot is called next and a null
          // pointer would crash the test run.
          ASSERT_NE(nullptr, encoder.list.pfCheckDirectionalMv);
          // An arbitrary value that serves as a marker. The camera form must report no better
          // vector and also leave the caller's cost as it was, so 77 has to survive the call. The
          // null arguments work only as long as this form does not read them.
          int32_t cost = 77;
          EXPECT_FALSE(encoder.list.pfCheckDirectionalMv(nullptr, nullptr, 0, 0, 16, 16, &cost));
          EXPECT_EQ(77, cost);
        }
        // Motion compensation is its initialiser's choice for the same word.
        SWelsMcFuncTable mc;
        // The local table is not cleared first, so the byte comparison relies on WelsInitMcFuncs
        // writing the whole structure. A member it left unset would compare indeterminate bytes
        // with the zeroed ones in the list.
        WelsInitMcFuncs(&mc, word);
        EXPECT_EQ(0, memcmp(&mc, &encoder.list.sMcFuncs, sizeof(mc)));
      }
    }
  }
}

// The slots hold the forms of their word, whether or not the word has the
// 64-byte cache line; the combined intra costs stay null below their sets.
TEST(FunctionTableTest, KernelSlotsIgnoreTheCacheLine) {
  for (uint32_t base : kWords) {
    // Every word is tried with and without the cache-line bit, while the expectation below comes
    // from the base word. Any slot in the list whose form changes with that bit fails.
    for (uint32_t word : {base, base | CPU_FEATURE_CACHE_LINE_64}) {
      SCOPED_TRACE(testing::Message() << "word 0x" << std::hex << word);
      Encoder encoder;
      WelsInitFunctionTable(&encoder.context, &encoder.param, word);
      for (const Slot& slot : Slots()) EXPECT_EQ(slot.forms.For(base), slot.get(encoder.list)) << slot.name;
      const SEncoderFuncList& actual = encoder.list;
      // Comparing two truth values checks both directions at once: the slot is null exactly when
      // its feature bit is absent. The thresholds differ, so with kSsse3 the 4x4 SATD and 16x16
      // SAD slots are filled while the 16x16 and chroma SATD slots are still null.
      EXPECT_EQ((word & CPU_FEATURE_SSE2) == 0, actual.sDistortionFuncs.pfIntraCost4x4Satd == nullptr);
      EXPECT_EQ((word & CPU_FEATURE_SSE41) == 0, actual.sDistortionFuncs.pfIntraCost16x16Satd == nullptr);
      EXPECT_EQ((word & CPU_FEATURE_SSSE3) == 0, actual.sDistortionFuncs.pfIntraCost16x16Sad == nullptr);
      EXPECT_EQ((word & CPU_FEATURE_SSE41) == 0, actual.sDistortionFuncs.pfIntraCostChromaSatd == nullptr);
      // No word used here fills this slot, so it has no threshold to compare with.
      EXPECT_EQ(nullptr, actual.sDistortionFuncs.pfIntraCostChromaSad);
    }
  }
}

// The table carries the strategy of the parameters, made after the slots.
TEST(FunctionTableTest, InstallsTheParameterSetStrategy) {
  // Runs the same word with each strategy, so that only the created object may differ between the
  // rounds.
  for (int32_t strategy : {CONSTANT_ID, INCREASING_ID, SPS_LISTING, SPS_PPS_LISTING}) {
    Encoder encoder;
    encoder.param.eSpsPpsIdStrategy = strategy;
    // Both assertions stop the test before the strategy is used, since a failed creation leaves a
    // null pointer.
    ASSERT_EQ(0, WelsInitFunctionTable(&encoder.context, &encoder.param, kAvx2));
    ASSERT_NE(nullptr, encoder.list.pParametersetStrategy);
    // Only the listing strategies write listed SPS indexes.
    EXPECT_EQ(strategy == SPS_LISTING || strategy == SPS_PPS_LISTING ? 3 : 0,
              encoder.list.pParametersetStrategy->SpsIndexToWrite(3));
    // One kernel slot is sampled to show that the choice of strategy has no effect on the choice
    // by feature word.
    EXPECT_EQ(Address(WelsDctT4_avx2), Address(encoder.list.sTransformFuncs.pfDctT4));
  }
}

// The last error line, kept without allocating (the heap may be failing).
struct ErrorLine {
  // A fixed buffer inside the object. Longer messages are cut to 255 characters and a terminator,
  // and a later error replaces an earlier one.
  char text[256] = {};
  // Static so that it can serve as a plain callback; the object comes back through self, which has
  // to be an ErrorLine. Messages of other levels are ignored, so they cannot overwrite the error
  // being looked for.
  static void Capture(void* self, int32_t level, const char* format, va_list args) {
    if (level == WELS_LOG_ERROR) vsnprintf(static_cast<ErrorLine*>(self)->text, sizeof(text), format, args);
  }
};

// A strategy that cannot be made fails the table with 1, its slots filled.
TEST(FunctionTableTest, StrategyThatCannotBeMadeFailsAfterEverySlot) {
  if (!wels_test::ScopedFailingHeap::Available()) GTEST_SKIP() << "the heap cannot be made to fail here";
  Encoder encoder;
  ErrorLine error;
  // Replaces the recorder that Encoder set up. The context now refers to the local error line,
  // which stays alive until after the checks.
  encoder.context.sLogCtx = SLogContext{&ErrorLine::Capture, &error, nullptr};
  encoder.param.eSpsPpsIdStrategy = SPS_PPS_LISTING;
  // Declared outside the block so that the value can be checked once the heap works again.
  int32_t result;
  {
    // Only the call under test runs inside this scope. The checks come afterwards because Slots()
    // allocates its vectors when first used, which may be in this very test if it is run alone.
    wels_test::ScopedFailingHeap heap(0);
    result = WelsInitFunctionTable(&encoder.context, &encoder.param, kAvx2);
  }
  EXPECT_EQ(1, result);
  EXPECT_EQ(nullptr, encoder.list.pParametersetStrategy);
  // Searches for the text within the line, so anything the logger puts before or after it does not
  // matter. The 6 is the number that SPS_PPS_LISTING prints as.
  EXPECT_NE(nullptr, strstr(error.text, "WelsInitFunctionTable(), parameter-set strategy (6) could not be created"))
      << error.text;
  // The slots must be complete despite the error, because the strategy is created only after the
  // last installer has run.
  for (const Slot& slot : Slots()) EXPECT_EQ(slot.forms.For(kAvx2), slot.get(encoder.list)) << slot.name;
  // The entropy hooks are not in the Slots() list, so one of them is checked separately.
  EXPECT_NE(nullptr, encoder.list.sEntropyHooks.pfStashMBStatus);
  EXPECT_NE(nullptr, encoder.list.pfNonZeroCountToFlags);
}

// The same input twice, for the portable form and the form under test.
template <typename T, size_t N>
struct TwoCopies {
  // Aligned to 32 bytes, the width of an AVX2 register, for forms that load or store aligned
  // vectors.
  alignas(32) T expected[N];
  alignas(32) T actual[N];
  // The source must hold at least N elements. Routines that work in place need the copies, as the
  // first run would otherwise change the input of the second: with 64 values of int16_t, 128 bytes
  // go into each array.
  explicit TwoCopies(const T* from) {
    memcpy(expected, from, sizeof(expected));
    memcpy(actual, from, sizeof(actual));
  }
};

// Under each emulated processor too: the forms this processor's word puts in
// the table run here and compute what the portable table computes.
TEST(FunctionTableTest, TableOfThisProcessorComputesWhatThePortableTableDoes) {
  // Two tables are filled side by side, one for the word of the machine and one for word 0, and
  // their slots are called in pairs on equal input. On a processor without extensions both hold
  // the same routines and the comparison is trivially true.
  Encoder host;
  Encoder portable;
  WelsInitFunctionTable(&host.context, &host.param, wels_test::HostFeatureWord());
  WelsInitFunctionTable(&portable.context, &portable.param, 0);
  wels_test::KernelRandom random;
  // The pitch is twice the 16-sample block width, so every row begins on a 32-byte boundary and
  // has 16 spare bytes behind the block.
  constexpr int32_t kPitch = 32;
  alignas(32) uint8_t source[16 * kPitch];
  alignas(32) uint8_t prediction[16 * kPitch];
  random.FillSamples(source, sizeof(source));
  random.FillSamples(prediction, sizeof(prediction));

  // Block copies.
  const PBlockCopyFunc* host_copies = &host.list.sCopyFuncs.pfBlockCopy16x16;
  // The structure is walked as an array from its first member. This requires pfBlockCopy16x16 to
  // stay first and every member to be a PBlockCopyFunc; the loop bound then follows when copy
  // slots are added.
  const PBlockCopyFunc* portable_copies = &portable.list.sCopyFuncs.pfBlockCopy16x16;
  for (size_t i = 0; i < sizeof(SBlockCopyKernels) / sizeof(PBlockCopyFunc); ++i) {
    // Both targets start as zeros and are compared in full, so a form that writes beside or below
    // its block is caught as well as one that copies wrongly.
    alignas(32) uint8_t expected[16 * kPitch] = {};
    alignas(32) uint8_t actual[16 * kPitch] = {};
    portable_copies[i](expected, kPitch, source, kPitch);
    host_copies[i](actual, kPitch, source, kPitch);
    EXPECT_EQ(0, memcmp(expected, actual, sizeof(actual))) << "copy slot " << i;
  }

  // Forward transforms.
  const SForwardTransformKernels& ht = host.list.sTransformFuncs;
  const SForwardTransformKernels& pt = portable.list.sTransformFuncs;
  // Pointers to members let one loop body serve all slots of this signature. Transforms with other
  // parameters have their own block below.
  for (auto slot : {&SForwardTransformKernels::pfDctT4, &SForwardTransformKernels::pfDctFourT4,
                    &SForwardTransformKernels::pfTransformSkip4x4}) {
    // All 64 values are compared even for a slot that fills fewer. The rest must still be zero in
    // both arrays, which reveals writes past the end of a block.
    alignas(32) int16_t expected[64] = {};
    alignas(32) int16_t actual[64] = {};
    (pt.*slot)(expected, source, kPitch, prediction, kPitch);
    (ht.*slot)(actual, source, kPitch, prediction, kPitch);
    EXPECT_TRUE(wels_test::SameValues(expected, actual, 64));
  }
  {
    // This transform takes no pitch, so its source is a packed array of 16 by 16 samples and not
    // the one with spare bytes.
    alignas(32) uint8_t source16[16 * 16];
    random.FillSamples(source16, sizeof(source16));
    alignas(32) int16_t expected[256];
    alignas(32) int16_t actual[256];
    pt.pfDctFourT8(expected, source16, prediction);
    ht.pfDctFourT8(actual, source16, prediction);
    EXPECT_TRUE(wels_test::SameValues(expected, actual, 256)) << "8x8 transforms";
    alignas(32) int16_t expected_dc[16];
    alignas(32) int16_t actual_dc[16];
    // Both forms read the portable result of the step before. A fault in the 8x8 transform is thus
    // reported once and does not spread into this comparison.
    pt.pfHadamardT4Dc(expected_dc, expected);
    ht.pfHadamardT4Dc(actual_dc, expected);
    EXPECT_TRUE(wels_test::SameValues(expected_dc, actual_dc, 16)) << "luma DC transform";
  }

  // Dequantisation and reconstruction, levels well inside 16 bits.
  const SReconstructionKernels& hr = host.list.sReconstructionFuncs;
  const SReconstructionKernels& pr = portable.list.sReconstructionFuncs;
  alignas(32) int16_t levels[256];
  random.FillCoefficients(levels, 256, 40, 50);
  // Read as two rows of four, this has 10 where row and column are both even, 16 where both are
  // odd and 13 elsewhere. Unequal neighbours expose a form that applies the multipliers in the
  // wrong order.
  const uint16_t multipliers[8] = {10, 13, 10, 13, 13, 16, 13, 16};
  for (auto slot : {&SReconstructionKernels::pfDequant4x4, &SReconstructionKernels::pfDequant4x4Flat,
                    &SReconstructionKernels::pfDequantFour4x4}) {
    // Dequantisation overwrites its input, so each form gets its own copy of the first 64 levels.
    TwoCopies<int16_t, 64> c(levels);
    (pr.*slot)(c.expected, multipliers);
    (hr.*slot)(c.actual, multipliers);
    EXPECT_TRUE(wels_test::SameValues(c.expected, c.actual, 64));
  }
  {
    TwoCopies<int16_t, 16> c(levels);
    // This routine takes a single multiplier for all its values instead of the array, and so
    // cannot join the loop above.
    pr.pfDequantIHadamard4x4(c.expected, 10);
    hr.pfDequantIHadamard4x4(c.actual, 10);
    EXPECT_TRUE(wels_test::SameValues(c.expected, c.actual, 16)) << "luma DC dequantisation";
  }
  // These forms write to a target separate from the prediction, so both runs can read the same
  // prediction and levels.
  for (auto slot : {&SReconstructionKernels::pfIDctT4Rec, &SReconstructionKernels::pfIDctFourT4Rec,
                    &SReconstructionKernels::pfIDctRecI16x16Dc, &SReconstructionKernels::pfTransformSkipRec4x4}) {
    alignas(32) uint8_t expected[16 * kPitch] = {};
    alignas(32) uint8_t actual[16 * kPitch] = {};
    (pr.*slot)(expected, kPitch, prediction, kPitch, levels);
    (hr.*slot)(actual, kPitch, prediction, kPitch, levels);
    EXPECT_EQ(0, memcmp(expected, actual, sizeof(actual)));
  }
  for (auto slot : {&SReconstructionKernels::pfIDctT8Rec, &SReconstructionKernels::pfIDctFourT8Rec}) {
    // The 8x8 forms have no separate prediction: the target starts as the prediction and is turned
    // into the result. Target and coefficients are both copied, so neither run can affect the
    // other's input. Only the samples are compared, not what is left in the coefficients.
    TwoCopies<uint8_t, 16 * kPitch> rec(prediction);
    TwoCopies<int16_t, 256> coefficients(levels);
    (pr.*slot)(rec.expected, coefficients.expected);
    (hr.*slot)(rec.actual, coefficients.actual);
    EXPECT_EQ(0, memcmp(rec.expected, rec.actual, sizeof(rec.actual)));
  }

  // Border expansion of a 64 x 32 picture's planes.
  const int32_t widths[3] = {64, 32, 32};
  const int32_t heights[3] = {32, 16, 16};
  // Each row holds the picture samples with a border on both sides, which is why the border counts
  // twice.
  const int32_t strides[3] = {64 + 2 * kLumaBorder, 32 + 2 * kChromaBorder, 32 + 2 * kChromaBorder};
  // The first index is the table, 0 for the portable one and 1 for this processor's; the second is
  // the plane, luma first.
  std::vector<uint8_t> planes[2][3];
  uint8_t* origins[2][3];
  for (int32_t p = 0; p < 3; ++p) {
    const int32_t border = p == 0 ? kLumaBorder : kChromaBorder;
    for (int32_t t = 0; t < 2; ++t) {
      // The 32 extra bytes leave room to move the start up to an aligned address, a shift of at
      // most 31.
      planes[t][p].assign(static_cast<size_t>(strides[p]) * (heights[p] + 2 * border) + 32, 0);
      // An address that leaves 16 on division by 32 moves up by 16. One that is already aligned
      // gives 32 at first, and the outer remainder turns that into 0.
      uint8_t* base = planes[t][p].data() + (32 - reinterpret_cast<uintptr_t>(planes[t][p].data()) % 32) % 32;
      // Skips the top border rows and then the left border, to reach the first picture sample. The
      // borders stay zero until the expansion fills them.
      origins[t][p] = base + border * strides[p] + border;
      for (int32_t y = 0; y < heights[p]; ++y) random.FillSamples(origins[t][p] + y * strides[p], widths[p]);
      // Both tables must start from identical samples, or the results would differ through the
      // input alone. This relies on set 0 being filled before set 1 within each plane.
      if (t == 1) {
        for (int32_t y = 0; y < heights[p]; ++y) {
          memcpy(origins[1][p] + y * strides[p], origins[0][p] + y * strides[p], widths[p]);
        }
      }
    }
  }
  // Only the luma size is passed, with all three strides. The chroma argument is the whole array
  // of two forms, so the choice between them is left to WelsExpandPicture.
  WelsExpandPicture(origins[0], widths[0], heights[0], strides, portable.list.sExpandPicFunc.pfExpandLumaBorder,
                    portable.list.sExpandPicFunc.pfExpandChromaBorder);
  WelsExpandPicture(origins[1], widths[0], heights[0], strides, host.list.sExpandPicFunc.pfExpandLumaBorder,
                    host.list.sExpandPicFunc.pfExpandChromaBorder);
  for (int32_t p = 0; p < 3; ++p) {
    const int32_t border = p == 0 ? kLumaBorder : kChromaBorder;
    // Covers the plane with its borders on all four sides but not the alignment slack, which is no
    // part of the picture.
    const size_t bytes = static_cast<size_t>(strides[p]) * (heights[p] + 2 * border);
    // Steps back from the first sample to the start of the bordered plane. The comparison then
    // takes in the borders just written and also the picture samples, which must be the same in
    // both.
    EXPECT_EQ(0, memcmp(origins[0][p] - border * strides[p] - border, origins[1][p] - border * strides[p] - border,
                        bytes))
        << "plane " << p;
  }
}

}  // namespace
}  // namespace wels

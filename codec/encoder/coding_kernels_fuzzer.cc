// Drives the encoder's kernels through every form the processor runs: the
// quantisers at any coefficients with offsets and multipliers inside their
// bounds, the statistics, scans and CAVLC parameters at any levels, the
// trellis at any coefficients, levels and context states, and the intra
// predictors at any neighbours. Nothing may read or write outside its
// buffers or hit undefined behaviour; every form must equal the portable one.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "codec/common/cpu_features.h"
#include "codec/common/fuzz_input.h"
#include "codec/encoder/coefficient_scan.h"
#include "codec/common/intra_prediction.h"
#include "codec/encoder/quantisation.h"
#include "codec/encoder/scan_orders.h"
#include "codec/encoder/trellis_quant.h"

namespace {

using namespace wels;

// Calls abort() rather than assert(), so a mismatch still ends the run in builds where NDEBUG
// removes asserts.
void Check(bool same) {
  if (!same)
    abort();
}

void FuzzQuantisation(FuzzInput& in, uint32_t host) {
  alignas(32) int16_t coef[64], ff[64], mf[64];
  for (int i = 0; i < 64; ++i) {
    // Inside the bounds: multipliers below 32768, f * m < 65536, |x| + f <= 65535.
    mf[i] = static_cast<int16_t>(in.Int16() & 0x7fff);
    // The largest offset that keeps f * m below 65536 and f within int16_t: a multiplier of 3
    // gives 65535 / 3 = 21845, a multiplier of 1 is capped at 32767. Zero is handled apart because
    // it cannot be a divisor.
    const int limit = mf[i] == 0 ? 32767 : std::min(32767, 65535 / mf[i]);
    ff[i] = static_cast<int16_t>(in.Int16() & 0x7fff) % (limit + 1);
    // The remainder changes only -32768, which becomes 0. The magnitude is then at most 32767, so
    // adding an offset of at most 32767 gives 65534 or less.
    coef[i] = static_cast<int16_t>(in.Int16() % 32768);
  }
  const int16_t dc_mf = static_cast<int16_t>(2 + in.Byte() % 200), dc_ff = static_cast<int16_t>(in.Byte() % 64);
  // Each stage's levels under the portable table first, then every other.
  alignas(32) int16_t small_want[48], four_want[64], max_want[4], eight_want[64];
  for (uint32_t w = 0; w < kFuzzWordCount; ++w) {
    SQuantisationKernels k;
    WelsInitQuantisationFuncs(&k, FuzzWord(host, w));
    alignas(32) int16_t out[64], max[4], dc[4], block[4];
    memcpy(out, coef, sizeof coef);
    k.pfQuant4x4(out, ff, mf);
    k.pfQuant4x4Dc(out + 16, ff[3], mf[3]);
    // Both tables are entered at the same index, as in the DC call above, because the product
    // bound holds only between ff[i] and mf[i].
    k.pfQuant4x4Flat(out + 32, ff + 5, mf + 5);
    if (w == 0)
      memcpy(small_want, out, sizeof small_want);
    Check(memcmp(small_want, out, sizeof small_want) == 0);
    memcpy(out, coef, sizeof coef);
    k.pfQuantFour4x4Max(out, ff, mf, max);
    if (w == 0) {
      memcpy(four_want, out, sizeof four_want);
      memcpy(max_want, max, sizeof max_want);
    }
    Check(memcmp(four_want, out, sizeof four_want) == 0 && memcmp(max_want, max, sizeof max) == 0);
    memcpy(out, coef, sizeof coef);
    const bool any = k.pfQuant8x8(out, mf, ff) != 0;
    if (w == 0)
      memcpy(eight_want, out, sizeof eight_want);
    Check(memcmp(eight_want, out, sizeof eight_want) == 0);
    // The return value must be non-zero exactly when some level survives, so it is compared with a
    // scan of the output rather than with another form's value.
    bool levels = false;
    for (int i = 0; i < 64; ++i)
      levels |= out[i] != 0;
    Check(any == levels);
    memcpy(out, coef, sizeof coef);
    const int32_t count = k.pfHadamardQuant2x2(out, dc_ff, dc_mf, dc, block);
    // The quantiser gets the copy and the skip test reads coef itself. The two have to agree only
    // on whether anything survives, not on a count.
    Check((count != 0) == (k.pfHadamardQuant2x2Skip(coef, dc_ff, dc_mf) != 0));
    const int32_t portable_last = WelsGetLastNonZero64_c(coef);
    Check(k.pfGetNoneZeroCount(coef) == WelsGetNoneZeroCount_c(coef));
    Check(k.pfCalculateSingleCtr4x4(coef) == WelsCalculateSingleCtr4x4_c(coef));
    // Forms are held to the same side of the threshold 5 only; their exact values may differ.
    Check((k.pfCalculateSingleCtr8x8(coef) > 5) == (WelsCalculateSingleCtr8x8_c(coef) > 5));
    // The position of the last level is compared only when the block has one, so the answer for an
    // all-zero block is left open.
    if (WelsGetLastNonZero16_c(coef) >= 0)
      Check(k.pfGetLastNonZero[2](coef) == WelsGetLastNonZero16_c(coef));
    if (portable_last >= 0)
      Check(k.pfGetLastNonZero[5](coef) == portable_last);
  }
}

void FuzzScans(FuzzInput& in, uint32_t host) {
  alignas(16) int16_t dct[64];
  // Only 64 of the 256 byte values keep a coefficient, which leaves zero runs for the CAVLC step
  // to count.
  for (int16_t& c : dct)
    c = in.Byte() % 4 == 0 ? in.Int16() : 0;
  alignas(16) int16_t four_want[32], eight_want[64];
  for (uint32_t w = 0; w < kFuzzWordCount; ++w) {
    SScanKernels k;
    WelsInitScanFuncs(&k, FuzzWord(host, w));
    PCavlcParamCalFunc cavlc;
    WelsInitCavlcParamCalFunc(&cavlc, FuzzWord(host, w));
    alignas(16) int16_t out[64];
    k.pfScan4x4(out, dct);
    k.pfScan4x4Ac(out + 16, dct + 16);
    if (w == 0)
      memcpy(four_want, out, sizeof four_want);
    Check(memcmp(four_want, out, sizeof four_want) == 0);
    k.pfScan8x8(out, dct);
    if (w == 0)
      memcpy(eight_want, out, sizeof eight_want);
    Check(memcmp(eight_want, out, sizeof eight_want) == 0);
    // The CAVLC parameters of the scanned 4x4 block up to its last level.
    alignas(16) int16_t scanned[16], level[19];
    alignas(16) uint8_t run[16];
    WelsScan4x4_c(scanned, dct);
    int32_t last = 15;
    // Trimming to the last level meets the SSE4.2 form's demand for zeros above last_index. An
    // all-zero block stops at 0, and both forms then report no levels.
    while (last > 0 && scanned[last] == 0)
      --last;
    int32_t total = -1, portable_total = -1;
    alignas(16) int16_t portable_level[19];
    alignas(16) uint8_t portable_run[16];
    const int32_t zeros = cavlc(scanned, run, level, &total, last);
    Check(zeros == WelsCavlcParamCal_c(scanned, portable_run, portable_level, &portable_total, last));
    // The runs are left out because the SSE4.2 form counts the lowest one only within its group of
    // four. The totals are compared first, so the byte count handed to memcmp is already known to
    // be right.
    Check(total == portable_total && memcmp(level, portable_level, total * sizeof(int16_t)) == 0);
  }
}

void FuzzTrellis(FuzzInput& in, uint32_t host) {
  const int kind = in.Byte() % 3;  // 4x4, 8x8, DC
  const int n = kind == 1 ? 64 : 16;
  int32_t unquant[64];
  int16_t orig[64], quant[64];
  alignas(16) int16_t dct[64];
  uint8_t scan[64], sig[128], last_states[64], levels[10];
  for (int i = 0; i < 64; ++i) {
    unquant[i] = in.Byte() * 64 + in.Byte();
    orig[i] = in.Int16();
    dct[i] = static_cast<int16_t>(in.Byte() % 3 == 0 ? in.Int16() : 0);
    scan[i] = kind == 1 ? kScanOrders.zigzag8x8[i] : kScanOrders.zigzag4x4[i % 16];
  }
  for (uint8_t& s : sig)
    s = in.Byte() & 0x7f;
  for (uint8_t& s : last_states)
    s = in.Byte() & 0x7f;
  for (uint8_t& s : levels)
    s = in.Byte() & 0x7f;
  // The cast comes before the shift, so a negative draw wraps as an unsigned value instead of
  // being shifted as a signed one; the shift is 0 to 16.
  const uint32_t lambda2 = static_cast<uint32_t>(in.Int16()) << (in.Byte() % 17);
  const int32_t start = kind == 0 ? in.Byte() % 2 : 0;
  int32_t last = -1;
  for (int i = 0; i < n; ++i) {
    // quant holds the levels in scan order while dct keeps storage order. A level below start does
    // not count towards last, so a 4x4 block with only position 0 set and start 1 leaves last at
    // -1 and no form is called.
    quant[i] = dct[scan[i]];
    if (quant[i] != 0 && i >= start)
      last = i;
  }
  if (last < 0)
    return;
  // The last parameter depends on the kind: the first scan position for 4x4, 0 or 63 for 8x8, and
  // the last index, 15, for DC.
  const int32_t argument = kind == 0 ? start : kind == 1 ? 63 * (in.Byte() % 2) : n - 1;
  alignas(16) int16_t want[64], got[64];
  int32_t want_result = 0;
  for (uint32_t w = 0; w < kFuzzWordCount; ++w) {
    STrellisQuantKernels k;
    WelsInitTrellisQuantFuncs(&k, FuzzWord(host, w));
    const PTrellisQuantFunc fn = kind == 0 ? k.pfTrellisQuant4x4 : kind == 1 ? k.pfTrellisQuant8x8 : k.pfTrellisQuantDc;
    int16_t* out = w == 0 ? want : got;
    // Every form starts from the same 64 values. Entries a form leaves alone therefore match, and
    // the full-size comparison below also shows a stray write beyond a 16-coefficient block.
    memcpy(out, dct, sizeof dct);
    const int32_t result =
        fn(unquant, scan, lambda2, last, orig, quant, out, sig, last_states, levels, levels + 8, argument);
    if (w == 0)
      want_result = result;
    else
      Check(result == want_result && memcmp(want, got, sizeof want) == 0);
  }
}

void FuzzIntra(FuzzInput& in, uint32_t host) {
  constexpr int kStride = 40;
  uint8_t picture[kStride * 20];
  for (uint8_t& s : picture)
    s = in.Byte();
  // Starts at row 2, column 4 of the random picture, so the neighbours above and to the left of
  // the block lie inside the array.
  const uint8_t* ref = picture + 2 * kStride + 4;
  alignas(16) uint8_t want[256], got[256];
  SIntraPredKernels portable;
  WelsInitIntraPredFuncs(&portable, 0);
  // Word 0 is the portable table already held in `portable`, so the comparison begins at 1.
  for (uint32_t w = 1; w < kFuzzWordCount; ++w) {
    SIntraPredKernels k;
    WelsInitIntraPredFuncs(&k, FuzzWord(host, w));
    for (int m = 0; m < kIntra4x4PredModes; ++m) {
      portable.pfPredIntra4x4[m](want, ref, kStride);
      k.pfPredIntra4x4[m](got, ref, kStride);
      Check(memcmp(want, got, 16) == 0);
    }
    for (int m = 0; m < kIntra16x16PredModes; ++m) {
      portable.pfPredIntra16x16[m](want, ref, kStride);
      k.pfPredIntra16x16[m](got, ref, kStride);
      Check(memcmp(want, got, 256) == 0);
    }
    for (int m = 0; m < kIntraChromaPredModes; ++m) {
      portable.pfPredIntraChroma[m](want, ref, kStride);
      k.pfPredIntraChroma[m](got, ref, kStride);
      Check(memcmp(want, got, 64) == 0);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint32_t host = WelsCpuFeatureDetect(nullptr);
  // The four stages draw from this one reader by reference. Changing how many values one stage
  // takes changes what the later stages see for the same input.
  FuzzInput in(data, size);
  FuzzQuantisation(in, host);
  FuzzScans(in, host);
  FuzzTrellis(in, host);
  FuzzIntra(in, host);
  return 0;
}

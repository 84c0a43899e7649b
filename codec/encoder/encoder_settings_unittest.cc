// Start-up settings: temporal ids per coding index from the frame-rate
// ratios, the slice thread count on a scripted 8-processor machine, and the
// logged feature line against what lscpu reports of this machine.

#include "codec/encoder/encoder_settings.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/param_test_support.h"
#include "codec/test_support/lscpu_flags.h"

namespace wels {
namespace {

TEST(DetermineTemporalSettings, IdsByCodingIndexAndRefusedRatios) {
  // The three rates and the GOP size are inputs. In the table, a decimated rate costs one temporal
  // level per halving from the maximum rate. With 30 to 15 and a GOP of 4, one of the two levels
  // goes, which leaves 1 stage and ids at indexes 0, 2 and 4 only, with 255 marking the indexes
  // that are not coded.
  struct Case {
    float in, out, max;
    uint32_t gop;
    int32_t result;
    std::vector<uint8_t> ids;  // coding indexes 0..8
    int32_t stages;
  } cases[] = {
      {30, 15, 30, 4, 0, {0, 255, 1, 255, 0, 255, 255, 255, 255}, 1},
      {30, 30, 30, 4, 0, {0, 2, 1, 2, 0, 255, 255, 255, 255}, 2},
      {30, 30, 60, 2, 0, {0, 255, 0, 255, 255, 255, 255, 255, 255}, 0},  // input at half the maximum
      {30, 7.5f, 30, 2, ENC_RETURN_INVALIDINPUT, {}, 0},                 // decimation beyond the GOP
      {30, 30, 25, 1, ENC_RETURN_INVALIDINPUT, {}, 0},                   // no power of two
      {30, 20, 30, 4, ENC_RETURN_INVALIDINPUT, {}, 0},
  };
  for (const Case& c : cases) {
    // Only layer 0 is adjusted, after the defaults are built, so each case differs just in its
    // rates and GOP size.
    SWelsSvcCodingParam p = wels_test::DefaultCodingParam(320, 192, c.in);
    p.fMaxFrameRate = c.max;
    p.uiGopSize = c.gop;
    p.sLayerInternals[0].fInputFrameRate = c.in;
    p.sLayerInternals[0].fOutputFrameRate = c.out;
    ASSERT_EQ(DetermineTemporalSettings(&p), c.result) << c.in << "/" << c.out << "/" << c.max;
    // Refused ratios carry an empty id list, so the comparisons below must not run for them.
    if (c.result != 0) continue;
    EXPECT_EQ(std::vector<uint8_t>(p.sLayerInternals[0].uiCodingIdx2TemporalId,
                                   p.sLayerInternals[0].uiCodingIdx2TemporalId + 9),
              c.ids);
    // Index 16 lies well past the largest GOP in the table, 4, and so shows that the 255 fill goes
    // beyond the nine entries compared above.
    EXPECT_EQ(p.sLayerInternals[0].uiCodingIdx2TemporalId[16], 255);
    EXPECT_EQ(p.sLayerInternals[0].iDecompositionStages, c.stages);
  }
}

// An AMD processor with hyper-threading and 8 logical processors.
struct EightProcessors final : CpuProbe {
  CpuIdRegisters CpuId(uint32_t leaf, uint32_t /*subleaf*/) const override {
    // Leaf 0 gives the highest basic leaf, 1, and the vendor text, which CPUID spreads over EBX,
    // EDX and ECX in that order to read "AuthenticAMD". Leaf 1 sets the EDX bits for MMX (23), SSE
    // (25), SSE2 (26) and HTT (28), and puts the logical processor count, 8, in EBX bits 16 to 23.
    CpuIdRegisters r;
    if (leaf == 0) {
      r.eax = 1;
      memcpy(&r.ebx, "Auth", 4);
      memcpy(&r.edx, "enti", 4);
      memcpy(&r.ecx, "cAMD", 4);
    } else if (leaf == 1) {
      r.edx = (1u << 23) | (1u << 25) | (1u << 26) | (1u << 28);
      r.ebx = 8u << 16;
    }
    return r;
  }
  // A zero XCR0 means that the operating system saves no extended vector state, which matches a
  // processor without AVX.
  uint64_t ExtendedControlRegister0() const override { return 0; }
};

TEST(GetMultipleThreadIdc, ThreadsFromProcessorsAndSlices) {
  EightProcessors cpu;
  // An idc of 0 asks for an automatic thread count, and other values request one. Wherever more
  // than one thread results, the loop filter value goes from 0 to 2, which in H.264 filters inside
  // slices but not across their boundaries, so that slices need not wait for each other.
  struct Case {
    int32_t mode, slices, idc;
    int32_t threads, largest, loop_filter;
    bool ibc = false;
  } cases[] = {
      {SM_FIXEDSLCNUM_SLICE, 4, 0, 4, 4, 2},
      {SM_SINGLE_SLICE, 1, 0, 1, 1, 0},
      {SM_FIXEDSLCNUM_SLICE, 2, 0, 2, 2, 2},
      {SM_SIZELIMITED_SLICE, 0, 0, 4, 35, 2},
      {SM_FIXEDSLCNUM_SLICE, 4, 3, 3, 4, 2},
      {SM_FIXEDSLCNUM_SLICE, 8, 6, 4, 6, 2},  // never more than 4; the count check ran again: 8 became 6
      {SM_FIXEDSLCNUM_SLICE, 4, 4, 1, 4, 0, true},  // intra block copy: one thread, filtering across slices
      {SM_SIZELIMITED_SLICE, 0, 0, 1, 35, 0, true},
  };
  for (const Case& c : cases) {
    SWelsSvcCodingParam p = wels_test::DefaultCodingParam(640, 480);
    SSliceArgument& argument = p.sSpatialLayers[0].sSliceArgument;
    argument.uiSliceMode = c.mode;
    argument.uiSliceNum = c.slices;
    argument.uiSliceSizeConstraint = 1500;
    p.iMultipleThreadIdc = static_cast<unsigned short>(c.idc);
    // Starting from 0 makes a 2 found after the call proof that the call itself changed it.
    p.iLoopFilterDisableIdc = 0;
    p.bEnableIBC = c.ibc;
    int32_t largest = 0, cache_line = 16;
    uint32_t features = 0;
    // The null log context is deliberate input too: the call has to succeed without a log. Passing
    // the scripted probe keeps the results independent of the machine that runs the test.
    ASSERT_EQ(GetMultipleThreadIdc(nullptr, &p, &largest, &cache_line, &features, &cpu), 0);
    EXPECT_EQ(p.iMultipleThreadIdc, c.threads) << c.mode << " " << c.slices;
    EXPECT_EQ(largest, c.largest);
    EXPECT_EQ(p.iLoopFilterDisableIdc, c.loop_filter);
    EXPECT_EQ(cache_line, 16);  // the scripted processor reports none
    EXPECT_TRUE(features & CPU_FEATURE_HTT);
  }
}

TEST(GetMultipleThreadIdc, FeatureLineAgreesWithLscpu) {
  const std::string flags = wels_test::LscpuFlagsOfThisProcessor();
  if (flags.empty()) GTEST_SKIP() << "lscpu describes another processor than CPUID (an emulator?)";

  wels_test::LogRecorder log;
  SLogContext context = *log.context();
  SWelsSvcCodingParam p = wels_test::DefaultCodingParam(320, 192);
  int32_t largest = 0, cache_line = 16;
  uint32_t features = 0;
  // With no probe argument, the production detection runs, so the logged line describes the real
  // processor that lscpu was asked about.
  ASSERT_EQ(GetMultipleThreadIdc(&context, &p, &largest, &cache_line, &features), 0);
  ASSERT_FALSE(log.lines().empty());
  // The feature line has to be the first one logged, since only entry 0 is examined.
  const std::string& line = log.lines()[0].text;
  const std::pair<const char*, const char*> names[] = {
      {"MMX:      ", "mmx"},   {"SSE2:     ", "sse2"},  {"SSSE3:    ", "ssse3"}, {"SSE4.1:   ", "sse4_1"},
      {"SSE4.2:   ", "sse4_2"}, {"AVX:      ", "avx"},  {"FMA:      ", "fma"},   {"CMOV:     ", "cmov"},
      {"MOVBE:    ", "movbe"}, {"AES:      ", "aes"},   {"X87-FPU:  ", "fpu"},   {"HTT:      ", "ht"},
  };
  for (const auto& n : names) {
    // Each label includes its colon and padding, so the character right after it is the Y or N,
    // and "AVX:" cannot match a label such as "AVX2:".
    const size_t pos = line.find(n.first);
    ASSERT_NE(pos, std::string::npos) << n.first;
    // The spaces on both sides make it a whole-word search: "avx" must not be found inside "avx2".
    const bool listed = flags.find(std::string(" ") + n.second + " ") != std::string::npos;
    EXPECT_EQ(line[pos + strlen(n.first)], listed ? 'Y' : 'N') << n.second << "\n" << line;
  }
}

}  // namespace
}  // namespace wels

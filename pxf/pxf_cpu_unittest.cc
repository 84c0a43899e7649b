/*
 * Tests the feature probe and the processor count against scripted registers and against the real
 * host. ScriptedCpu stands in for the processor and counts the calls it receives, which lets the
 * tests check both the resulting word and which instructions were issued. Tests of the cached
 * functions install a layer or count through ScopedPxfCpuForTesting, whose destructor restores the
 * hardware for the next test.
 */
#include "pxf/pxf_cpu.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace pxf {
namespace {

// A scripted processor: the registers of leaves 0, 1 and 7 and XCR0.
class ScriptedCpu : public PxfCpuLayer {
 public:
  uint32_t highest = 7;
  uint32_t leaf1_ecx = 0;
  uint32_t leaf1_edx = 0;
  uint32_t leaf7_ebx = 0;
  uint64_t xcr0 = 0;
  // The counters are mutable because the layer's methods are const.
  mutable int cpuid_calls = 0;
  mutable int leaf7_calls = 0;
  mutable int xgetbv_calls = 0;

  void CpuId(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) const override {
    ++cpuid_calls;
    // Clears all four registers first, so a leaf that is not scripted reads as zero instead of
    // keeping the previous leaf's values.
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
    if (leaf == 0) regs[0] = highest;
    if (leaf == 1) {
      regs[2] = leaf1_ecx;
      regs[3] = leaf1_edx;
    }
    // Only subleaf 0 carries the scripted bits, so a probe that passed another subleaf would miss
    // AVX2 and fail the count.
    if (leaf == 7 && subleaf == 0) {
      ++leaf7_calls;
      regs[1] = leaf7_ebx;
    }
  }
  uint64_t Xcr0() const override {
    ++xgetbv_calls;
    return xcr0;
  }
};

// XSAVE, OSXSAVE and AVX in ECX of leaf 1, the three bits the probe wants before it reads XCR0.
constexpr uint32_t kOsAvx = (1u << 26) | (1u << 27) | (1u << 28);
constexpr uint32_t kAvx512Bits = (1u << 16) | (1u << 17) | (1u << 28) | (1u << 30) | (1u << 31);

TEST(PxfCpuTest, FeatureWordFollowsTheRegisters) {
  struct Case {
    const char* name;
    uint32_t highest, ecx, edx, leaf7_ebx;
    uint64_t xcr0;
    uint32_t word;
  };
  // The failing variants each take away one requirement. For example, 0x66 is 0xe6 without bit
  // 0x80, one of the ZMM state parts, so AVX-512 drops out while AVX2 stays. The row with highest
  // leaf 6 sets every leaf 7 bit to show that they are ignored.
  const Case cases[] = {
      {"nothing", 7, 0, 0, 0, 0, 0},
      {"sse2", 7, 0, 1u << 26, 0, 0, kPxfCpuSse2},
      {"ssse3", 7, 1u << 9, 0, 0, 0, kPxfCpuSsse3},
      {"sse4.1", 7, 1u << 19, 0, 0, 0, kPxfCpuSse41},
      {"sse4.2", 7, 1u << 20, 0, 0, 0, kPxfCpuSse42},
      {"avx", 7, kOsAvx, 0, 0, 0x6, kPxfCpuAvx},
      {"avx2", 7, kOsAvx, 0, 1u << 5, 0x6, kPxfCpuAvx | kPxfCpuAvx2},
      {"xcr0 without sse state", 7, kOsAvx, 0, 1u << 5, 0x4, 0},
      {"xcr0 without avx state", 7, kOsAvx, 0, 1u << 5, 0x2, 0},
      {"no osxsave", 7, kOsAvx & ~(1u << 27), 0, 1u << 5, 0x6, 0},
      {"highest leaf 6", 6, kOsAvx, 0, 0xffffffffu, 0xe6, kPxfCpuAvx},
      {"avx-512", 7, kOsAvx, 0, kAvx512Bits | (1u << 5), 0xe6, kPxfCpuAvx | kPxfCpuAvx2 | kPxfCpuAvx512},
      {"avx-512 without zmm state", 7, kOsAvx, 0, kAvx512Bits | (1u << 5), 0x66, kPxfCpuAvx | kPxfCpuAvx2},
      {"avx-512 without vl", 7, kOsAvx, 0, (kAvx512Bits & ~(1u << 31)) | (1u << 5), 0xe6, kPxfCpuAvx | kPxfCpuAvx2},
      {"everything", 7, 0xffffffffu, 0xffffffffu, 0xffffffffu, ~0ull, 0x08 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400},
  };
  for (const Case& c : cases) {
    // A fresh object for each case starts the call counters at 0.
    ScriptedCpu cpu;
    cpu.highest = c.highest;
    cpu.leaf1_ecx = c.ecx;
    cpu.leaf1_edx = c.edx;
    cpu.leaf7_ebx = c.leaf7_ebx;
    cpu.xcr0 = c.xcr0;
    const uint32_t word = pxf_probe_cpu(cpu);
    EXPECT_EQ(c.word, word) << c.name;
    // These low bits belong to no kPxfCpu constant and must stay clear even when every register
    // bit is set.
    EXPECT_EQ(0u, word & (0x01 | 0x02 | 0x04 | 0x10)) << c.name;
    EXPECT_EQ(c.highest >= 7 ? 1 : 0, cpu.leaf7_calls) << c.name;
    // XGETBV must be issued once when all three bits are present and not at all otherwise, since
    // it would fault on a processor without OSXSAVE.
    EXPECT_EQ((c.ecx & kOsAvx) == kOsAvx ? 1 : 0, cpu.xgetbv_calls) << c.name;
  }
}

TEST(PxfCpuTest, WordIsProbedOnceAndAnsweredByTheQueries) {
  ScriptedCpu cpu;
  cpu.leaf1_ecx = kOsAvx | (1u << 19);
  cpu.leaf7_ebx = 1u << 5;
  cpu.xcr0 = 0x6;
  ScopedPxfCpuForTesting scripted(&cpu, -1);
  EXPECT_EQ(kPxfCpuSse41 | kPxfCpuAvx | kPxfCpuAvx2, pxf_cpu_flags());
  // Taken after the first query has probed, so the comparison at the end shows that the six
  // queries in between were served from the cache.
  const int calls = cpu.cpuid_calls;
  EXPECT_EQ(1, pxf_cpu_has_sse41());
  EXPECT_EQ(1, pxf_cpu_has_avx2());
  EXPECT_EQ(1, pxf_cpu_has_avx());
  // SSE2 reads as absent because leaf1_edx is 0, whatever the host supports.
  EXPECT_EQ(0, pxf_cpu_has_sse2());
  EXPECT_EQ(0, pxf_cpu_has_sse42());
  EXPECT_EQ(0, pxf_cpu_has_avx512());
  EXPECT_EQ(calls, cpu.cpuid_calls);
}

// The real processor's word agrees with the compiler's own detection.
TEST(PxfCpuTest, HostWordMatchesTheCompilersDetection) {
  // A null layer selects the hardware, and constructing the object also drops any word cached
  // earlier.
  ScopedPxfCpuForTesting hardware(nullptr, -1);
  __builtin_cpu_init();
  const uint32_t word = pxf_cpu_flags();
  EXPECT_EQ(__builtin_cpu_supports("sse2") != 0, (word & kPxfCpuSse2) != 0);
  EXPECT_EQ(__builtin_cpu_supports("ssse3") != 0, (word & kPxfCpuSsse3) != 0);
  EXPECT_EQ(__builtin_cpu_supports("sse4.1") != 0, (word & kPxfCpuSse41) != 0);
  EXPECT_EQ(__builtin_cpu_supports("sse4.2") != 0, (word & kPxfCpuSse42) != 0);
  EXPECT_EQ(__builtin_cpu_supports("avx") != 0, (word & kPxfCpuAvx) != 0);
  EXPECT_EQ(__builtin_cpu_supports("avx2") != 0, (word & kPxfCpuAvx2) != 0);
  // The word has a single AVX-512 bit for five extensions, so it is compared with all five
  // together.
  const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                      __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512bw") &&
                      __builtin_cpu_supports("avx512vl");
  EXPECT_EQ(avx512, (word & kPxfCpuAvx512) != 0);
}

TEST(PxfCpuTest, ProcessorCount) {
  {
    // Zero is not negative, so it is used as the system's count and then raised to 1. The braces
    // end this instance before the next one begins, as instances must not nest.
    ScopedPxfCpuForTesting none(nullptr, 0);
    EXPECT_EQ(1, pxf_num_cpus());
  }
  {
    ScopedPxfCpuForTesting eight(nullptr, 8);
    EXPECT_EQ(8, pxf_num_cpus());
  }
  // Both overrides are gone here, so the count comes from the system again.
  EXPECT_EQ(sysconf(_SC_NPROCESSORS_ONLN), pxf_num_cpus());
  EXPECT_EQ(0, get_cpumask_affinity(4));
}

}  // namespace
}  // namespace pxf

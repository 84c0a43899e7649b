#include "codec/common/cpu_features.h"

#include <stdio.h>
#include <string.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace wels {
namespace {

// A processor that answers CPUID from a table and records the leaves asked.
struct ScriptedCpu final : CpuProbe {
  std::map<uint32_t, CpuIdRegisters> leaves;
  uint64_t xcr0 = 0x7;
  mutable std::vector<uint32_t> asked;

  CpuIdRegisters CpuId(uint32_t leaf, uint32_t subleaf) const override {
    EXPECT_EQ(subleaf, 0u);
    asked.push_back(leaf);
    auto it = leaves.find(leaf);
    return it == leaves.end() ? CpuIdRegisters{} : it->second;
  }
  uint64_t ExtendedControlRegister0() const override { return xcr0; }

  void SetVendor(const char* vendor, uint32_t max_leaf) {
    CpuIdRegisters& r = leaves[0];
    r.eax = max_leaf;
    memcpy(&r.ebx, vendor, 4);
    memcpy(&r.edx, vendor + 4, 4);
    memcpy(&r.ecx, vendor + 8, 4);
  }
  bool Asked(uint32_t leaf) const {
    for (uint32_t l : asked)
      if (l == leaf)
        return true;
    return false;
  }
};

constexpr uint32_t Bit(int n) { return 1u << n; }

// A Haswell-like Intel processor: family 6 model 60, 64-byte lines, 16
// logical processors per package, leaf 4 reporting 8 cores.
ScriptedCpu ModernIntel() {
  ScriptedCpu cpu;
  cpu.SetVendor("GenuineIntel", 13);
  CpuIdRegisters& l1 = cpu.leaves[1];
  l1.eax = (6 << 8) | (0xc << 4) | (0x3 << 16);
  l1.ebx = (16u << 16) | (8u << 8);
  l1.edx = Bit(0) | Bit(15) | Bit(23) | Bit(25) | Bit(26) | Bit(28);
  l1.ecx = Bit(0) | Bit(9) | Bit(12) | Bit(19) | Bit(20) | Bit(22) | Bit(25) | Bit(27) | Bit(28);
  cpu.leaves[7].ebx = Bit(5);
  cpu.leaves[4].eax = 7u << 26 | 0x121;
  cpu.leaves[0x80000000].eax = 0x80000008;
  return cpu;
}

constexpr uint32_t kModernWord = CPU_FEATURE_MMX | CPU_FEATURE_MMXEX | CPU_FEATURE_SSE | CPU_FEATURE_SSE2 |
                                 CPU_FEATURE_SSE3 | CPU_FEATURE_SSSE3 | CPU_FEATURE_SSE41 | CPU_FEATURE_SSE42 |
                                 CPU_FEATURE_AVX | CPU_FEATURE_FMA | CPU_FEATURE_AVX2 | CPU_FEATURE_X87FPU |
                                 CPU_FEATURE_HTT | CPU_FEATURE_CMOV | CPU_FEATURE_MOVBE | CPU_FEATURE_AES |
                                 CPU_FEATURE_CACHE_LINE_64;
constexpr uint32_t kAvxBits = CPU_FEATURE_AVX | CPU_FEATURE_FMA | CPU_FEATURE_AVX2;

struct Case {
  const char* name;
  std::function<void(ScriptedCpu&)> change;
  uint32_t word;
  int32_t count;          // expected count; -5 means "left as it was"
  bool pass_count = true;  // false: a null count pointer
};

TEST(CpuFeatureDetectTest, BuildsTheWordFromTheProcessorsAnswers) {
  const Case cases[] = {
      {"modern Intel", [](ScriptedCpu&) {}, kModernWord, 8},
      {"64-byte lines become 128", [](ScriptedCpu& c) { c.leaves[1].ebx = (16u << 16) | (16u << 8); },
       (kModernWord & ~CPU_FEATURE_CACHE_LINE_64) | CPU_FEATURE_CACHE_LINE_128, 8},
      {"a 48-byte line sets no line bit", [](ScriptedCpu& c) { c.leaves[1].ebx = (16u << 16) | (6u << 8); },
       kModernWord & ~CPU_FEATURE_CACHE_LINE_64, 8},
      {"XCR0 without AVX state", [](ScriptedCpu& c) { c.xcr0 = 0x3; }, kModernWord & ~kAvxBits, 8},
      {"no OSXSAVE", [](ScriptedCpu& c) { c.leaves[1].ecx &= ~Bit(27); }, kModernWord & ~kAvxBits, 8},
      {"highest leaf 6", [](ScriptedCpu& c) { c.leaves[0].eax = 6; }, kModernWord & ~CPU_FEATURE_AVX2, 8},
      {"family 6 model 13 drops SSE2 and SSE3",
       [](ScriptedCpu& c) { c.leaves[1].eax = (6 << 8) | (13 << 4); },
       kModernWord & ~(CPU_FEATURE_SSE2 | CPU_FEATURE_SSE3), 8},
      {"family 6 model 0x1d is not model 13",
       [](ScriptedCpu& c) { c.leaves[1].eax = (6 << 8) | (13 << 4) | (1 << 16); }, kModernWord, 8},
      {"HTT clear: leaf 4 still counts on Intel", [](ScriptedCpu& c) { c.leaves[1].edx &= ~Bit(28); },
       kModernWord & ~CPU_FEATURE_HTT, 8},
      {"HTT set, leaf 4 empty: the leaf 1 count", [](ScriptedCpu& c) { c.leaves[4].eax = 0; }, kModernWord, 16},
      {"HTT clear and no leaf 4: 0",
       [](ScriptedCpu& c) {
         c.leaves[1].edx &= ~Bit(28);
         c.leaves[4].eax = 0;
       },
       kModernWord & ~CPU_FEATURE_HTT, 0},
      {"null count pointer", [](ScriptedCpu&) {}, kModernWord, -5, false},
      {"vendor differing in case",
       [](ScriptedCpu& c) {
         c.SetVendor("genuineIntel", 13);
         c.leaves[1].eax = (6 << 8) | (13 << 4);
       },
       kModernWord & ~(CPU_FEATURE_HTT | CPU_FEATURE_CACHE_LINE_64), 0},
      {"AuthenticAMD: no line bit, extended MMXEX and 3DNOW",
       [](ScriptedCpu& c) {
         c.SetVendor("AuthenticAMD", 13);
         c.leaves[1].edx &= ~Bit(25);
         c.leaves[0x80000001].edx = Bit(22) | Bit(31);
       },
       (kModernWord & ~(CPU_FEATURE_CACHE_LINE_64 | CPU_FEATURE_SSE)) | CPU_FEATURE_3DNOW, 16},
      {"AuthenticAMD without extended leaves",
       [](ScriptedCpu& c) {
         c.SetVendor("AuthenticAMD", 13);
         c.leaves[0x80000000].eax = 0x80000000;
         c.leaves[0x80000001].edx = Bit(22) | Bit(31);
       },
       kModernWord & ~CPU_FEATURE_CACHE_LINE_64, 16},
      {"CyrixInstead: line bit, no HTT", [](ScriptedCpu& c) { c.SetVendor("CyrixInstead", 13); },
       kModernWord & ~CPU_FEATURE_HTT, 0},
      {"no MMX", [](ScriptedCpu& c) { c.leaves[1].edx &= ~Bit(23); }, 0, -5},
      {"highest leaf 0", [](ScriptedCpu& c) { c.leaves[0].eax = 0; }, 0, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedCpu cpu = ModernIntel();
    c.change(cpu);
    int32_t count = -5;
    const uint32_t word = WelsCpuFeatureDetectWith(cpu, c.pass_count ? &count : nullptr);
    EXPECT_EQ(word, c.word) << std::hex << "differs in " << (word ^ c.word);
    EXPECT_EQ(count, c.count);
    // Bits 7, 8 and 19-27 are never produced.
    EXPECT_EQ(word & 0x0ff80180u, 0u);
    if (!c.pass_count)
      EXPECT_FALSE(cpu.Asked(4));
  }
}

TEST(CpuFeatureDetectTest, AsksTheLeavesInTheDocumentedOrder) {
  ScriptedCpu cpu = ModernIntel();
  int32_t count = 0;
  WelsCpuFeatureDetectWith(cpu, &count);
  EXPECT_EQ(cpu.asked, (std::vector<uint32_t>{0, 1, 7, 4, 0x80000000, 1, 1}));
}

// /proc/cpuinfo's flag names, which lscpu prints, beside our bits.
struct HostFlag {
  const char* cpuinfo;
  const char* builtin;  // null: __builtin_cpu_supports has no name for it
  uint32_t bit;
};

std::string HostFlagsLine() {
  FILE* f = popen("lscpu 2>/dev/null", "r");
  std::string flags;
  if (f == nullptr)
    return flags;
  char line[8192];
  while (fgets(line, sizeof line, f))
    if (strncmp(line, "Flags:", 6) == 0)
      flags = std::string(line + 6) + " ";
  pclose(f);
  return flags;
}

TEST(CpuFeatureDetectTest, HostWordAgreesWithLscpuAndTheCompiler) {
  const std::string flags = HostFlagsLine();
  if (flags.empty())
    GTEST_SKIP() << "lscpu prints no flags here";
  int32_t count = -1;
  const uint32_t word = WelsCpuFeatureDetect(&count);
  printf("host feature word 0x%08x, %d logical processors per package\n", word, count);
  const HostFlag table[] = {
      {"mmx", "mmx", CPU_FEATURE_MMX},       {"sse", "sse", CPU_FEATURE_SSE},
      {"sse2", "sse2", CPU_FEATURE_SSE2},    {"pni", "sse3", CPU_FEATURE_SSE3},
      {"ssse3", "ssse3", CPU_FEATURE_SSSE3}, {"sse4_1", "sse4.1", CPU_FEATURE_SSE41},
      {"sse4_2", "sse4.2", CPU_FEATURE_SSE42}, {"avx", "avx", CPU_FEATURE_AVX},
      {"avx2", "avx2", CPU_FEATURE_AVX2},    {"fma", "fma", CPU_FEATURE_FMA},
      {"aes", "aes", CPU_FEATURE_AES},       {"movbe", nullptr, CPU_FEATURE_MOVBE},
      {"cmov", "cmov", CPU_FEATURE_CMOV},    {"fpu", nullptr, CPU_FEATURE_X87FPU},
  };
  __builtin_cpu_init();
  const bool intel = __builtin_cpu_is("intel");
  for (const HostFlag& f : table) {
    SCOPED_TRACE(f.cpuinfo);
    bool expected = flags.find(std::string(" ") + f.cpuinfo + " ") != std::string::npos;
    // The family quirk drops SSE2 and SSE3 on a few old Intel models only.
    if (intel && (f.bit == CPU_FEATURE_SSE2 || f.bit == CPU_FEATURE_SSE3))
      continue;
    EXPECT_EQ((word & f.bit) != 0, expected);
    if (f.builtin != nullptr) {
      // The compiler's own table of a few bits.
      bool builtin = false;
#define KIV_CPU_IS(name) if (strcmp(f.builtin, name) == 0) builtin = __builtin_cpu_supports(name)
      KIV_CPU_IS("mmx"); KIV_CPU_IS("sse"); KIV_CPU_IS("sse2"); KIV_CPU_IS("sse3"); KIV_CPU_IS("ssse3");
      KIV_CPU_IS("sse4.1"); KIV_CPU_IS("sse4.2"); KIV_CPU_IS("avx"); KIV_CPU_IS("avx2"); KIV_CPU_IS("fma");
      KIV_CPU_IS("aes"); KIV_CPU_IS("cmov");
#undef KIV_CPU_IS
      EXPECT_EQ((word & f.bit) != 0, builtin);
    }
  }
  const bool vendor_known = intel || __builtin_cpu_is("amd");
  EXPECT_EQ((word & CPU_FEATURE_HTT) != 0, vendor_known && flags.find(" ht ") != std::string::npos);
  if (__builtin_cpu_is("amd"))
    EXPECT_EQ(word & 0xf0000000u, 0u) << "an AMD processor gets no cache-line bit";
}

TEST(CpuFeatureDetectTest, TestOverrideReplacesTheWordAndLeavesTheCount) {
  const uint32_t host = WelsCpuFeatureDetect(nullptr);
  {
    ScopedCpuFeatureOverrideForTesting portable(0);
    int32_t count = -7;
    EXPECT_EQ(WelsCpuFeatureDetect(&count), 0u);
    EXPECT_EQ(count, -7);
  }
  {
    ScopedCpuFeatureOverrideForTesting sse2(CPU_FEATURE_MMX | CPU_FEATURE_SSE2);
    EXPECT_EQ(WelsCpuFeatureDetect(nullptr), CPU_FEATURE_MMX | CPU_FEATURE_SSE2);
  }
  EXPECT_EQ(WelsCpuFeatureDetect(nullptr), host);
}

TEST(CpuFeatureDetectTest, AccessRoutinesAgreeWithTheProbe) {
  uint32_t eax, ebx, ecx = 0, edx;
  WelsCpuId(1, &eax, &ebx, &ecx, &edx);
  const CpuIdRegisters r = HardwareCpuProbe().CpuId(1, 0);
  EXPECT_EQ(eax & 0x0fff3fff, r.eax & 0x0fff3fff);
  EXPECT_EQ(ecx, r.ecx);
  EXPECT_EQ(edx, r.edx);
  EXPECT_NE(WelsCpuIdSupported(), 0u);
  const uint32_t word = WelsCpuFeatureDetect(nullptr);
  EXPECT_EQ(WelsCpuSupportsAvx(eax, ecx) != 0, (word & CPU_FEATURE_AVX) != 0);
  EXPECT_EQ(WelsCpuSupportsFma(eax, ecx) != 0, (word & CPU_FEATURE_FMA) != 0);
}

}  // namespace
}  // namespace wels
